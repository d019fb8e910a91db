// The front end's frame inside the real window: desktop markers, shell events reaching the page's services, and
// the page's commands reaching the shell.

import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { DesktopSession } from '../lib/driver.mjs';

const artifacts = process.env.WEXLY_ARTIFACTS || join(process.cwd(), 'artifacts');

// Sends an event the way the shell broadcasts it, so that it reaches every listener of the page.
const emit = (s, event, payload = null) =>
  s.runAsync((e, p) => window.__DESKTOP_INTERNALS__.invoke('event|emit', { event: e, payload: p }), event, payload);

describe('front-end frame in the desktop window', () => {
  let s;
  let packed = false;

  before(async () => {
    s = await DesktopSession.start();
    await s.waitFor('the page to load', () => document.readyState === 'complete');
    packed = await s.run(() => document.querySelector('app-root') !== null);
    if (!packed) return;
    await s.run(() => {
      localStorage.setItem('wexly:locale', 'en');
      location.href = '/docs';
    });
    await s.waitFor('the docs page', () => document.querySelector('app-root h1')?.textContent === 'Documentation');
    mkdirSync(artifacts, { recursive: true });
  });

  after(async () => {
    if (s) await s.stop();
  });

  it('marks the root as the desktop and not as a Mac', async (t) => {
    if (!packed) return t.skip('this build packed no front end');
    const root = await s.run(() => ({
      desktop: document.documentElement.classList.contains('is-desktop'),
      platform: document.documentElement.getAttribute('data-platform'),
      lang: document.documentElement.lang,
    }));
    assert.deepEqual(root, { desktop: true, platform: null, lang: 'en' });
    await s.screenshot(join(artifacts, 'frame-docs-light.png'));
  });

  it('shows the drop overlay while files hover and reports skipped files', async (t) => {
    if (!packed) return t.skip('this build packed no front end');
    await emit(s, 'files://drag-over');
    // No screenshot here: the overlay's backdrop blur stalls WebKit's snapshot without the DMA-BUF renderer.
    await s.waitFor('the drop overlay', () => document.querySelector('[data-testid=drop-overlay]') !== null);
    await emit(s, 'files://dropped', {
      files: [{ path: '/tmp/p.png', name: 'p.png', content: null, size: 3, format: 'binary' }],
    });
    await s.waitFor('the skipped-file toast', () =>
      document.querySelector('[data-testid=drop-overlay]') === null &&
      [...document.querySelectorAll('[data-testid=toast]')].some((t) => t.textContent.includes('1 file skipped (unsupported format).')));
  });

  it('a "menu://help" event reaches the menu events and opens the documentation', async (t) => {
    if (!packed) return t.skip('this build packed no front end');
    await s.run(() => history.pushState({}, '', '/changelog'));
    await emit(s, 'menu://help');
    await s.waitFor('the docs route', () => location.pathname === '/docs');
  });

  it('the update prompt installs through the shell and shows its answer', async (t) => {
    if (!packed) return t.skip('this build packed no front end');
    await s.run(() => {
      localStorage.setItem('wexly:theme', 'dark');
      document.documentElement.classList.add('dark');
    });
    await emit(s, 'updater://available', { version: '9.9.9', notes: null, pub_date: null });
    await s.waitFor('the update prompt', () =>
      document.querySelector('[role=alertdialog]')?.textContent.includes('Wexly v9.9.9 is ready to install.'));
    await s.screenshot(join(artifacts, 'frame-update-prompt-dark.png'));
    await s.run(() => document.querySelector('[data-testid=confirm-ok]').click());
    // The shell finds no update to install here, and the page says so.
    await s.waitFor('the failure toast', () =>
      [...document.querySelectorAll('[data-testid=toast]')].some((t) => t.textContent.includes('Update check failed')), 30000);
  });
});
