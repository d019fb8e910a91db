import { TestBed } from '@angular/core/testing';

import { UiStore } from './ui.store';

function resizeTo(width: number): void {
  Object.defineProperty(window, 'innerWidth', { value: width, configurable: true });
  window.dispatchEvent(new Event('resize'));
}

describe('UiStore', () => {
  beforeEach(() => {
    localStorage.clear();
    resizeTo(1400);
  });

  it('focus mode hides both panes and gives back the ones that were shown', () => {
    const ui = TestBed.inject(UiStore);
    ui.toggleFocusMode();
    expect([ui.focusMode(), ui.sidebarVisible(), ui.noteListVisible()]).toEqual([true, false, false]);
    ui.toggleFocusMode();
    expect([ui.focusMode(), ui.sidebarVisible(), ui.noteListVisible()]).toEqual([false, true, true]);
    ui.hidePanels();
    ui.toggleFocusMode();
    ui.toggleFocusMode();
    expect([ui.focusMode(), ui.sidebarVisible(), ui.noteListVisible()]).toEqual([false, false, false]);
  });

  it('togglePanels hides both when both show, otherwise shows both', () => {
    const ui = TestBed.inject(UiStore);
    ui.toggleSidebar();
    expect([ui.sidebarVisible(), ui.noteListVisible()]).toEqual([false, false]);
    ui.toggleNoteList();
    expect([ui.sidebarVisible(), ui.noteListVisible()]).toEqual([true, true]);
  });

  it('the history panel saves and restores the panes off a phone, and closes the info panel first', () => {
    const ui = TestBed.inject(UiStore);
    ui.initializeFromStorage();
    ui.openInfoPanel();
    ui.openHistoryPanel();
    expect([ui.infoPanelOpen(), ui.historyPanelOpen(), ui.sidebarVisible()]).toEqual([false, true, false]);
    ui.closeHistoryPanel();
    expect([ui.historyPanelOpen(), ui.sidebarVisible(), ui.noteListVisible()]).toEqual([false, true, true]);
  });

  it('switches the phone pane to the list when the viewport becomes a phone, and not back', () => {
    const ui = TestBed.inject(UiStore);
    ui.initializeFromStorage();
    ui.setMobilePanel('content');
    resizeTo(800);
    expect([ui.isMobile(), ui.isTablet(), ui.mobilePanel()]).toEqual([true, true, 'list']);
    ui.setMobilePanel('content');
    resizeTo(1400);
    expect([ui.isMobile(), ui.mobilePanel()]).toEqual([false, 'content']);
  });

  it('setMobilePanel to list or content closes the side panels', () => {
    const ui = TestBed.inject(UiStore);
    resizeTo(500);
    ui.initializeFromStorage();
    ui.openHistoryPanel();
    expect(ui.historyPanelOpen()).toBe(true);
    ui.setMobilePanel('list');
    expect(ui.historyPanelOpen()).toBe(false);
  });

  it('persists the format bar and typewriter switches and reads the stored widths', () => {
    localStorage.setItem('wexly:sidebarWidth', '280.5');
    localStorage.setItem('wexly:noteListWidth', 'junk');
    localStorage.setItem('wexly:typewriterMode', 'true');
    const ui = TestBed.inject(UiStore);
    ui.initializeFromStorage();
    expect([ui.sidebarWidth(), ui.noteListWidth(), ui.typewriterMode()]).toEqual([280.5, 320, true]);
    ui.toggleFormatBar();
    ui.toggleTypewriterMode();
    expect(localStorage.getItem('wexly:formatBarVisible')).toBe('false');
    expect(localStorage.getItem('wexly:typewriterMode')).toBe('false');
  });

  it('offers its state read-only', () => {
    const ui = TestBed.inject(UiStore);
    for (const key of ['sidebarVisible', 'historyPanelOpen', 'mobilePanel', 'focusMode', 'pageTitle'] as const) {
      expect((ui[key] as unknown as { set?: unknown }).set, key).toBeUndefined();
    }
  });

  it('setPageTitle also titles the document', () => {
    TestBed.inject(UiStore).setPageTitle('Inbox');
    expect(document.title).toBe('Inbox | Wexly');
  });
});
