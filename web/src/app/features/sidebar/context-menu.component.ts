import { ChangeDetectionStrategy, Component, inject, input, output, signal } from '@angular/core';

import { Haptics } from '../../native/haptics';
import { UiStore } from '../../shell/ui.store';
import { UiIcon } from '../../ui/icon.component';
import { UiSheetHandle } from '../../ui/sheet-handle.component';
import { UiSheet } from '../../ui/sheet.directive';
import { contextMenuPosition } from './sidebar-rules';

/** One entry of a context menu, or a dividing line. */
export interface ContextMenuItem {
  readonly label: string;
  readonly icon?: string;
  readonly action?: () => void;
  readonly destructive?: boolean;
  readonly disabled?: boolean;
  readonly separator?: boolean;
  /** For tests and automation. */
  readonly id?: string;
}

/**
 * A menu of actions for a row: a floating list at the pointer on wide screens, a bottom sheet on phones. A click
 * or right click elsewhere, or Escape, closes it.
 */
@Component({
  selector: 'app-context-menu',
  imports: [UiIcon, UiSheet, UiSheetHandle],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: {
    '(document:keydown.escape)': 'close()',
    '(document:click)': 'onOutside($event)',
    '(document:contextmenu)': 'onOutside($event)',
  },
  template: `
    @if (position(); as at) {
      @if (ui.isMobile()) {
        <div class="fixed inset-0 z-[90] bg-black/40" data-testid="context-menu-backdrop" (click)="close()"></div>
        <div
          role="menu"
          data-testid="context-menu"
          class="wexly-sheet fixed inset-x-0 bottom-0 z-[91] max-h-[50vh] overflow-y-auto rounded-t-2xl border-t bg-popover p-2 pb-[max(0.75rem,env(safe-area-inset-bottom))] text-popover-foreground shadow-xl"
          uiSheet="0 0.5"
          (click)="$event.stopPropagation()"
          (swipedAway)="close()"
        >
          <ui-sheet-handle class="pb-2" />
          @for (item of items(); track $index) {
            @if (item.separator) {
              <div class="my-1 h-px bg-border" role="separator"></div>
            } @else {
              <button type="button" role="menuitem" [attr.data-menu-id]="item.id ?? null" [disabled]="item.disabled" [class]="rowClass(item, true)" (click)="choose(item)">
                @if (item.icon) { <ui-icon [name]="item.icon" [size]="18" /> }
                <span>{{ item.label }}</span>
              </button>
            }
          }
          <button type="button" class="mt-2 flex h-12 w-full items-center justify-center rounded-xl bg-muted text-base font-medium" (click)="close()">Annuler</button>
        </div>
      } @else {
        <div
          role="menu"
          data-testid="context-menu"
          class="sidebar-popover-dark fixed z-[90] min-w-[200px] rounded-lg border p-1 shadow-xl"
          [style.left.px]="at.x"
          [style.top.px]="at.y"
          (click)="$event.stopPropagation()"
          (contextmenu)="$event.preventDefault(); $event.stopPropagation()"
        >
          @for (item of items(); track $index) {
            @if (item.separator) {
              <div data-slot="separator" class="my-1 h-px border-t" role="separator"></div>
            } @else {
              <button type="button" role="menuitem" data-slot="item" [attr.data-menu-id]="item.id ?? null" [attr.data-variant]="item.destructive ? 'destructive' : null" [disabled]="item.disabled" [class]="rowClass(item, false)" (click)="choose(item)">
                @if (item.icon) { <ui-icon [name]="item.icon" [size]="15" class="opacity-80" /> }
                <span>{{ item.label }}</span>
              </button>
            }
          }
        </div>
      }
    }
  `,
})
export class ContextMenu {
  protected readonly ui = inject(UiStore);
  private readonly haptics = inject(Haptics);

  readonly items = input<readonly ContextMenuItem[]>([]);
  readonly closed = output<void>();

  protected readonly position = signal<{ x: number; y: number } | null>(null);
  private openedAt = 0;

  isOpen(): boolean {
    return this.position() !== null;
  }

  /** Opens at the pointer of `event`; `count` is the number of rows the menu will show. */
  open(event: Pick<MouseEvent, 'clientX' | 'clientY'> & { preventDefault?: () => void; stopPropagation?: () => void }, count = this.items().length): void {
    event.preventDefault?.();
    event.stopPropagation?.();
    this.openedAt = performance.now();
    this.position.set(contextMenuPosition({ x: event.clientX, y: event.clientY }, { width: window.innerWidth, height: window.innerHeight }, count));
    if (this.ui.isMobile()) void this.haptics.medium();
  }

  close(): void {
    if (!this.position()) return;
    this.position.set(null);
    if (this.ui.isMobile()) void this.haptics.light();
    this.closed.emit();
  }

  protected onOutside(event: Event): void {
    // The click that opened the menu is still travelling up the page.
    if (!this.position() || event.timeStamp <= this.openedAt) return;
    this.close();
  }

  protected choose(item: ContextMenuItem): void {
    if (item.disabled) return;
    item.action?.();
    this.close();
  }

  protected rowClass(item: ContextMenuItem, large: boolean): string {
    const size = large ? 'h-12 gap-3 px-3 text-base rounded-xl' : 'h-8 gap-2 px-2 text-[13px] rounded-md';
    const tone = item.destructive ? 'text-destructive' : '';
    return `flex w-full items-center text-left transition-colors hover:bg-muted disabled:pointer-events-none disabled:opacity-50 ${size} ${tone}`;
  }
}
