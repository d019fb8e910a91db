import { TestBed } from '@angular/core/testing';

import { GEOLOCATION_URL, I18n } from './i18n';

describe('I18n', () => {
  let fetchSpy: ReturnType<typeof vi.fn>;

  function create(): I18n {
    TestBed.configureTestingModule({ providers: [{ provide: GEOLOCATION_URL, useValue: 'http://geo.test' }] });
    return TestBed.inject(I18n);
  }

  beforeEach(() => {
    localStorage.clear();
    document.documentElement.lang = '';
    fetchSpy = vi.fn(async () => new Response(JSON.stringify({ countryCode: 'US' }), { status: 200 }));
    vi.stubGlobal('fetch', fetchSpy);
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    TestBed.resetTestingModule();
  });

  it('starts in French and translates with placeholders', () => {
    const i18n = create();
    expect(i18n.locale()).toBe('fr');
    expect(i18n.t('app.noteList.confirmMoveToTrash', { count: 3, plural: 's' })).toBe(
      'Déplacer 3 notes vers la corbeille ?',
    );
  });

  it('returns the key itself for a missing text', () => {
    expect(create().t('app.nothing.here')).toBe('app.nothing.here');
  });

  it('stores a switch, marks the page and re-renders computed texts', () => {
    const i18n = create();
    i18n.setLocale('en');
    expect(i18n.locale()).toBe('en');
    expect(localStorage.getItem('wexly:locale')).toBe('en');
    expect(document.documentElement.lang).toBe('en');
    expect(i18n.t('updater.updateAvailable')).toBe('Update available');
    i18n.toggle();
    expect(i18n.locale()).toBe('fr');
    expect(i18n.dictionary().updater.updateAvailable).toBe('Mise à jour disponible');
  });

  it('ignores a locale without a dictionary', () => {
    const i18n = create();
    i18n.setLocale('en');
    i18n.setLocale('de');
    expect(i18n.locale()).toBe('en');
    expect(localStorage.getItem('wexly:locale')).toBe('en');
  });

  it('applies a stored choice at start without asking the network', async () => {
    localStorage.setItem('wexly:locale', 'en');
    const i18n = create();
    await i18n.init();
    expect(i18n.locale()).toBe('en');
    expect(document.documentElement.lang).toBe('en');
    expect(fetchSpy).not.toHaveBeenCalled();
  });

  it('falls back to the network country and remembers the result', async () => {
    vi.spyOn(navigator, 'languages', 'get').mockReturnValue(['de-DE']);
    const i18n = create();
    await i18n.init();
    expect(fetchSpy).toHaveBeenCalledWith('http://geo.test/json/?fields=countryCode', expect.anything());
    expect(i18n.locale()).toBe('en');
    expect(localStorage.getItem('wexly:locale')).toBe('en');
  });
});
