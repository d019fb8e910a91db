// The sidebar's account menu in the real window, once signed in: it offers no Mac app download (this is
// the desktop program) and no browser account switcher, and "My account" hands the identity platform's
// account page to the system's web-address handler, a stand-in browser that only records what it got.
// The application launcher lists what the identity API answers for the window's token.
//
// The program talks to the service at its built-in address, 127.0.0.1:4290, so the testbed has to
// listen there; the test is skipped when that port is taken.

import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { DesktopSession } from '../lib/driver.mjs';
import {
  BUILT_ORIGIN, desktopEnv, portFree, registerStandInBrowser, repo, secretServiceRunning, startKeyring, startTestbed,
  stopChild, until,
} from '../lib/session-peers.mjs';

const artifacts = process.env.WEXLY_ARTIFACTS || join(process.cwd(), 'artifacts');

describe('sidebar account menu in the desktop window', () => {
  let s;
  let testbed;
  let keyring;
  let browser;
  let skip = null;
  const password = randomBytes(12).toString('base64url');

  before(async () => {
    if (!(await portFree(4290))) {
      skip = 'port 4290 (the built-in service address) is taken';
      return;
    }
    if (secretServiceRunning()) {
      skip = 'a Secret Service already runs on this session bus';
      return;
    }
    s = await DesktopSession.start();
    await s.waitFor('the page to load', () => document.readyState === 'complete');
    if (!(await s.run(() => document.querySelector('app-root') !== null))) {
      skip = 'this build packed no front end';
      return;
    }
    keyring = await startKeyring(s.home);
    testbed = await startTestbed(password);
    execFileSync(join(repo, 'scripts/install-desktop-entry'), [process.env.WEXLY_APP], { env: desktopEnv(s.home) });
    browser = registerStandInBrowser(s.home, { email: 'ada@wexly.test', password });
    mkdirSync(artifacts, { recursive: true });
  });

  after(async () => {
    if (s) await s.stop();
    await stopChild(testbed);
    await stopChild(keyring);
  });

  it('has no Mac app entry, and My account opens the identity account page outside the window', async (t) => {
    if (skip) return t.skip(skip);
    await s.run(() => {
      localStorage.setItem('wexly:locale', 'en');
      location.href = '/dashboard';
    });
    await s.waitFor('the login page', () => location.pathname === '/login' &&
      document.querySelector('[data-testid=login-button]:not([disabled])') !== null, 30000);
    await s.run(() => document.querySelector('[data-testid=login-button]').click());
    await s.waitFor('the signed-in sidebar', () => location.pathname === '/dashboard' &&
      document.querySelector('[data-testid=account-button]') !== null, 60000);

    await s.run(() => document.querySelector('[data-testid=account-button]').click());
    await s.waitFor('the account menu', () => document.querySelector('[data-testid=account-menu]') !== null);
    await s.screenshot(join(artifacts, 'sidebar-account-menu.png'));
    const menu = await s.run(() => ({
      macApp: document.querySelector('[data-testid=menu-mac-app]') !== null,
      switcher: document.querySelector('auth-session-switcher') !== null,
    }));
    assert.deepEqual(menu, { macApp: false, switcher: false });

    const before = browser.steps().trim().split('\n').length;
    await s.run(() => document.querySelector('[data-testid=account-link]').click());
    // The stand-in browser logs the address it was handed before it tries anything with it.
    await until('the account page handed to the browser', 20000, () => browser.steps().trim().split('\n').length > before);
    const opened = browser.steps().trim().split('\n').slice(before).map((l) => JSON.parse(l))[0];
    assert.deepEqual(opened, { opened: `${BUILT_ORIGIN}/account` });

    // The launcher asks the identity API with the window's token (the page's own origin has no back end):
    // the home first, then the console this administrator may open, never the program itself.
    await s.run(() => document.querySelector('[data-testid=open-app-launcher]').click());
    await s.waitFor('the launcher list', () => document.querySelectorAll('[data-testid=sidebar-launcher] [data-app-id]').length > 1);
    const apps = await s.run(() => [...document.querySelectorAll('[data-testid=sidebar-launcher] [data-app-id]')].map((a) => a.dataset.appId));
    assert.deepEqual(apps, ['hub', 'console']);
  });
});
