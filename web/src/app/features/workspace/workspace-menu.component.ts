import { A11yModule } from '@angular/cdk/a11y';
import { ChangeDetectionStrategy, Component, computed, inject } from '@angular/core';

import { I18n } from '../../i18n/i18n';
import { UiStore } from '../../shell/ui.store';
import { UiIcon } from '../../ui/icon.component';
import { UiSheetHandle } from '../../ui/sheet-handle.component';
import { UiSheet } from '../../ui/sheet.directive';
import { provideWorkspaceIcons } from './workspace-icons';
import { WorkspaceState, type MenuItem } from './workspace-state';

const MENU_WIDTH = 228;
const ITEM_HEIGHT = 36;

/** Where a menu of n items opens so that it stays inside the window. */
export function menuPosition(x: number, y: number, count: number, width: number, height: number): { x: number; y: number } {
  return { x: Math.max(0, Math.min(x, width - MENU_WIDTH)), y: Math.max(0, Math.min(y, height - ITEM_HEIGHT * count - 8)) };
}

/** The workspace's one action menu: at the pointer on wide screens, a sheet on narrow ones. */
@Component({
  selector: 'app-workspace-menu',
  imports: [A11yModule, UiIcon, UiSheet, UiSheetHandle],
  providers: [provideWorkspaceIcons()],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { '(document:keydown.escape)': 'close()' },
  template: `
    @if (state.menu(); as m) {
      <div class="fixed inset-0 z-[90]" [class.bg-black/30]="mobile()" (click)="close()" (contextmenu)="$event.preventDefault(); close()"></div>
      <div
        role="menu"
        cdkTrapFocus
        [cdkTrapFocusAutoCapture]="true"
        data-testid="context-menu"
        [class]="
          mobile()
            ? 'wexly-sheet fixed inset-x-0 bottom-0 z-[91] overflow-y-auto rounded-t-2xl border-t bg-popover p-2 pt-0 pb-[max(0.5rem,env(safe-area-inset-bottom))] text-popover-foreground shadow-xl'
            : 'fixed z-[91] w-[220px] rounded-lg border bg-popover p-1 text-popover-foreground shadow-lg'
        "
        [style.left.px]="mobile() ? null : position().x"
        [style.top.px]="mobile() ? null : position().y"
        [uiSheet]="mobile() ? '0 0.5' : null"
        (swipedAway)="close()"
      >
        @if (mobile()) {
          <ui-sheet-handle />
        }
        @for (item of m.items; track $index) {
          @if (item.separator) {
            <div class="-mx-1 my-1 h-px bg-border" role="separator"></div>
          }
          <button
            type="button"
            role="menuitem"
            class="flex w-full items-center gap-2.5 rounded-md px-2.5 text-left text-sm outline-none hover:bg-accent focus-visible:bg-accent"
            [class]="mobile() ? 'h-11' : 'h-8'"
            [class.text-destructive]="item.destructive"
            (click)="run(item)"
          >
            @if (item.icon) {
              <ui-icon [name]="item.icon" [size]="15" class="opacity-70" />
            }
            <span class="truncate">{{ item.label }}</span>
          </button>
        }
        @if (mobile()) {
          <div class="-mx-1 my-1 h-px bg-border"></div>
          <button type="button" class="h-11 w-full rounded-md text-sm font-medium hover:bg-accent" (click)="close()">{{ cancel() }}</button>
        }
      </div>
    }
  `,
})
export class WorkspaceMenu {
  protected readonly state = inject(WorkspaceState);
  private readonly ui = inject(UiStore);
  private readonly i18n = inject(I18n);
  protected readonly mobile = this.ui.isMobile;
  protected readonly cancel = computed(() => this.i18n.t('app.moveDialog.cancel'));
  protected readonly position = computed(() => {
    const m = this.state.menu();
    if (!m) return { x: 0, y: 0 };
    return menuPosition(m.x, m.y, m.items.length, window.innerWidth, window.innerHeight);
  });

  protected run(item: MenuItem): void {
    this.state.closeMenu();
    item.run();
  }

  protected close(): void {
    this.state.closeMenu();
  }
}
