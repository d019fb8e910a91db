import { TestBed } from '@angular/core/testing';

import { type SentRequest, useServiceTestbed } from '../../testing/service-testbed';
import { storeProviders, TestSession } from '../../testing/store-session';
import { contentMaxWidthOf, DEFAULT_PREFERENCES, PREFERENCES_CHANNEL, PreferencesStore, THEME_STORAGE_KEY } from './preferences.store';

/** A system colour scheme the test can switch. */
function fakeColourScheme(dark: boolean) {
  const listeners = new Set<(e: { matches: boolean }) => void>();
  const query = {
    get matches() {
      return dark;
    },
    addEventListener: (_: string, fn: (e: { matches: boolean }) => void) => listeners.add(fn),
    removeEventListener: (_: string, fn: (e: { matches: boolean }) => void) => listeners.delete(fn),
  };
  vi.stubGlobal('matchMedia', (q: string) => (q === '(prefers-color-scheme: dark)' ? query : { matches: false, addEventListener() {}, removeEventListener() {} }));
  return {
    set(next: boolean) {
      dark = next;
      for (const fn of listeners) fn({ matches: next });
    },
  };
}

const root = () => document.documentElement;
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

describe('PreferencesStore against the testbed', () => {
  const tb = useServiceTestbed();
  let session: TestSession;
  let sent: SentRequest[];

  beforeEach(async () => {
    session = new TestSession();
    await session.signInAs(tb, 'ada@wexly.test');
    sent = [];
    localStorage.clear();
    root().className = '';
    root().removeAttribute('data-accent');
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    TestBed.configureTestingModule({ providers: storeProviders(tb, session, sent) });
  });
  afterEach(() => {
    TestBed.resetTestingModule();
    vi.unstubAllGlobals();
  });

  async function loadedStore(): Promise<PreferencesStore> {
    const store = TestBed.inject(PreferencesStore);
    await vi.waitFor(() => expect(store.isLoaded()).toBe(true));
    return store;
  }
  const puts = () => sent.filter((r) => r.method === 'PUT' && r.path === '/preferences');
  const stored = () => tb.call<Record<string, unknown>>('GET', '/api/preferences', session.token);

  it('loads the stored preferences and applies theme and accent', async () => {
    await tb.call('PUT', '/api/preferences', session.token, { theme: 'dark', accentColor: 'ocean', contentWidth: 'wide' });
    const store = TestBed.inject(PreferencesStore);
    expect(root().getAttribute('data-accent')).toBe('terracotta');
    await vi.waitFor(() => expect(store.isLoaded()).toBe(true));
    expect([store.theme(), store.accentColor(), store.contentMaxWidth()]).toEqual(['dark', 'ocean', '860px']);
    expect([root().classList.contains('dark'), root().getAttribute('data-accent')]).toEqual([true, 'ocean']);
    expect(localStorage.getItem(THEME_STORAGE_KEY)).toBe('dark');
  });

  it('three theme changes within 500 ms send one PUT with all seven fields, after the pause', async () => {
    const store = await loadedStore();
    store.setEditorFontSize(18);
    store.setTheme('dark');
    store.setTheme('light');
    const lastChange = Date.now();
    store.setTheme('dark');
    expect(localStorage.getItem(THEME_STORAGE_KEY)).toBe('dark');
    expect(root().classList.contains('dark')).toBe(true);

    await vi.waitFor(() => expect(puts()).toHaveLength(1), { timeout: 3000 });
    expect(Date.now() - lastChange).toBeGreaterThanOrEqual(490);
    const full = { ...DEFAULT_PREFERENCES, theme: 'dark', editorFontSize: 18 };
    expect(puts()[0].body).toEqual(full);
    await sleep(700);
    expect(puts()).toHaveLength(1);
    expect(await stored()).toEqual(full);
  });

  it('under "system" the page follows the system colour scheme without a request', async () => {
    const scheme = fakeColourScheme(false);
    const store = await loadedStore();
    expect([store.effectiveTheme(), root().classList.contains('dark')]).toEqual(['light', false]);
    scheme.set(true);
    expect([store.effectiveTheme(), root().classList.contains('dark')]).toEqual(['dark', true]);

    store.setTheme('light');
    scheme.set(false);
    scheme.set(true);
    expect(root().classList.contains('dark')).toBe(false);
    await vi.waitFor(() => expect(puts()).toHaveLength(1), { timeout: 3000 });
    expect(sent.filter((r) => r.method !== 'GET')).toHaveLength(1);
  });

  it('after a failed load the defaults show, and the first change does not overwrite the stored preferences', async () => {
    await tb.call('PUT', '/api/preferences', session.token, { theme: 'dark', editorFontSize: 20 });
    localStorage.setItem(THEME_STORAGE_KEY, 'dark');
    await tb.fault({ method: 'GET', path: '/api/preferences', status: 500 });
    const store = await loadedStore();
    expect(console.error).toHaveBeenCalledWith('Failed to load preferences', expect.anything());
    // The defaults show, but with the theme this device last used, which the early script painted: no flip.
    expect(store.snapshot()).toEqual({ ...DEFAULT_PREFERENCES, theme: 'dark' });
    expect(root().classList.contains('dark')).toBe(true);
    expect(localStorage.getItem(THEME_STORAGE_KEY)).toBe('dark');

    store.setReadingFont('serif');
    await vi.waitFor(() => expect(puts()).toHaveLength(1), { timeout: 3000 });
    expect(puts()[0].body).toEqual({ readingFont: 'serif' });
    expect(await stored()).toMatchObject({ theme: 'dark', editorFontSize: 20, readingFont: 'serif' });
  });

  it('signed out it asks nothing and shows the remembered theme; the load follows the sign-in', async () => {
    const user = session.user();
    session.user.set(null);
    localStorage.setItem(THEME_STORAGE_KEY, 'dark');
    const store = TestBed.inject(PreferencesStore);
    TestBed.tick();
    expect([store.isLoaded(), store.theme(), root().classList.contains('dark')]).toEqual([true, 'dark', true]);
    expect(sent.filter((r) => r.path === '/preferences')).toEqual([]);
    await tb.call('PUT', '/api/preferences', session.token, { theme: 'light' });
    session.user.set(user);
    TestBed.tick();
    await vi.waitFor(() => expect(store.theme()).toBe('light'));
    expect(root().classList.contains('dark')).toBe(false);
  });

  it('a failed save is logged and not tried again', async () => {
    const store = await loadedStore();
    await tb.fault({ method: 'PUT', path: '/api/preferences', status: 503 });
    store.setShowLineNumbers(true);
    await vi.waitFor(() => expect(console.error).toHaveBeenCalledWith('Failed to save preferences', expect.anything()), { timeout: 3000 });
    await sleep(700);
    expect(puts()).toHaveLength(1);
  });

  it('shares the wide-tables flag with other windows and applies what they send without saving it', async () => {
    const store = await loadedStore();
    const other = new BroadcastChannel(PREFERENCES_CHANNEL);
    const heard: unknown[] = [];
    other.onmessage = (e) => heard.push(e.data);
    onTestFinished(() => other.close());

    store.setWideTables(true);
    await vi.waitFor(() => expect(heard).toEqual([{ wideTables: true }]));

    other.postMessage('not an object');
    other.postMessage({ theme: 'dark', accentColor: 'forest', editorFontSize: 22 });
    await vi.waitFor(() => expect(store.editorFontSize()).toBe(22));
    expect([root().classList.contains('dark'), root().getAttribute('data-accent')]).toEqual([true, 'forest']);
    expect(localStorage.getItem(THEME_STORAGE_KEY)).toBe('dark');

    await vi.waitFor(() => expect(puts()).toHaveLength(1), { timeout: 3000 });
    await sleep(700);
    // Only the local wide-tables change is saved; the remote fields ride along as part of the full state.
    expect(puts()).toHaveLength(1);
  });
});

describe('content width', () => {
  it.each([
    ['narrow', '620px'],
    ['medium', '720px'],
    ['wide', '860px'],
    ['huge', '720px'],
    ['constructor', '720px'],
  ])('%s → %s', (width, px) => expect(contentMaxWidthOf(width)).toBe(px));
});
