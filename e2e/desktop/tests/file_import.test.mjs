// Files opened with the program while it runs: a second launch hands them over, and the page's
// listener gets them in one "files://dropped" event with every content intact, also for a large
// import of text with quotes, backslashes, control characters and characters beyond ASCII.

import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { DesktopSession } from '../lib/driver.mjs';

const sha256 = (text) => createHash('sha256').update(text, 'utf8').digest('hex');

describe('files opened by a second launch', () => {
  let s;

  before(async () => {
    s = await DesktopSession.start();
    await s.waitFor('the page to load', () => document.readyState === 'complete');
    // The page keeps what each event carried, with the SHA-256 of each content as the page sees it.
    await s.runAsync(async () => {
      const hex = async (text) => [...new Uint8Array(await crypto.subtle.digest('SHA-256', new TextEncoder().encode(text)))]
        .map((b) => b.toString(16).padStart(2, '0')).join('');
      window.__imports = [];
      await window.__DESKTOP_INTERNALS__.listen('files://dropped', (e) => {
        window.__imports.push(Promise.all(e.payload.files.map(async (f) => ({
          name: f.name, format: f.format, size: f.size, digest: f.content === null ? null : await hex(f.content),
        }))));
      });
    });
  });

  after(async () => {
    if (s) await s.stop();
  });

  it('reach the page in one event with their contents intact', async () => {
    const dir = join(s.home, 'import');
    mkdirSync(dir);
    // Long lines: what is checked is the way to the page, not how the page lays out many short ones.
    const line = 'A "quoted" text \\ with a tab\t, été, 🙂, \u2028 and a control \u0001 character. '.repeat(40) + '\n';
    const expected = [];
    for (let i = 0; i < 20; i++) {
      const head = `# Note ${i}\n`;
      const text = head + line.repeat(Math.floor((2 * 1024 * 1024 - head.length) / Buffer.byteLength(line)));
      const name = `note-${String(i).padStart(2, '0')}.md`;
      writeFileSync(join(dir, name), text);
      expected.push({ name, format: 'md', size: Buffer.byteLength(text), digest: sha256(text) });
    }
    writeFileSync(join(dir, 'picture.png'), Buffer.from([0x89, 0x50, 0x4e, 0x47]));
    expected.push({ name: 'picture.png', format: 'binary', size: 4, digest: null });

    assert.equal(await s.launchAgain([dir]), 0);
    await s.waitFor('the import event', () => window.__imports.length > 0, 60000);
    const got = (await s.runAsync(() => Promise.all(window.__imports))).value;
    assert.equal(got.length, 1);
    const byName = (a, b) => (a.name < b.name ? -1 : 1);
    assert.deepEqual(got[0].sort(byName), expected.sort(byName));
  });
});
