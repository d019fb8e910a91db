import { callbackLink, desktopShell } from '../lib/desktop-shell.mjs';
import { expect, seededUsers, signInBrowser, test } from './fixtures.mjs';

// Where a signed-in session goes: an account without access to the application, and a desktop window that is
// reloaded after signing in through a callback link.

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

  // Two hours of sleep: no timer ran, the access token ran out. Only the page's clock can jump, so the page comes
  // back to the service's time when the identity platform answers; otherwise every token the service issues
  // would look expired to the page.
  let awake = false;
  await page.route('**/oauth/token', async (route) => {
    if (!awake && /grant_type=refresh_token/.test(route.request().postData() ?? '')) {
      awake = true;
      await page.clock.setSystemTime(Date.now());
    }
    await route.fallback();
  });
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
