// The real window: the page bridge, commands and their refusals, events, the embedded files and
// the window itself, in the program built for tests (WEXLY_APP) under Xvfb.

import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { DesktopSession } from '../lib/driver.mjs';

const artifacts = process.env.WEXLY_ARTIFACTS || join(process.cwd(), 'artifacts');

describe('desktop window', () => {
  let s;
  let packed = false; // whether this build packed the front end (else every path gets the error page)

  before(async () => {
    s = await DesktopSession.start();
    await s.waitFor('the page to load with the bridge', () =>
      document.readyState === 'complete' && typeof window.__DESKTOP_INTERNALS__ === 'object');
    packed = await s.run(() => document.querySelector('app-root') !== null);
  });

  after(async () => {
    if (s) await s.stop();
  });

  it('puts a frozen bridge for window "main" into the application page', async () => {
    const bridge = await s.run(() => {
      const d = Object.getOwnPropertyDescriptor(window, '__DESKTOP_INTERNALS__');
      const b = window.__DESKTOP_INTERNALS__;
      let replaced = true;
      try {
        window.__DESKTOP_INTERNALS__ = {};
      } catch {
        // strict-mode code gets a TypeError
      }
      replaced = window.__DESKTOP_INTERNALS__ !== b;
      return {
        url: location.href,
        writable: d.writable,
        configurable: d.configurable,
        frozen: Object.isFrozen(b),
        invoke: typeof b.invoke,
        listen: typeof b.listen,
        label: b.metadata.currentWindow.label,
        replaced,
        // The page's own first script marks the root when it saw the bridge.
        marked: document.documentElement.classList.contains('is-desktop'),
      };
    });
    assert.deepEqual(bridge, {
      url: 'desktop://localhost/',
      writable: false,
      configurable: false,
      frozen: true,
      invoke: 'function',
      listen: 'function',
      label: 'main',
      replaced: false,
      marked: packed,
    });
  });

  it('answers shell commands and refuses unknown ones', async () => {
    assert.deepEqual(await s.invoke('get_app_version'), { value: '0.4.1' });
    assert.deepEqual(await s.invoke('nope'), { error: 'Command nope not found' });
  });

  it('checks service commands against the capability', async () => {
    assert.deepEqual(await s.invoke('window|is_fullscreen'), { value: false });
    assert.deepEqual(await s.invoke('window|set_size', { value: { width: 10, height: 10 } }), {
      error: 'window|set_size not allowed by the capability',
    });
    assert.deepEqual(await s.invoke('dialog|confirm', { message: 'x' }), {
      error: 'dialog|confirm not allowed by the capability',
    });
  });

  it('refuses messages that do not come from the bridge', async () => {
    // The page has no handle on the message handler itself, only on the bridge's channel.
    assert.equal(await s.run(() => typeof window.webkit?.messageHandlers?.desktop), 'undefined');
    assert.deepEqual(await s.postRaw('{not json'), { ok: false, error: 'invalid message: not JSON' });
    assert.deepEqual(await s.postRaw(JSON.stringify({ args: {} })), {
      ok: false,
      error: 'invalid message: expected an object with a text `cmd`',
    });
    assert.deepEqual(await s.runAsync(() => window.__DESKTOP_INTERNALS__.invoke()), {
      error: 'invalid message: expected an object with a text `cmd`',
    });
    assert.match((await s.invoke('event|emit', { event: 'x', payload: 'a'.repeat(70 * 1024 * 1024) })).error,
      /^invalid message: \d+ bytes is more than the 67108864 a message may carry$/);
  });

  it('delivers events emitted natively to page listeners until they unlisten', async () => {
    const got = await s.runAsync(async () => {
      const seen = [];
      const unlisten = await window.__DESKTOP_INTERNALS__.listen('e2e://ping', (e) => seen.push(e.payload));
      await window.__DESKTOP_INTERNALS__.invoke('event|emit', { event: 'e2e://ping', payload: { n: 1 } });
      await new Promise((r) => setTimeout(r, 0));
      const deadline = Date.now() + 5000;
      while (seen.length === 0 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 20));
      await unlisten();
      await window.__DESKTOP_INTERNALS__.invoke('event|emit', { event: 'e2e://ping', payload: { n: 2 } });
      await new Promise((r) => setTimeout(r, 200));
      return seen;
    });
    assert.deepEqual(got.value, [{ n: 1 }]);

    // A window resize is a native event of its own.
    await s.run(() => {
      window.__resized = [];
      window.__DESKTOP_INTERNALS__.listen('window://resized', (e) => window.__resized.push(e.payload));
    });
    await s.waitFor('the resize listener', () => true);
    await s.setWindowRect({ width: 1000, height: 700 });
    const resized = await s.waitFor('a window://resized event', () =>
      window.__resized.find((p) => p.width === 1000 && p.height === 700));
    assert.equal(resized.label, 'main');
    await s.setWindowRect({ width: 1200, height: 800 });
    await s.waitFor('the window back at 1200 × 800', () =>
      window.__resized.find((p) => p.width === 1200 && p.height === 800));
  });

  it('is a secure context with Web Crypto', async () => {
    const ctx = await s.runAsync(async () => ({
      secure: window.isSecureContext,
      subtle: typeof crypto.subtle?.digest,
      digest: Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', new Uint8Array([1])))).slice(0, 2),
      origin: location.origin,
    }));
    assert.deepEqual(ctx.value, { secure: true, subtle: 'function', digest: [0x4b, 0xf5], origin: 'desktop://localhost' });
  });

  it('serves the packed files with their content types, and the entry page for routes', async (t) => {
    if (!packed) return t.skip('this build packed no front end');
    const got = await s.runAsync(async () => {
      const get = async (path) => {
        const r = await fetch(path);
        const body = await r.text();
        return { status: r.status, type: r.headers.get('content-type'), app: body.includes('<app-root') };
      };
      const scripts = [...document.querySelectorAll('script[src]')].map((e) => new URL(e.src).pathname);
      return { entry: await get('/index.html'), route: await get('/dashboard'), script: await get(scripts[0] || '/') };
    });
    assert.deepEqual(got.value.entry, { status: 200, type: 'text/html; charset=utf-8', app: true });
    assert.deepEqual(got.value.route, { status: 200, type: 'text/html; charset=utf-8', app: true });
    assert.deepEqual(got.value.script, { status: 200, type: 'text/javascript; charset=utf-8', app: false });
  });

  it('is the 1200 × 800 window titled "Wexly"', async () => {
    assert.deepEqual(await s.invoke('window|title'), { value: 'Wexly' });
    assert.deepEqual(await s.invoke('window|inner_size'), { value: { width: 1200, height: 800 } });
    assert.deepEqual(await s.invoke('window|is_visible'), { value: true });
    const rect = await s.windowRect();
    assert.deepEqual([rect.width, rect.height], [1200, 800]);
    // It cannot be made smaller than 700 × 500.
    await s.setWindowRect({ width: 300, height: 200 });
    const small = await s.windowRect();
    assert.deepEqual([small.width, small.height], [700, 500]);
    await s.setWindowRect({ width: 1200, height: 800 });
    if (packed) await s.waitFor('the first screen', () => document.querySelector('app-root')?.children.length > 0);
    mkdirSync(artifacts, { recursive: true });
    await s.screenshot(join(artifacts, 'window.png'));
  });
});
