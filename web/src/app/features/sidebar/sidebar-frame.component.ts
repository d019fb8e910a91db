import { ChangeDetectionStrategy, Component, inject, input, signal } from '@angular/core';

import { I18n } from '../../i18n/i18n';
import { UiStore } from '../../shell/ui.store';
import { UiIcon } from '../../ui/icon.component';
import { provideSidebarIcons } from './sidebar-icons';
import { SidebarPanel } from './sidebar-panel.component';

/**
 * The frame of a page beside the workspace sidebar: on wide screens the sidebar sits in its rail, on phones a top
 * bar with the page's name and a menu button that swaps the page for the full-screen sidebar until it is dismissed.
 */
@Component({
  selector: 'app-sidebar-frame',
  imports: [UiIcon, SidebarPanel],
  providers: [provideSidebarIcons()],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { class: 'block h-dvh w-full overflow-hidden bg-background text-foreground' },
  template: `
    <div class="flex h-full w-full">
      @if (!ui.isMobile()) {
        <aside
          class="desktop-sidebar-wrapper h-full shrink-0 overflow-hidden bg-sidebar transition-[width,opacity] duration-300"
          [attr.data-testid]="sidebarTestId()"
          [style.width.px]="ui.sidebarVisible() ? ui.sidebarWidth() : 0"
          [style.opacity]="ui.sidebarVisible() ? 1 : 0"
        >
          <div class="m-1.5 h-[calc(100%-12px)] overflow-hidden rounded-xl"><app-sidebar-panel /></div>
        </aside>
      } @else if (menuOpen()) {
        <aside class="h-full w-full" [attr.data-testid]="sidebarTestId()"><app-sidebar-panel (dismissed)="menuOpen.set(false)" /></aside>
      }
      @if (!ui.isMobile() || !menuOpen()) {
        <!-- A scrolling page is the one a tap on the iOS status bar brings back to the top; its bar stays pinned. -->
        <main
          class="min-w-0 flex-1"
          [class]="scrolls() ? 'overflow-y-auto' : 'flex flex-col overflow-hidden'"
          [attr.data-testid]="contentTestId()"
          [attr.data-active-scroller]="scrolls() ? '' : null"
        >
          @if (ui.isMobile()) {
            <div class="flex shrink-0 items-center gap-2 border-b bg-background/90 px-3 py-2 backdrop-blur" [class.sticky]="scrolls()" [class.top-0]="scrolls()" [class.z-10]="scrolls()">
              <button type="button" class="flex size-9 items-center justify-center rounded-md hover:bg-muted" [attr.data-testid]="menuTestId()" [attr.aria-label]="i18n.t('app.sidebar.openMenu')" (click)="menuOpen.set(true)">
                <ui-icon name="sbMenu" [size]="18" />
              </button>
              <span class="font-semibold">{{ heading() }}</span>
            </div>
          }
          <ng-content />
        </main>
      }
    </div>
  `,
})
export class SidebarFrame {
  protected readonly ui = inject(UiStore);
  protected readonly i18n = inject(I18n);
  /** The page's name in the phone bar. */
  readonly heading = input('');
  /** Whether the frame scrolls the page; otherwise the page fills the frame and scrolls its own parts. */
  readonly scrolls = input(false);
  readonly menuTestId = input<string | null>(null);
  readonly sidebarTestId = input<string | null>(null);
  readonly contentTestId = input<string | null>(null);
  protected readonly menuOpen = signal(false);
}
