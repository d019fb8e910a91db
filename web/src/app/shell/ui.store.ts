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

  private readonly isMobileState = signal(false);
  readonly isMobile = this.isMobileState.asReadonly();
  private readonly isTabletState = signal(false);
  readonly isTablet = this.isTabletState.asReadonly();
  private readonly isLoadingState = signal(false);
  readonly isLoading = this.isLoadingState.asReadonly();
  private readonly pageTitleState = signal('Wexly');
  readonly pageTitle = this.pageTitleState.asReadonly();
  private readonly breadcrumbsState = signal<readonly Breadcrumb[]>([]);
  readonly breadcrumbs = this.breadcrumbsState.asReadonly();
  private readonly sidebarVisibleState = signal(true);
  readonly sidebarVisible = this.sidebarVisibleState.asReadonly();
  private readonly noteListVisibleState = signal(true);
  readonly noteListVisible = this.noteListVisibleState.asReadonly();
  private readonly sidebarWidthState = signal(250);
  readonly sidebarWidth = this.sidebarWidthState.asReadonly();
  private readonly noteListWidthState = signal(320);
  readonly noteListWidth = this.noteListWidthState.asReadonly();
  private readonly commandPaletteOpenState = signal(false);
  readonly commandPaletteOpen = this.commandPaletteOpenState.asReadonly();
  private readonly preferencesOpenState = signal(false);
  readonly preferencesOpen = this.preferencesOpenState.asReadonly();
  private readonly historyPanelOpenState = signal(false);
  readonly historyPanelOpen = this.historyPanelOpenState.asReadonly();
  private readonly infoPanelOpenState = signal(false);
  readonly infoPanelOpen = this.infoPanelOpenState.asReadonly();
  private readonly mobilePanelState = signal<MobilePanel>('list');
  readonly mobilePanel = this.mobilePanelState.asReadonly();
  private readonly focusModeState = signal(false);
  readonly focusMode = this.focusModeState.asReadonly();
  private readonly typewriterModeState = signal(false);
  readonly typewriterMode = this.typewriterModeState.asReadonly();
  private readonly formatBarVisibleState = signal(true);
  readonly formatBarVisible = this.formatBarVisibleState.asReadonly();
  private readonly hasSeenNoteSwipeHintState = signal(false);
  readonly hasSeenNoteSwipeHint = this.hasSeenNoteSwipeHintState.asReadonly();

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
    this.isMobileState.set(value);
  }

  setLoading(value: boolean): void {
    this.isLoadingState.set(value);
  }

  setPageTitle(title: string): void {
    this.pageTitleState.set(title);
    if (typeof document !== 'undefined') document.title = `${title} | Wexly`;
  }

  setBreadcrumbs(items: readonly Breadcrumb[]): void {
    this.breadcrumbsState.set(items);
  }

  togglePanels(): void {
    if (this.sidebarVisible() && this.noteListVisible()) this.hidePanels();
    else this.showPanels();
  }

  showPanels(): void {
    this.sidebarVisibleState.set(true);
    this.noteListVisibleState.set(true);
  }

  hidePanels(): void {
    this.sidebarVisibleState.set(false);
    this.noteListVisibleState.set(false);
  }

  toggleSidebar(): void {
    this.togglePanels();
  }

  toggleNoteList(): void {
    this.togglePanels();
  }

  toggleCommandPalette(): void {
    this.commandPaletteOpenState.update((v) => !v);
  }

  openPreferences(): void {
    this.preferencesOpenState.set(true);
  }

  closePreferences(): void {
    this.preferencesOpenState.set(false);
  }

  setSidebarWidth(width: number): void {
    this.sidebarWidthState.set(width);
  }

  setNoteListWidth(width: number): void {
    this.noteListWidthState.set(width);
  }

  toggleFocusMode(): void {
    if (!this.focusMode()) {
      this.preFocusSidebar = this.sidebarVisible();
      this.preFocusNoteList = this.noteListVisible();
      this.hidePanels();
      this.focusModeState.set(true);
    } else {
      this.sidebarVisibleState.set(this.preFocusSidebar);
      this.noteListVisibleState.set(this.preFocusNoteList);
      this.focusModeState.set(false);
    }
  }

  toggleFormatBar(): void {
    this.setFormatBarVisible(!this.formatBarVisible());
  }

  setFormatBarVisible(value: boolean): void {
    this.formatBarVisibleState.set(value);
    persist(KEY_FORMAT_BAR, value);
  }

  toggleTypewriterMode(): void {
    this.setTypewriterMode(!this.typewriterMode());
  }

  setTypewriterMode(value: boolean): void {
    this.typewriterModeState.set(value);
    persist(KEY_TYPEWRITER, value);
  }

  openHistoryPanel(): void {
    if (this.infoPanelOpen()) this.closeInfoPanel();
    if (this.isMobile()) {
      this.historyPanelOpenState.set(true);
      return;
    }
    this.preHistorySidebar = this.sidebarVisible();
    this.preHistoryNoteList = this.noteListVisible();
    this.hidePanels();
    this.historyPanelOpenState.set(true);
  }

  closeHistoryPanel(): void {
    if (this.isMobile()) {
      this.historyPanelOpenState.set(false);
      return;
    }
    this.historyPanelOpenState.set(false);
    this.sidebarVisibleState.set(this.preHistorySidebar);
    this.noteListVisibleState.set(this.preHistoryNoteList);
  }

  openInfoPanel(): void {
    if (this.historyPanelOpen()) this.closeHistoryPanel();
    if (this.isMobile()) {
      this.infoPanelOpenState.set(true);
      return;
    }
    this.preInfoSidebar = this.sidebarVisible();
    this.preInfoNoteList = this.noteListVisible();
    this.hidePanels();
    this.infoPanelOpenState.set(true);
  }

  /** Closing the info panel off a phone shows both panes again rather than restoring the saved ones. */
  closeInfoPanel(): void {
    this.infoPanelOpenState.set(false);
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
      this.historyPanelOpenState.set(false);
      this.infoPanelOpenState.set(false);
    }
    this.mobilePanelState.set(panel);
  }

  markNoteSwipeHintSeen(): void {
    this.hasSeenNoteSwipeHintState.set(true);
  }

  /** Reads the viewport width and sets the phone and tablet flags. */
  checkMobile(): void {
    if (typeof window === 'undefined') return;
    const width = window.innerWidth;
    this.isMobileState.set(width <= MOBILE_MAX_WIDTH);
    this.isTabletState.set(width >= TABLET_MIN_WIDTH && width <= MOBILE_MAX_WIDTH);
  }

  initializeFromStorage(): void {
    this.checkMobile();
    if (typeof window !== 'undefined' && !this.resizeListening) {
      this.resizeListening = true;
      const onResize = () => {
        const wasMobile = this.isMobile();
        this.checkMobile();
        if (!wasMobile && this.isMobile()) this.mobilePanelState.set('list');
      };
      window.addEventListener('resize', onResize);
      this.destroyRef.onDestroy(() => window.removeEventListener('resize', onResize));
    }
    const store = storage();
    if (!store) return;
    try {
      const formatBar = store.getItem(KEY_FORMAT_BAR);
      if (formatBar !== null) this.formatBarVisibleState.set(formatBar === 'true');
      const typewriter = store.getItem(KEY_TYPEWRITER);
      if (typewriter !== null) this.typewriterModeState.set(typewriter === 'true');
      const sidebarWidth = Number.parseFloat(store.getItem(KEY_SIDEBAR_WIDTH) ?? '');
      if (Number.isFinite(sidebarWidth) && sidebarWidth > 0) this.sidebarWidthState.set(sidebarWidth);
      const noteListWidth = Number.parseFloat(store.getItem(KEY_NOTE_LIST_WIDTH) ?? '');
      if (Number.isFinite(noteListWidth) && noteListWidth > 0) this.noteListWidthState.set(noteListWidth);
    } catch {
      // Unreadable storage: keep the defaults.
    }
  }
}
