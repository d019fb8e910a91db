import { ChangeDetectionStrategy, Component, computed, inject, type OnInit, signal } from '@angular/core';
import { NavigationEnd, Router, RouterOutlet } from '@angular/router';
import { filter, take } from 'rxjs';

import { I18n } from './i18n/i18n';
import { CapDeepLink, DeepLink } from './native/deep-link.service';
import { wireDesktopShortcuts } from './native/desktop-shortcut';
import { FileImport } from './native/file-import.service';
import { Fullscreen } from './native/fullscreen.service';
import { MenuEvents } from './native/menu-events.service';
import { NativeKeyboardService } from './native/native-keyboard.service';
import { NetworkService } from './native/network.service';
import { isDesktopRuntime, isIosRuntime } from './native/runtime';
import { Updater } from './native/updater.service';
import { HelpWidget } from './features/help/help-widget';
import { ApiTokensDialog } from './features/sharing/api-tokens-dialog.component';
import { ProjectShareDialog } from './features/sharing/project-settings-dialog.component';
import { ShareDialog } from './features/sharing/share-dialog.component';
import { PreferencesPanel } from './features/workspace/preferences-panel.component';
import { PromptDialog } from './features/workspace/prompt-dialog.component';
import { ConfirmDialog } from './shell/confirm-dialog.component';
import { KeyboardAccessory } from './shell/keyboard-accessory.component';
import { HELP_WIDGET_STATE } from './shell/ports';
import { ToastHost } from './shell/toast.component';
import { UiStore } from './shell/ui.store';
import { unreadAnnouncement } from './shell/unread-announcement';
import { PreferencesStore } from './stores/preferences.store';
import { UiIcon } from './ui/icon.component';

/** The scroller that a tap on the iOS status bar brings back to the top. */
const STATUS_TAP_SCROLLER = '[data-active-scroller], .note-content-scroll, .note-list-scroll';

function start(name: string, init: () => Promise<unknown>): void {
  try {
    init().catch((e) => console.error(`[AppComponent] ${name} init failed`, e));
  } catch (e) {
    console.error(`[AppComponent] ${name} init failed`, e);
  }
}

@Component({
  selector: 'app-root',
  imports: [RouterOutlet, ConfirmDialog, PromptDialog, PreferencesPanel, ToastHost, KeyboardAccessory, UiIcon, HelpWidget, ShareDialog, ApiTokensDialog, ProjectShareDialog],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { class: 'block min-h-screen' },
  template: `
    <div class="desktop-mac-drag-strip" data-desktop-drag-region aria-hidden="true"></div>
    <router-outlet />
    <!-- Made once the first screen has painted (or after 2 s at the latest), so that setting them up does not hold it
      back; what they show lives in their services, so nothing asked of them before is lost. -->
    @defer (when firstScreenShown(); on timer(2000ms)) {
      <app-confirm-dialog />
      <app-prompt-dialog />
      <app-share-dialog />
      <app-api-tokens-dialog />
      <app-project-share-dialog />
      <app-preferences-panel />
      <app-toast />
      <app-keyboard-accessory />
      <app-help-widget />
    }
    <div class="sr-only" role="status" aria-live="polite">{{ unreadText() }}</div>
    @if (desktop && fileImport.dragOver()) {
      <div
        class="pointer-events-none fixed inset-0 z-[120] flex items-center justify-center bg-background/60 backdrop-blur-md"
        data-testid="drop-overlay"
      >
        <div
          class="flex flex-col items-center gap-3 rounded-2xl border-2 border-dashed border-primary px-12 py-10 text-center"
        >
          <ui-icon name="upload" [size]="24" class="text-primary" />
          <p class="text-base font-semibold">Drop files to import</p>
          <p class="text-sm text-muted-foreground">Markdown, text, or JSON</p>
        </div>
      </div>
    }
  `,
})
export class App implements OnInit {
  protected readonly fileImport = inject(FileImport);
  protected readonly desktop = isDesktopRuntime();
  private readonly network = inject(NetworkService);
  private readonly keyboard = inject(NativeKeyboardService);
  private readonly menu = inject(MenuEvents);
  private readonly deepLink = inject(DeepLink);
  private readonly capDeepLink = inject(CapDeepLink);
  private readonly updater = inject(Updater);
  private readonly fullscreen = inject(Fullscreen);
  private readonly i18n = inject(I18n);
  private readonly help = inject(HELP_WIDGET_STATE);

  protected readonly unreadText = computed(() =>
    unreadAnnouncement(this.help.unreadCount(), this.i18n.locale(), (k, p) => this.i18n.t(k, p)),
  );

  protected readonly firstScreenShown = signal(false);

  constructor() {
    inject(Router)
      .events.pipe(
        filter((e) => e instanceof NavigationEnd),
        take(1),
      )
      .subscribe(() => {
        // Two frames after the first screen went into the page it has been painted (a server render has none).
        if (typeof requestAnimationFrame !== 'function') return;
        requestAnimationFrame(() => requestAnimationFrame(() => this.firstScreenShown.set(true)));
      });
    inject(UiStore).initializeFromStorage();
    // The preferences put the accent on the page and follow the system's scheme from the start, whatever screen
    // comes first; the panel that edits them comes later.
    inject(PreferencesStore);
    if (this.desktop) wireDesktopShortcuts();
  }

  ngOnInit(): void {
    start('NetworkService', () => this.network.init());
    start('NativeKeyboardService', () => this.keyboard.init());
    if (isIosRuntime()) {
      start('capDeepLink', () => this.capDeepLink.init());
      try {
        // The iOS runtime reports status-bar taps as a window event.
        window.addEventListener('statusTap', () => {
          document.querySelector(STATUS_TAP_SCROLLER)?.scrollTo({ top: 0, behavior: 'smooth' });
        });
      } catch (e) {
        console.error('[AppComponent] StatusBar tap listener failed', e);
      }
    }
    if (this.desktop) {
      start('MenuEvents', () => this.menu.init());
      start('DeepLink', () => this.deepLink.init());
      start('Updater', () => this.updater.init());
      start('Fullscreen', () => this.fullscreen.init());
      start('FileImport', () => this.fileImport.init());
    }
  }
}
