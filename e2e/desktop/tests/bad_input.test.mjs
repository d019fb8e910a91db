// Hostile input from page code and from frames inside the page, sent through the real bridge: none of
// it crashes the program, leaves the application folders or learns the bridge's secret.

import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { DesktopSession } from '../lib/driver.mjs';

describe('bad input through the desktop bridge', () => {
  let s;
  let appData;
  let secret;

  before(async () => {
    s = await DesktopSession.start();
    await s.waitFor('the page to load', () => document.readyState === 'complete');
    appData = join(s.home, 'data', 'to.wexly.desktop');
    mkdirSync(appData, { recursive: true });
    secret = join(s.home, 'secret.txt');
    writeFileSync(secret, 'secret');
    symlinkSync(secret, join(appData, 'link.txt'));
    symlinkSync(s.home, join(appData, 'up'));
  });

  after(async () => {
    if (s) await s.stop();
  });

  it('refuses a message nested 100,000 levels deep and keeps answering', async () => {
    const deep = '['.repeat(100000) + ']'.repeat(100000);
    const answer = await s.postRaw(`{"cmd":"event|emit","args":{"event":"x","payload":${deep}}}`);
    assert.equal(answer.ok, false);
    assert.equal(answer.error, 'invalid message: nested more than 256 levels deep');
    assert.deepEqual(await s.invoke('get_app_version'), { value: '0.4.1' });
  });

  it('keeps the message handler out of reach of page code and of frames of another origin', async () => {
    const reach = await s.runAsync(() => new Promise((resolve) => {
      const top = typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.desktop);
      const frame = document.createElement('iframe');
      frame.setAttribute('sandbox', 'allow-scripts');
      frame.srcdoc = `<script>
        let parentDocument = 'reachable';
        try { parent.document.dispatchEvent(new CustomEvent('desktop-bridge:call', { detail: '1:{}' })); }
        catch (e) { parentDocument = 'blocked'; }
        const handler = typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.desktop);
        parent.postMessage({ probe: 'frame', handler, parentDocument }, '*');
      </script>`;
      addEventListener('message', function on(e) {
        if (!e.data || e.data.probe !== 'frame') return;
        removeEventListener('message', on);
        frame.remove();
        resolve({ top, frame: { handler: e.data.handler, parentDocument: e.data.parentDocument } });
      });
      document.body.appendChild(frame);
    }));
    assert.deepEqual(reach.value, { top: 'undefined', frame: { handler: 'undefined', parentDocument: 'blocked' } });
  });

  it('never shows the bridge key to page code that patches the built-ins', async () => {
    const seen = await s.runAsync(async () => {
      const texts = [];
      const collect = (value) => {
        if (value && typeof value === 'object') for (const k of Object.keys(value)) { texts.push(k); collect(value[k]); }
        else if (typeof value === 'string') texts.push(value);
      };
      const saved = { stringify: JSON.stringify, dispatch: EventTarget.prototype.dispatchEvent };
      Object.defineProperty(Object.prototype, 'toJSON', {
        configurable: true,
        value: function () { collect(this); return this; },
      });
      JSON.stringify = function (v, ...rest) { collect(v); return saved.stringify(v, ...rest); };
      EventTarget.prototype.dispatchEvent = function (e) { collect(e.detail); return saved.dispatch.call(this, e); };
      document.addEventListener('desktop-bridge:call', (e) => collect(e.detail), true);
      try {
        await window.__DESKTOP_INTERNALS__.invoke('get_app_version', { probe: 'x' });
      } finally {
        delete Object.prototype.toJSON;
        JSON.stringify = saved.stringify;
        EventTarget.prototype.dispatchEvent = saved.dispatch;
      }
      return texts;
    });
    assert.ok(seen.value.length > 0, 'the patches saw the call');
    for (const text of seen.value) {
      assert.doesNotMatch(text, /"key"|^key$/);
      assert.doesNotMatch(text, /[0-9a-f]{32}/);
    }
  });

  it('refuses NUL bytes and links that lead outside the application folders', async () => {
    const nul = (p) => p + '\u0000/../../data/to.wexly.desktop/x';
    const cases = [
      ['fs|read_text_file', { path: nul(secret) }],
      ['fs|read_file', { path: nul(secret) }],
      ['fs|write_file', { path: nul(join(s.home, 'planted.txt')), data: 'eA==' }],
      ['fs|write', { path: nul(join(s.home, 'planted.txt')), data: 'eA==' }],
      ['fs|read_dir', { path: nul(s.home) }],
      ['fs|mkdir', { path: nul(join(s.home, 'made')) }],
      ['fs|exists', { path: nul(secret) }],
      ['fs|read_text_file', { path: join(appData, 'link.txt') }],
      ['fs|write_file', { path: join(appData, 'link.txt'), data: 'eA==' }],
      ['fs|read_text_file', { path: join(appData, 'up', 'secret.txt') }],
      ['fs|read_dir', { path: join(appData, 'up') }],
    ];
    for (const [cmd, args] of cases) {
      const answer = await s.invoke(cmd, args);
      assert.match(answer.error ?? '', /^forbidden path: /, `${cmd} ${JSON.stringify(args)}`);
    }
    assert.equal(readFileSync(secret, 'utf8'), 'secret');
    assert.equal(existsSync(join(s.home, 'planted.txt')), false);
    assert.equal(existsSync(join(s.home, 'made')), false);
  });

  it('refuses SQL that reaches other files or loads code', async () => {
    const db = 'sqlite:bad-input.db';
    assert.deepEqual(await s.invoke('sql|load', { db }), { value: db });
    for (const query of [
      `ATTACH DATABASE '${join(s.home, 'attached.db')}' AS other`,
      `VACUUM INTO '${join(s.home, 'copy.db')}'`,
      `SELECT load_extension('${join(s.home, 'evil.so')}')`,
    ]) {
      const answer = await s.invoke('sql|execute', { db, query, values: [] });
      assert.ok(answer.error, query);
    }
    assert.equal(existsSync(join(s.home, 'attached.db')), false);
    assert.equal(existsSync(join(s.home, 'copy.db')), false);
  });
});
