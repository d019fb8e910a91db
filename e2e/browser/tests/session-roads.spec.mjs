import { DESKTOP_ANSWERS, expect, seededUsers, signInBrowser, test } from './fixtures.mjs';

// Where a signed-in session goes: an account without access to the application, and a desktop window that is
// reloaded after signing in through a callback link.

const BUILT_ORIGIN = 'http://127.0.0.1:4290';

test('an account without Wexly access lands on the access-required page, and its request reaches the testbed', async ({ page }) => {
  const emmy = seededUsers().find((u) => u.email === 'emmy@wexly.test');
  test.skip(!emmy, 'the testbed of this run has no account without access');
  await signInBrowser(page, emmy.email).catch(() => undefined);
  await page.waitForURL(/\/access-required\?from=(guard|api)$/);
  const asked = page.waitForResponse((r) => r.url().endsWith('/api/bff/auth/request-access') && r.request().method() === 'POST');
  await page.getByTestId('request-access').click();
  expect((await asked).status()).toBe(201);
  await expect(page.getByRole('status').filter({ hasText: /\S/ })).toBeVisible();
  await page.screenshot({ path: '../artifacts/browser/access-required-requested.png' });
});

/**
 * A stand-in shell that keeps its keychain across reloads of the tab and, like the real one, both queues a
 * callback link it receives and announces it to the page; the queue is drained by `drain_deep_links`.
 */
async function desktopShell(page, testbed, extra = {}) {
  await page.addInitScript((answers) => {
    const listeners = new Map();
    const load = (key, empty) => JSON.parse(sessionStorage.getItem(key) ?? empty);
    const keychain = load('__fakeKeychain', '{}');
    const queue = load('__fakeLinks', '[]');
    const save = () => {
      sessionStorage.setItem('__fakeKeychain', JSON.stringify(keychain));
      sessionStorage.setItem('__fakeLinks', JSON.stringify(queue));
    };
    const emit = (event, payload) => {
      for (const h of [...(listeners.get(event) ?? [])]) h({ event, payload });
    };
    const shell = {
      calls: [],
      online: true,
      emit,
      receive(url) {
        queue.push(url);
        save();
        emit('wexly://deep-link', { url });
      },
    };
    const commands = {
      secure_storage_get: ({ service, account }) => keychain[`${service}|${account}`] ?? null,
      secure_storage_set: ({ service, account, value }) => {
        keychain[`${service}|${account}`] = value;
        save();
      },
      secure_storage_remove: ({ service, account }) => {
        delete keychain[`${service}|${account}`];
        save();
      },
      drain_deep_links: () => {
        const links = queue.splice(0);
        save();
        return links;
      },
      open_url_external: () => null,
      check_connectivity: () => shell.online,
    };
    window.__fakeShell = shell;
    Object.defineProperty(window, '__DESKTOP_INTERNALS__', {
      value: Object.freeze({
        invoke: async (cmd, args = {}) => {
          shell.calls.push({ cmd, args });
          if (cmd in commands) return commands[cmd](args);
          if (!(cmd in answers)) throw `Command ${cmd} not found`;
          return answers[cmd];
        },
        listen: async (event, handler) => {
          if (!listeners.has(event)) listeners.set(event, new Set());
          listeners.get(event).add(handler);
          return () => listeners.get(event).delete(handler);
        },
        metadata: { currentWindow: { label: 'main' } },
      }),
    });
  }, { ...DESKTOP_ANSWERS, ...extra });
  // The desktop build calls its built-in service address: this run's testbed answers in its place.
  await page.route(`${BUILT_ORIGIN}/**`, async (route) => {
    const url = route.request().url().replace(BUILT_ORIGIN, testbed);
    const body = route.request().postData();
    const postData = body?.replaceAll(encodeURIComponent(BUILT_ORIGIN), encodeURIComponent(testbed));
    await route.fulfill({ response: await route.fetch(postData === undefined ? { url } : { url, postData }) });
  });
}

/** The system browser's part: sign in at the authorization address and hand back the app's callback link. */
async function callbackLink(authorizationUrl, testbed, user) {
  const form = new URLSearchParams(new URL(authorizationUrl.replace(BUILT_ORIGIN, testbed)).searchParams);
  form.set('redirect_uri', form.get('redirect_uri').replace(BUILT_ORIGIN, testbed));
  form.set('email', user.email);
  form.set('password', user.password);
  const login = await fetch(`${testbed}/oauth/login`, { method: 'POST', body: form, redirect: 'manual' });
  const back = new URL(login.headers.get('location'), testbed);
  const html = await (await fetch(new URL(back.pathname + back.search, testbed))).text();
  return /name="wexly-callback" content="([^"]+)"/.exec(html)[1].replace(/&amp;/g, '&');
}

// The local database file fails its quick check: the program does without it and leaves it as it is.
const DAMAGED_DATABASE = {
  'sql|load': 'sqlite:wexly-local.db',
  'sql|select': [{ quick_check: '*** in database main *** Page 7 is never used' }],
  'sql|close': null,
};

/** Signs in from the login page through the system browser and the callback link the shell hands over. */
async function signInDesktop(page, testbed) {
  await page.goto('/dashboard');
  await page.waitForURL(/\/login/);
  await page.getByTestId('login-button').click();
  await expect.poll(() => page.evaluate(() => window.__fakeShell.calls.filter((c) => c.cmd === 'open_url_external').length)).toBe(1);
  const opened = await page.evaluate(() => window.__fakeShell.calls.find((c) => c.cmd === 'open_url_external').args.url);
  const link = await callbackLink(opened, testbed, seededUsers()[0]);
  await page.evaluate((url) => window.__fakeShell.receive(url), link);
  await page.waitForURL('**/dashboard');
}

/** A navigation inside the app, as a link or the sidebar makes it: the page is not loaded again. */
async function goInApp(page, path) {
  await page.evaluate((to) => {
    history.pushState({}, '', to);
    dispatchEvent(new PopStateEvent('popstate', { state: {} }));
  }, path);
}

test('desktop: after signing in through a callback link, a reload of /sync stays on /sync without a second code exchange', async ({ page, baseURL }) => {
  await desktopShell(page, baseURL, DAMAGED_DATABASE);
  await signInDesktop(page, baseURL);
  // A damaged local database: one notice, nothing written into the file, and the workspace works without it.
  await expect(page.getByTestId('toast')).toHaveCount(1);
  await expect(page.getByTestId('toast')).toContainText(/Offline copies are off|Copies hors ligne désactivées/);
  await page.screenshot({ path: '../artifacts/browser/desktop-local-copies-off.png' });
  expect(await page.evaluate(() => window.__fakeShell.calls.filter((c) => c.cmd === 'sql|execute' || c.cmd === 'execute_sql_transaction').length)).toBe(0);

  const exchanges = [];
  page.on('request', (r) => {
    if (r.url().endsWith('/oauth/token') && /grant_type=authorization_code/.test(r.postData() ?? '')) exchanges.push(r.url());
  });
  await page.goto('/sync');
  await expect(page.getByTestId('sync-banner')).toBeVisible();
  const visited = [];
  page.on('framenavigated', (f) => f === page.mainFrame() && visited.push(new URL(f.url()).pathname));
  await page.reload();
  await expect(page.getByTestId('sync-banner')).toBeVisible();
  expect(new URL(page.url()).pathname).toBe('/sync');
  expect(visited.filter((p) => p === '/callback' || p === '/dashboard')).toEqual([]);
  expect(exchanges).toEqual([]);
});

test('desktop: a session that slept past its token life opens guarded pages with one refresh, and offline without any', async ({ page, baseURL }) => {
  await page.clock.install();
  await desktopShell(page, baseURL);
  await signInDesktop(page, baseURL);
  const refreshes = [];
  page.on('request', (r) => {
    if (r.url().endsWith('/oauth/token') && /grant_type=refresh_token/.test(r.postData() ?? '')) refreshes.push(r.url());
  });

  // Two hours of sleep: no timer ran, the access token ran out.
  await page.clock.setSystemTime(Date.now() + 2 * 3_600_000);
  await goInApp(page, '/sync');
  await expect(page.getByTestId('sync-banner')).toBeVisible();
  expect(new URL(page.url()).pathname).toBe('/sync');
  expect(refreshes.length).toBeLessThanOrEqual(1);

  // Asleep again, and woken without a connection: the session goes on in offline mode.
  await page.evaluate(() => {
    window.__fakeShell.online = false;
    window.__fakeShell.emit('connectivity://changed', false);
  });
  await page.clock.setSystemTime(Date.now() + 6 * 3_600_000);
  const before = refreshes.length;
  await goInApp(page, '/dashboard');
  await expect(page.getByTestId('workspace')).toBeVisible();
  expect(new URL(page.url()).pathname).toBe('/dashboard');
  await goInApp(page, '/sync');
  await expect(page.getByTestId('sync-banner')).toHaveAttribute('data-kind', 'offline');
  expect(refreshes.length).toBe(before);
});

test('desktop: the start page goes to the sign-in when signed out and to the dashboard once signed in', async ({ page, baseURL }) => {
  await desktopShell(page, baseURL);
  await page.goto('/');
  await page.waitForURL(/\/login/);
  await expect(page.getByTestId('hero-signup')).toHaveCount(0);
  await signInDesktop(page, baseURL);
  await page.goto('/');
  await page.waitForURL('**/dashboard');
  await expect(page.getByTestId('hero-signup')).toHaveCount(0);
});
