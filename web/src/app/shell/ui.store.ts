import { DestroyRef, inject, Injectable, signal } from '@angular/core';

import { I18n } from '../i18n/i18n';

export type MobilePanel = 'list' | 'content' | 'history' | 'info';

export interface Breadcrumb {
  readonly label: string;
  readonly url?: string;
}

/** Widest viewport that counts as a phone or tablet, and the narrowest tablet. */
export const MOBILE_MAX_WIDTH = 1024;
export const TABLET_MIN_WIDTH = 641;

const KEY_FORMAT_BAR = 'wexly:formatBarVisible';
const KEY_TYPEWRITER = 'wexly:typewriterMode';
const KEY_SIDEBAR_WIDTH = 'wexly:sidebarWidth';
const KEY_NOTE_LIST_WIDTH = 'wexly:noteListWidth';

function storage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

function persist(key: string, value: boolean): void {
  try {
    storage()?.setItem(key, value ? 'true' : 'false');
  } catch {
    // Storage full or refused: the setting lasts for this page only.
  }
}

/** Layout state of the page: panes, panels, modes and the viewport class. */
@Injectable({ providedIn: 'root' })
export class UiStore {
  private readonly i18n = inject(I18n);
  private readonly destroyRef = inject(DestroyRef);

  readonly currentLocale = this.i18n.locale;
  readonly supportedLocales = ['en', 'fr', 'de', 'es'] as const;

  readonly isMobile = signal(false);
  readonly isTablet = signal(false);
  readonly isLoading = signal(false);
  readonly pageTitle = signal('Wexly');
  readonly breadcrumbs = signal<readonly Breadcrumb[]>([]);
  readonly sidebarVisible = signal(true);
  readonly noteListVisible = signal(true);
  readonly sidebarWidth = signal(250);
  readonly noteListWidth = signal(320);
  readonly commandPaletteOpen = signal(false);
  readonly preferencesOpen = signal(false);
  readonly historyPanelOpen = signal(false);
  readonly infoPanelOpen = signal(false);
  readonly mobilePanel = signal<MobilePanel>('list');
  readonly focusMode = signal(false);
  readonly typewriterMode = signal(false);
  readonly formatBarVisible = signal(true);
  readonly hasSeenNoteSwipeHint = signal(false);

  // Pane visibility saved while focus mode or a side panel hides the panes.
  private preFocusSidebar = true;
  private preFocusNoteList = true;
  private preHistorySidebar = true;
  private preHistoryNoteList = true;
  private preInfoSidebar = true;
  private preInfoNoteList = true;
  private resizeListening = false;

  setLocale(locale: string): void {
    this.i18n.setLocale(locale);
  }

  setIsMobile(value: boolean): void {
    this.isMobile.set(value);
  }

  setLoading(value: boolean): void {
    this.isLoading.set(value);
  }

  setPageTitle(title: string): void {
    this.pageTitle.set(title);
    if (typeof document !== 'undefined') document.title = `${title} | Wexly`;
  }

  setBreadcrumbs(items: readonly Breadcrumb[]): void {
    this.breadcrumbs.set(items);
  }

  togglePanels(): void {
    if (this.sidebarVisible() && this.noteListVisible()) this.hidePanels();
    else this.showPanels();
  }

  showPanels(): void {
    this.sidebarVisible.set(true);
    this.noteListVisible.set(true);
  }

  hidePanels(): void {
    this.sidebarVisible.set(false);
    this.noteListVisible.set(false);
  }

  toggleSidebar(): void {
    this.togglePanels();
  }

  toggleNoteList(): void {
    this.togglePanels();
  }

  toggleCommandPalette(): void {
    this.commandPaletteOpen.update((v) => !v);
  }

  openPreferences(): void {
    this.preferencesOpen.set(true);
  }

  closePreferences(): void {
    this.preferencesOpen.set(false);
  }

  setSidebarWidth(width: number): void {
    this.sidebarWidth.set(width);
  }

  setNoteListWidth(width: number): void {
    this.noteListWidth.set(width);
  }

  toggleFocusMode(): void {
    if (!this.focusMode()) {
      this.preFocusSidebar = this.sidebarVisible();
      this.preFocusNoteList = this.noteListVisible();
      this.hidePanels();
      this.focusMode.set(true);
    } else {
      this.sidebarVisible.set(this.preFocusSidebar);
      this.noteListVisible.set(this.preFocusNoteList);
      this.focusMode.set(false);
    }
  }

  toggleFormatBar(): void {
    this.setFormatBarVisible(!this.formatBarVisible());
  }

  setFormatBarVisible(value: boolean): void {
    this.formatBarVisible.set(value);
    persist(KEY_FORMAT_BAR, value);
  }

  toggleTypewriterMode(): void {
    this.setTypewriterMode(!this.typewriterMode());
  }

  setTypewriterMode(value: boolean): void {
    this.typewriterMode.set(value);
    persist(KEY_TYPEWRITER, value);
  }

  openHistoryPanel(): void {
    if (this.infoPanelOpen()) this.closeInfoPanel();
    if (this.isMobile()) {
      this.historyPanelOpen.set(true);
      return;
    }
    this.preHistorySidebar = this.sidebarVisible();
    this.preHistoryNoteList = this.noteListVisible();
    this.hidePanels();
    this.historyPanelOpen.set(true);
  }

  closeHistoryPanel(): void {
    if (this.isMobile()) {
      this.historyPanelOpen.set(false);
      return;
    }
    this.historyPanelOpen.set(false);
    this.sidebarVisible.set(this.preHistorySidebar);
    this.noteListVisible.set(this.preHistoryNoteList);
  }

  openInfoPanel(): void {
    if (this.historyPanelOpen()) this.closeHistoryPanel();
    if (this.isMobile()) {
      this.infoPanelOpen.set(true);
      return;
    }
    this.preInfoSidebar = this.sidebarVisible();
    this.preInfoNoteList = this.noteListVisible();
    this.hidePanels();
    this.infoPanelOpen.set(true);
  }

  /** Closing the info panel off a phone shows both panes again rather than restoring the saved ones. */
  closeInfoPanel(): void {
    this.infoPanelOpen.set(false);
    if (!this.isMobile()) this.showPanels();
  }

  toggleHistoryPanel(): void {
    if (this.historyPanelOpen()) this.closeHistoryPanel();
    else this.openHistoryPanel();
  }

  toggleInfoPanel(): void {
    if (this.infoPanelOpen()) this.closeInfoPanel();
    else this.openInfoPanel();
  }

  setMobilePanel(panel: MobilePanel): void {
    const panelStateMatches =
      (panel === 'history' && this.historyPanelOpen() && !this.infoPanelOpen()) ||
      (panel === 'info' && this.infoPanelOpen() && !this.historyPanelOpen()) ||
      ((panel === 'list' || panel === 'content') && !this.historyPanelOpen() && !this.infoPanelOpen());
    if (this.mobilePanel() === panel && panelStateMatches) return;
    if (panel === 'list' || panel === 'content') {
      this.historyPanelOpen.set(false);
      this.infoPanelOpen.set(false);
    }
    this.mobilePanel.set(panel);
  }

  markNoteSwipeHintSeen(): void {
    this.hasSeenNoteSwipeHint.set(true);
  }

  /** Reads the viewport width and sets the phone and tablet flags. */
  checkMobile(): void {
    if (typeof window === 'undefined') return;
    const width = window.innerWidth;
    this.isMobile.set(width <= MOBILE_MAX_WIDTH);
    this.isTablet.set(width >= TABLET_MIN_WIDTH && width <= MOBILE_MAX_WIDTH);
  }

  initializeFromStorage(): void {
    this.checkMobile();
    if (typeof window !== 'undefined' && !this.resizeListening) {
      this.resizeListening = true;
      const onResize = () => {
        const wasMobile = this.isMobile();
        this.checkMobile();
        if (!wasMobile && this.isMobile()) this.mobilePanel.set('list');
      };
      window.addEventListener('resize', onResize);
      this.destroyRef.onDestroy(() => window.removeEventListener('resize', onResize));
    }
    const store = storage();
    if (!store) return;
    try {
      const formatBar = store.getItem(KEY_FORMAT_BAR);
      if (formatBar !== null) this.formatBarVisible.set(formatBar === 'true');
      const typewriter = store.getItem(KEY_TYPEWRITER);
      if (typewriter !== null) this.typewriterMode.set(typewriter === 'true');
      const sidebarWidth = Number.parseFloat(store.getItem(KEY_SIDEBAR_WIDTH) ?? '');
      if (Number.isFinite(sidebarWidth) && sidebarWidth > 0) this.sidebarWidth.set(sidebarWidth);
      const noteListWidth = Number.parseFloat(store.getItem(KEY_NOTE_LIST_WIDTH) ?? '');
      if (Number.isFinite(noteListWidth) && noteListWidth > 0) this.noteListWidth.set(noteListWidth);
    } catch {
      // Unreadable storage: keep the defaults.
    }
  }
}
