// Sign-in on a session that is not prepared for it, each case on a session bus of its own: a keyring
// without any collection and no prompter to create one, no Secret Service at all (then one started
// while the program runs), and no program that opens web addresses. The login card names what is
// missing in plain words, never the D-Bus text, and the sign-in completes once the piece is there.
//
// The program talks to the service at its built-in address, 127.0.0.1:4290, so the testbed has to
// listen there; the test is skipped when that port is taken.

import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, afterEach, before, describe, it } from 'node:test';

import { DesktopSession } from '../lib/driver.mjs';
import {
  BUILT_ORIGIN, desktopEnv, hideInstalledBrowsers, portFree, privateBus, registerStandInBrowser, repo, startKeyring,
  startTestbed, stopChild, until,
} from '../lib/session-peers.mjs';

const artifacts = process.env.WEXLY_ARTIFACTS || join(process.cwd(), 'artifacts');
const ADA = 'ada@wexly.test';
const ADA_SUBJECT = 'a0000000-0000-4000-8000-000000000001';
const SERVICE = `wexly.native.v2/production/${encodeURIComponent(BUILT_ORIGIN)}/wexly-native`;
// What the card must never show: the shell's and the Secret Service's own texts.
const RAW = /keychain|org\.freedesktop|D-Bus|does not exist|Secret Service/;

describe('sign-in on a session without a keyring or a browser', () => {
  let testbed;
  let scratch;
  let skip = null;
  const password = randomBytes(12).toString('base64url');
  // Per case: the bus, the keyring and the program.
  let bus;
  let keyring;
  let s;

  before(async () => {
    if (!(await portFree(4290))) {
      skip = 'port 4290 (the built-in service address) is taken';
      return;
    }
    // Nothing in these sessions names a desktop environment.
    for (const name of ['XDG_CURRENT_DESKTOP', 'XDG_SESSION_DESKTOP', 'DESKTOP_SESSION']) delete process.env[name];
    scratch = mkdtempSync(join(tmpdir(), 'wexly-session-'));
    testbed = await startTestbed(password);
    mkdirSync(artifacts, { recursive: true });
  });

  after(async () => {
    await stopChild(testbed);
    if (scratch) rmSync(scratch, { recursive: true, force: true });
  });

  afterEach(async () => {
    if (s) await s.stop();
    await stopChild(keyring);
    await stopChild(bus);
    s = keyring = bus = undefined;
    delete process.env.BROWSER;
  });

  // A program on a new session bus, at its login page in English; `keyringState` is 'unlocked',
  // 'empty' (no collection) or 'none'.
  async function openLogin(name, keyringState) {
    bus = await privateBus(join(scratch, name));
    s = await DesktopSession.start();
    if (keyringState !== 'none') keyring = await startKeyring(s.home, { unlocked: keyringState === 'unlocked' });
    await s.waitFor('the page to load', () => document.readyState === 'complete');
    if (!(await s.run(() => document.querySelector('app-root') !== null))) return false;
    await s.run(() => {
      localStorage.setItem('wexly:locale', 'en');
      location.href = '/dashboard';
    });
    await s.waitFor('the login page', () => location.pathname === '/login' &&
      document.querySelector('[data-testid=login-button]:not([disabled])') !== null, 30000);
    return true;
  }

  // Presses "Se connecter" and waits for what the card shows next.
  async function signIn() {
    await s.run(() => document.querySelector('[data-testid=login-button]').click());
    const shown = await s.waitFor('the card to answer', () => {
      const error = document.querySelector('[data-testid=login-error]');
      if (error) return { error: error.textContent.trim() };
      const missing = document.querySelector('[data-testid=browser-missing]');
      if (missing) return { browserMissing: missing.textContent.trim(), url: document.querySelector('[data-testid=authorization-url]').value };
      if (location.pathname === '/dashboard' && !document.querySelector('app-login-page, app-sso-callback')) {
        return { signedIn: true };
      }
      return null;
    }, 60000).catch(async (e) => {
      await shot('sign-in-session-failed');
      throw new Error(`${e.message} (at ${await s.run(() => location.href)})\n--- program ---\n${s.log().slice(-4000)}`);
    });
    return shown;
  }

  // Ada's token envelope as the program stored it, or null.
  async function storedSession() {
    const answer = await s.invoke('secure_storage_get', { service: SERVICE, account: ADA_SUBJECT });
    return answer.value ? JSON.parse(answer.value) : null;
  }

  async function shot(name) {
    await s.screenshot(join(artifacts, `${name}.png`));
  }

  it('with a keyring that has no collection and no prompter, says the keyring could not be set up', async (t) => {
    if (skip) return t.skip(skip);
    if (!(await openLogin('empty-keyring', 'empty'))) return t.skip('this build packed no front end');
    const shown = await signIn();
    await shot('login-keyring-not-created');
    assert.ok(shown.error, JSON.stringify(shown));
    assert.match(shown.error, /no default keyring yet/);
    assert.doesNotMatch(shown.error, RAW);
  });

  it('with no Secret Service, names the keyring to install, and signs in once one starts', async (t) => {
    if (skip) return t.skip(skip);
    if (!(await openLogin('no-keyring', 'none'))) return t.skip('this build packed no front end');
    const first = await signIn();
    await shot('login-no-keyring');
    assert.ok(first.error, JSON.stringify(first));
    assert.match(first.error, /gnome-keyring/);
    assert.doesNotMatch(first.error, RAW);

    // The keyring starts while the program runs; the next attempt uses it.
    keyring = await startKeyring(s.home);
    const browser = registerStandInBrowser(s.home, { email: ADA, password });
    execFileSync(join(repo, 'scripts/install-desktop-entry'), [process.env.WEXLY_APP], { env: desktopEnv(s.home) });
    const second = await signIn();
    assert.deepEqual(second, { signedIn: true }, `${JSON.stringify(second)}\n--- stand-in browser ---\n${browser.steps()}`);
    assert.ok(await storedSession(), 'the tokens are in the keyring');
  });

  it('with no program for web addresses, shows the address to copy and completes when it is opened by hand', async (t) => {
    if (skip) return t.skip(skip);
    process.env.BROWSER = 'wexly-test-no-such-browser';
    if (!(await openLogin('no-browser', 'unlocked'))) return t.skip('this build packed no front end');
    hideInstalledBrowsers(s.home);
    execFileSync(join(repo, 'scripts/install-desktop-entry'), [process.env.WEXLY_APP], { env: desktopEnv(s.home) });
    const shown = await signIn();
    assert.ok(shown.browserMissing, JSON.stringify(shown));
    assert.ok(shown.url.startsWith(`${BUILT_ORIGIN}/oauth/authorize?response_type=code&client_id=wexly-native&`), shown.url);
    assert.doesNotMatch(shown.browserMissing, RAW);

    // A real click: the clipboard takes text only from a user's gesture. The driver refuses it while
    // the card is still being laid out, so it is tried until the window takes it.
    const click = async () => {
      const copy = await s.request('POST', s.session('/element'), { using: 'css selector', value: '[data-testid=copy-authorization-url]' });
      await s.request('POST', s.session('/actions'), { actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
        { type: 'pointerMove', origin: { 'element-6066-11e4-a52e-4f735466cecf': Object.values(copy)[0] }, x: 0, y: 0 },
        { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 },
      ] }] });
      return true;
    };
    await until('the copy button to take a click', 20000, () => click().catch(() => false));
    await s.waitFor('the copy to be confirmed', () =>
      document.querySelector('[data-testid=copy-authorization-url]').textContent.trim() === 'Copied');
    await shot('login-no-browser');

    // Any browser the user opens the address in signs in; its callback finds the kept authorization.
    const browser = registerStandInBrowser(s.home, { email: ADA, password });
    const run = spawnSync(process.execPath, [join(repo, 'e2e/desktop/lib/stand-in-browser.mjs'), browser.settings, shown.url], {
      env: desktopEnv(s.home), encoding: 'utf8', timeout: 60000,
    });
    assert.equal(run.status, 0, browser.steps());
    await s.waitFor('the signed-in dashboard', () => location.pathname === '/dashboard' &&
      !document.querySelector('app-login-page, app-sso-callback'), 60000);
    assert.ok(await storedSession(), 'the tokens are in the keyring');
  });
});
