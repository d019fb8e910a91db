import { cacheNameFor, isStorable, purgeOfflineCaches, strategyFor, type Strategy } from './cache-rules';

const ORIGIN = 'https://app.wexly.test';

describe('strategyFor', () => {
  const cases: [string, { method?: string; mode?: string; destination?: string }, Strategy][] = [
    // Sign-in pages and session answers are never touched, whatever the query.
    ['/verify?token=a', { mode: 'navigate' }, 'bypass'],
    ['/verify?token=b', { mode: 'navigate' }, 'bypass'],
    ['/login', { mode: 'navigate' }, 'bypass'],
    ['/auth/anything/deeper', { mode: 'navigate' }, 'bypass'],
    ['/auth-callback?code=x', { mode: 'navigate' }, 'bypass'],
    ['/oauth-consent', { mode: 'navigate' }, 'bypass'],
    ['/reset-password/t', { mode: 'navigate' }, 'bypass'],
    ['/api/auth/token', {}, 'bypass'],
    ['/api/public/shares/abc', {}, 'bypass'],
    ['/api/bff/auth/session', {}, 'bypass'],
    ['/api/bff/accounts', {}, 'bypass'],
    ['/api/bff', {}, 'bypass'],
    ['/api//bff/auth/session', {}, 'bypass'],
    ['/api/%62ff/auth/session', {}, 'bypass'],
    ['/api/%62%66%66/accounts', {}, 'bypass'],
    ['/API/BFF/auth/session', {}, 'bypass'],
    ['/api/notes/%2e%2e/bff/auth/session', {}, 'bypass'],
    ['//api///bff//auth', {}, 'bypass'],
    ['/%6cogin', { mode: 'navigate' }, 'bypass'],
    ['/api/notes/%zz', {}, 'api'],
    ['/api%2Fnotes', {}, 'api'],
    // Only the whole first segment counts.
    ['/login-help', { mode: 'navigate' }, 'navigation'],
    ['/notes/login', { mode: 'navigate' }, 'navigation'],
    ['/api/authors', {}, 'api'],
    ['/dashboard', { mode: 'navigate' }, 'navigation'],
    ['/never/visited', { mode: 'navigate' }, 'navigation'],
    ['/api/notes?limit=5', {}, 'api'],
    ['/api/notes', { method: 'POST' }, 'bypass'],
    ['/api/notes/1', { method: 'DELETE' }, 'bypass'],
    ['/main-ABCD1234.js', { destination: 'script' }, 'static'],
    ['/manifest.json', {}, 'static'],
    ['/media/font.woff2', {}, 'static'],
    ['/icons/icon-192.png', {}, 'static'],
    ['/anything', { destination: 'image' }, 'static'],
    ['/robots.txt', {}, 'other'],
  ];
  it.each(cases)('%s %o → %s', (path, facts, expected) => {
    expect(strategyFor({ url: ORIGIN + path, method: facts.method ?? 'GET', ...facts }, ORIGIN)).toBe(expected);
  });

  it('leaves other origins and unreadable addresses alone', () => {
    expect(strategyFor({ url: 'https://cdn.example.test/a.js', method: 'GET', destination: 'script' }, ORIGIN)).toBe('bypass');
    expect(strategyFor({ url: 'http://app.wexly.test/dashboard', method: 'GET', mode: 'navigate' }, ORIGIN)).toBe('bypass');
    expect(strategyFor({ url: 'not a url', method: 'GET' }, ORIGIN)).toBe('bypass');
  });
});

describe('isStorable', () => {
  const cases: [string, Parameters<typeof isStorable>[0], boolean][] = [
    ['plain 200', { ok: true, status: 200, type: 'basic', cacheControl: 'no-cache' }, true],
    ['no header', { ok: true, status: 200, type: 'basic', cacheControl: null }, true],
    ['max-age', { ok: true, status: 200, type: 'basic', cacheControl: 'public, max-age=60' }, true],
    ['no-store', { ok: true, status: 200, type: 'basic', cacheControl: 'no-store' }, false],
    ['private among others', { ok: true, status: 200, type: 'basic', cacheControl: 'max-age=0, Private' }, false],
    ['private with field names', { ok: true, status: 200, type: 'basic', cacheControl: 'private="set-cookie"' }, false],
    ['error status', { ok: false, status: 500, type: 'basic' }, false],
    ['not found', { ok: false, status: 404, type: 'basic' }, false],
    ['partial content', { ok: true, status: 206, type: 'basic' }, false],
    ['opaque', { ok: false, status: 0, type: 'opaque' }, false],
    ['cors', { ok: true, status: 200, type: 'cors' }, false],
  ];
  it.each(cases)('%s → %s', (_name, res, expected) => {
    expect(isStorable(res)).toBe(expected);
  });
});

describe('caches', () => {
  it('names the cache after the build, "dev" when none was injected', () => {
    expect(cacheNameFor('0.4.1-abc')).toBe('wexly-v7-0.4.1-abc');
    expect(cacheNameFor(undefined)).toBe('wexly-v7-dev');
  });

  it('purges only the worker caches and survives a failing store', async () => {
    const names = new Set(['wexly-v7-dev', 'wexly-v7-0.4.1-x', 'other-app']);
    const store = {
      keys: async () => [...names],
      delete: async (n: string) => names.delete(n),
    } as unknown as CacheStorage;
    await purgeOfflineCaches(store);
    expect([...names]).toEqual(['other-app']);

    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const broken = { keys: async () => Promise.reject(new Error('denied')) } as unknown as CacheStorage;
    await expect(purgeOfflineCaches(broken)).resolves.toBeUndefined();
    expect(warn).toHaveBeenCalled();
    warn.mockRestore();
    await expect(purgeOfflineCaches(undefined)).resolves.toBeUndefined();
  });
});
