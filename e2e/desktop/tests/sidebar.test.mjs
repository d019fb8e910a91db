// The sidebar's account menu in the real window, once signed in: it offers no Mac app download (this is
// the desktop program) and no browser account switcher, and "My account" hands the identity platform's
// account page to the system's web-address handler, a stand-in browser that only records what it got.
// The application launcher lists what the identity API answers for the window's token.

import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { BUILT_ORIGIN, until } from '../lib/session-peers.mjs';
import { artifacts, SignedInSession } from '../lib/signed-in-session.mjs';

describe('sidebar account menu in the desktop window', () => {
  const session = new SignedInSession('sidebar');
  let s;
  let browser;

  before(async () => {
    ({ s, browser } = await session.start());
  });

  after(() => session.stop());

  it('has no Mac app entry, and My account opens the identity account page outside the window', async (t) => {
    if (session.skip) return t.skip(session.skip);
    await session.signIn('/dashboard', () => location.pathname === '/dashboard' &&
      document.querySelector('[data-testid=account-button]') !== null);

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
