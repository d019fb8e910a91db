import { ChangeDetectionStrategy, Component, inject, input, signal } from '@angular/core';

import { I18n } from '../../i18n/i18n';
import { UiStore } from '../../shell/ui.store';
import { UiIcon } from '../../ui/icon.component';
import { provideSidebarIcons } from '../sidebar/sidebar-icons';
import { SidebarPanel } from '../sidebar/sidebar-panel.component';
import { provideVoiceIcons } from './voice-icons';

/** The voice pages' frame: the sidebar in its rail on wide screens, a top bar with the menu on small ones. */
@Component({
  selector: 'app-voice-layout',
  imports: [UiIcon, SidebarPanel],
  providers: [provideSidebarIcons(), provideVoiceIcons()],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { class: 'block h-dvh w-full overflow-hidden bg-background text-foreground' },
  template: `
    <div class="flex h-full w-full">
      @if (!ui.isMobile()) {
        <div
          class="h-full shrink-0 overflow-hidden bg-sidebar transition-[width,opacity] duration-300"
          [style.width.px]="ui.sidebarVisible() ? ui.sidebarWidth() : 0"
          [style.opacity]="ui.sidebarVisible() ? 1 : 0"
        >
          <div class="m-1.5 h-[calc(100%-12px)] overflow-hidden rounded-xl"><app-sidebar-panel /></div>
        </div>
      } @else if (menuOpen()) {
        <div class="h-full w-full"><app-sidebar-panel (dismissed)="menuOpen.set(false)" /></div>
      }
      @if (!ui.isMobile() || !menuOpen()) {
        <main class="flex min-w-0 flex-1 flex-col overflow-hidden">
          @if (ui.isMobile()) {
            <div class="flex shrink-0 items-center gap-2 border-b bg-background/90 px-3 py-2 backdrop-blur">
              <button type="button" class="flex size-9 items-center justify-center rounded-md hover:bg-muted" data-testid="voice-menu" [attr.aria-label]="i18n.t('app.sidebar.openMenu')" (click)="menuOpen.set(true)">
                <ui-icon name="vnMenu" [size]="18" />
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
export class VoiceLayout {
  protected readonly ui = inject(UiStore);
  protected readonly i18n = inject(I18n);
  readonly heading = input('');
  protected readonly menuOpen = signal(false);
}
