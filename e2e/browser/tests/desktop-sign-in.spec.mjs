import { DESKTOP_ANSWERS, expect, seededUsers, test } from './fixtures.mjs';

// The desktop build talks to the service and identity platform at its built-in address; these tests map that
// address (also where it appears in form fields, such as the redirect address) to the testbed the suite started.
const BUILT_ORIGIN = 'http://127.0.0.1:4290';
const SERVICE = `wexly.native.v2/production/${encodeURIComponent(BUILT_ORIGIN)}/wexly-native`;

/**
 * A stand-in shell with a keychain that keeps what the page stores (across reloads of the tab, like the system
 * keychain across restarts), readable as window.__fakeShell.keychain.
 */
async function statefulDesktop(page, testbed) {
  await page.addInitScript((answers) => {
    const listeners = new Map();
    const keychain = JSON.parse(sessionStorage.getItem('__fakeKeychain') ?? '{}');
    const save = () => sessionStorage.setItem('__fakeKeychain', JSON.stringify(keychain));
    const shell = {
      calls: [],
      keychain,
      emit(event, payload) {
        for (const h of [...(listeners.get(event) ?? [])]) h({ event, payload });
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
      open_url_external: () => null,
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
  }, DESKTOP_ANSWERS);
  await page.route(`${BUILT_ORIGIN}/**`, async (route) => {
    const url = route.request().url().replace(BUILT_ORIGIN, testbed);
    const body = route.request().postData();
    const postData = body?.replaceAll(encodeURIComponent(BUILT_ORIGIN), encodeURIComponent(testbed));
    try {
      const response = await route.fetch(postData === undefined ? { url } : { url, postData });
      await route.fulfill({ response });
    } catch (e) {
      // The page moved on (the sign-in navigates) while this answer was on its way; nobody waits for it.
      if (!/disposed|closed|detached/i.test(String(e))) throw e;
    }
  });
}

/** What the user does in the system browser: sign in at the authorization address, get the app callback. */
async function signInInSystemBrowser(authorizationUrl, testbed, user) {
  const authorize = new URL(authorizationUrl.replace(BUILT_ORIGIN, testbed));
  const form = new URLSearchParams(authorize.searchParams);
  form.set('redirect_uri', form.get('redirect_uri').replace(BUILT_ORIGIN, testbed));
  form.set('email', user.email);
  form.set('password', user.password);
  const login = await fetch(`${testbed}/oauth/login`, { method: 'POST', body: form, redirect: 'manual' });
  const nativeCallback = new URL(login.headers.get('location'), testbed);
  const back = new URL(nativeCallback.pathname + nativeCallback.search, testbed);
  const page = await (await fetch(back)).text();
  if (!/wexly-callback/.test(page)) throw new Error(`no callback in ${login.status} ${nativeCallback} ${page.slice(0, 300)}`);
  return /name="wexly-callback" content="([^"]+)"/.exec(page)[1].replace(/&amp;/g, '&');
}

test.describe('desktop sign-in through the system browser', () => {
  test('the login button opens the browser; the callback deep link signs in and the tokens stay in the keychain', async ({ page, baseURL }) => {
    await statefulDesktop(page, baseURL);
    await page.goto('/dashboard');
    await page.waitForURL(/\/login\?redirect=%2Fdashboard/);
    await expect(page.getByRole('heading', { name: 'Bon retour' })).toBeVisible();
    await page.screenshot({ path: '../artifacts/browser/desktop-login.png' });
    await page.getByTestId('login-button').click();
    await expect(page.getByRole('button', { name: 'Ouverture…' })).toBeDisabled();
    const opened = await page.evaluate(() => window.__fakeShell.calls.filter((c) => c.cmd === 'open_url_external'));
    expect(opened).toHaveLength(1);
    const authorizationUrl = opened[0].args.url;
    expect(authorizationUrl).toMatch(/^http:\/\/127\.0\.0\.1:4290\/oauth\/authorize\?response_type=code&client_id=wexly-native&/);

    const callback = await signInInSystemBrowser(authorizationUrl, baseURL, seededUsers()[0]);
    expect(callback).toMatch(/^to\.wexly\.desktop\.oauth:\/\/callback\?code=/);
    await page.evaluate((url) => window.__fakeShell.emit('wexly://deep-link', { url }), callback);
    await page.waitForURL('**/dashboard');
    await expect(page.getByTestId('workspace')).toBeVisible();

    const stored = await page.evaluate(() => ({ keychain: window.__fakeShell.keychain, local: { ...localStorage } }));
    const envelope = JSON.parse(stored.keychain[`${SERVICE}|a0000000-0000-4000-8000-000000000001`]);
    expect(envelope).toMatchObject({ version: 2, clientId: 'wexly-native', issuer: BUILT_ORIGIN });
    expect(stored.local['wexly.native.v2.active-subject']).toBe(envelope.subject);
    expect(JSON.stringify(stored.local)).not.toContain(envelope.refreshToken);
    expect(JSON.stringify(stored.local)).not.toContain(envelope.accessToken);
    expect(stored.keychain[`${SERVICE}|__pending_pkce__`]).toBeUndefined();

    // A restart restores the session from the keychain.
    await page.reload();
    await expect(page.getByTestId('workspace')).toBeVisible();
    expect(page.url()).toMatch(/\/dashboard$/);
  });
});
