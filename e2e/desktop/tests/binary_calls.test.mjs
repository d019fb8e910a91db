// The binary calls of the real window: the local database's transaction and select reach the shell as bytes
// through the page's bridge, on both of its roads (the web process extension beside the program, and, for a
// program without it, a post to the app's own scheme), and the call path on the scheme answers nothing to a
// post without the window's page key.

import assert from 'node:assert/strict';
import { copyFileSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { DesktopSession } from '../lib/driver.mjs';

const EXTENSION = 'desktop-page-calls.so';

/** Whether a web process of the session has the extension loaded. */
function extensionLoaded(s) {
  return s.programPids().some((pid) => {
    try {
      return readFileSync(`/proc/${pid}/maps`, 'utf8').includes(EXTENSION);
    } catch {
      return false;
    }
  });
}

// The program as built (the extension beside it), and the same program alone in a folder of its own.
const alone = mkdtempSync(join(tmpdir(), 'wexly-program-alone-'));
const roads = [
  { name: 'through the web process extension', app: () => process.env.WEXLY_APP, extension: true },
  {
    name: 'through the scheme, for a program without the extension',
    app: () => {
      const copy = join(alone, 'wexly-desktop');
      copyFileSync(process.env.WEXLY_APP, copy);
      return copy;
    },
    extension: false,
  },
];

after(() => rmSync(alone, { recursive: true, force: true }));

for (const road of roads) {
  describe(`binary calls in the desktop window, ${road.name}`, () => {
    let s;

    before(async () => {
      s = await DesktopSession.start({ app: road.app() });
      await s.waitFor('the page to load', () => document.readyState === 'complete' && !!window.__DESKTOP_INTERNALS__);
    });

    after(async () => {
      if (s) await s.stop();
    });

    it('takes the road it should, and the page cannot reach the extension', async () => {
      assert.equal(extensionLoaded(s), road.extension);
      assert.equal(await s.run(() => typeof window.__desktopBinaryCall), 'undefined');
    });

    it('refuses a post to the call path without the page key, or with another', async () => {
      const answers = await s.runAsync(async () => {
        const post = async (headers) => {
          const bytes = new Uint8Array(await (await fetch('/__desktop/call', { method: 'POST', headers, body: new Uint8Array(8) })).arrayBuffer());
          return [bytes[0], new TextDecoder().decode(bytes.subarray(1))];
        };
        return [
          await post({ 'X-Desktop-Command': 'sql|select' }),
          await post({ 'X-Desktop-Command': 'sql|select', 'X-Desktop-Key': 'not-the-key' }),
        ];
      });
      assert.deepEqual(answers.value, [
        [1, 'forbidden origin'],
        [1, 'forbidden origin'],
      ]);
    });

    it('answers a select through the bridge, and a failed statement rolls its transaction back', async () => {
      const answer = await s.runAsync(async () => {
        const b = window.__DESKTOP_INTERNALS__;
        const db = 'sqlite:binary-calls.db';
        await b.invoke('sql|load', { db });
        await b.invoke('sql|execute', { db, query: 'CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY, v TEXT)', values: [] });
        const enc = new TextEncoder();
        const parts = [];
        const u32 = (v) => parts.push(new Uint8Array(new Uint32Array([v]).buffer));
        const text = (t) => (u32(enc.encode(t).length), parts.push(enc.encode(t)));
        const int = (v) => (parts.push(new Uint8Array([1])), parts.push(new Uint8Array(new BigInt64Array([BigInt(v)]).buffer)));
        const body = () => {
          const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
          let at = 0;
          for (const p of parts.splice(0)) (out.set(p, at), (at += p.length));
          return out.buffer;
        };
        // Two inserts of id 1: the second fails, and the first goes with it.
        text(db), u32(1), text('INSERT INTO t (id, v) VALUES (?, ?)'), u32(2);
        for (const v of ['kept?', 'again']) u32(0), u32(2), int(1), (parts.push(new Uint8Array([3])), text(v));
        const refused = await b.request('execute_sql_transaction', body()).then(() => 'committed', (e) => e.message);
        text(db), text("SELECT count(*) AS n, '𝄞é' AS s FROM t"), u32(0);
        const rows = new Uint8Array(await b.request('sql|select', body()));
        return { refused, rows: Array.from(rows) };
      });
      assert.equal(answer.value.refused, 'UNIQUE constraint failed: t.id');
      // One row set of the columns "n" and "s", one row: the integer 0 and the text of the set's texts
      // (6 bytes, 3 UTF-16 units).
      assert.deepEqual(answer.value.rows, [
        ...[1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 110, 1, 0, 0, 0, 115, 1, 0, 0, 0, 6, 0, 0, 0],
        ...[0xf0, 0x9d, 0x84, 0x9e, 0xc3, 0xa9],
        ...[1, 0, 0, 0, 0, 0, 0, 0, 0, 3, 3, 0, 0, 0],
      ]);
    });

    it("takes a transaction's texts beside its body, as UTF-8 of the page's strings", async () => {
      const answer = await s.runAsync(async () => {
        const b = window.__DESKTOP_INTERNALS__;
        const db = 'sqlite:binary-texts.db';
        await b.invoke('sql|load', { db });
        await b.invoke('sql|execute', { db, query: 'CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY, v TEXT)', values: [] });
        const values = ['plain', '', 'é ✓ 𝄞', 'x'.repeat(300) + 'é'];
        const enc = new TextEncoder();
        const parts = [];
        const u32 = (v) => parts.push(new Uint8Array(new Uint32Array([v]).buffer));
        const text = (t) => (u32(enc.encode(t).length), parts.push(enc.encode(t)));
        // Each value of kind 6 is as many UTF-16 units of the call's text.
        text(db), u32(1), text('INSERT INTO t (id, v) VALUES (?, ?)'), u32(values.length);
        values.forEach((v, i) => {
          u32(0), u32(2);
          parts.push(new Uint8Array([1]), new Uint8Array(new BigInt64Array([BigInt(i)]).buffer));
          parts.push(new Uint8Array([6])), u32(v.length);
        });
        const body = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
        let at = 0;
        for (const p of parts) (body.set(p, at), (at += p.length));
        const committed = await b.request('execute_sql_transaction', body.buffer, values.join('')).then(() => 'committed', (e) => e.message);
        const rows = await b.invoke('sql|select', { db, query: 'SELECT v FROM t ORDER BY id', values: [] });
        return { committed, stored: rows.map((r) => r.v), values };
      });
      assert.equal(answer.value.committed, 'committed');
      assert.deepEqual(answer.value.stored, answer.value.values);
    });
  });
}
