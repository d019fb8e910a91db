// Saving a note's file from the real window: the save panel (answered through the automation build's stand-in
// for the user's choice) grants the one path it returned, the page writes the bytes there as base64, and no
// other path outside the application folders can be written.

import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { DesktopSession } from '../lib/driver.mjs';
import { BUILT_ORIGIN } from '../lib/session-peers.mjs';
import { artifacts, SignedInSession } from '../lib/signed-in-session.mjs';

describe('note files in the desktop window', () => {
  let s;
  let folder;
  let chosen;

  before(async () => {
    folder = mkdtempSync(join(tmpdir(), 'wexly-save-'));
    chosen = join(folder, 'Quarterly plan.pdf');
    process.env.WEXLY_AUTOMATION_SAVE_ANSWER = chosen;
    s = await DesktopSession.start();
    delete process.env.WEXLY_AUTOMATION_SAVE_ANSWER;
    await s.waitFor('the page to load', () => document.readyState === 'complete' && !!window.__DESKTOP_INTERNALS__);
  });

  after(async () => {
    if (s) await s.stop();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  it('writes the PDF bytes to exactly the path the save panel returned', async () => {
    const options = { defaultPath: 'Quarterly plan.pdf', filters: [{ name: 'PDF', extensions: ['pdf'] }] };
    const picked = await s.invoke('dialog|save', { options });
    assert.deepEqual(picked, { value: chosen });
    // Bytes of every value, so that a text or number-array road would show up as a corrupted file.
    const bytes = Buffer.concat([Buffer.from('%PDF-1.4\n'), Buffer.from(Array.from({ length: 256 }, (_, i) => i)), Buffer.from('\n%%EOF\n')]);
    const written = await s.invoke('fs|write_file', { path: chosen, data: bytes.toString('base64') });
    assert.equal(written.error, undefined);
    const onDisk = readFileSync(chosen);
    assert.equal(onDisk.subarray(0, 4).toString('latin1'), '%PDF');
    assert.ok(onDisk.equals(bytes));
  });

  it('refuses a path the save panel did not return', async () => {
    const other = join(folder, 'elsewhere.pdf');
    const answer = await s.invoke('fs|write_file', { path: other, data: Buffer.from('%PDF').toString('base64') });
    assert.ok(answer.error, 'the write was refused');
    assert.equal(existsSync(other), false);
  });
});

// Signed in, from the open note's menu: the PDF and the Markdown file reach the disk through the same road.
describe('note menu in the signed-in desktop window', () => {
  const session = new SignedInSession('note-files');
  let s;
  let folder;
  let chosen;

  before(async () => {
    folder = mkdtempSync(join(tmpdir(), 'wexly-note-files-save-'));
    chosen = join(folder, 'Getting started.pdf');
    ({ s } = await session.start({ env: { WEXLY_AUTOMATION_SAVE_ANSWER: chosen } }));
  });

  after(async () => {
    await session.stop();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  const fileStarting = async (prefix) => {
    const deadline = Date.now() + 20000;
    for (;;) {
      const text = existsSync(chosen) ? readFileSync(chosen, 'latin1') : '';
      if (text.startsWith(prefix)) return text;
      if (Date.now() > deadline) assert.fail(`no file starting with ${JSON.stringify(prefix)} at ${chosen}: ${JSON.stringify(text.slice(0, 40))}`);
      await new Promise((r) => setTimeout(r, 100));
    }
  };

  it('exports the PDF and downloads the Markdown of the open note to the chosen file', async (t) => {
    if (session.skip) return t.skip(session.skip);
    await session.signIn('/dashboard', () => location.pathname === '/dashboard' &&
      !!document.querySelector('[data-testid=sidebar]'));

    await s.waitFor('the note in the list', () => {
      document.querySelector('[data-testid=sidebar] [data-view="all"]')?.click();
      const row = [...document.querySelectorAll('[data-testid=note-row]')]
        .find((r) => r.querySelector('[data-testid=note-title]')?.textContent.trim() === 'Getting started');
      row?.click();
      return document.querySelector('[data-testid=note-title-input]')?.value === 'Getting started';
    }, 30000).catch(async (e) => {
      await s.screenshot(join(artifacts, 'note-files-no-note.png'));
      throw e;
    });
    const menuItem = (id) => s.waitFor(`the menu entry ${id}`, (item) => {
      if (!document.querySelector('[data-testid=note-menu-list]')) document.querySelector('[data-testid=note-menu]')?.click();
      const entry = document.querySelector(`[data-testid=${item}]`);
      entry?.click();
      return !!entry;
    }, 10000, id);

    await menuItem('menu-export-pdf');
    const pdf = await fileStarting('%PDF-');
    assert.match(pdf, /%%EOF\n$/);
    await s.waitFor('the saved toast', () => document.body.textContent.includes('PDF saved'));

    await menuItem('menu-download-md');
    const markdown = await fileStarting('# ');
    const token = await session.accessToken();
    const note = await (await fetch(`${BUILT_ORIGIN}/api/notes/d0000000-0000-4000-8000-000000000001`, {
      headers: { authorization: `Bearer ${token}` },
    })).json();
    assert.equal(Buffer.from(markdown, 'latin1').toString('utf8'), note.content);

    // The page's clipboard is there in the app's own scheme; it answers a real click (a user gesture), so the
    // entry is pressed through WebDriver rather than from script.
    await s.waitFor('the open menu', () => {
      if (!document.querySelector('[data-testid=note-menu-list]')) document.querySelector('[data-testid=note-menu]')?.click();
      return !!document.querySelector('[data-testid=menu-copy-link]');
    });
    const found = await s.request('POST', s.session('/element'), { using: 'css selector', value: '[data-testid=menu-copy-link]' });
    await s.request('POST', s.session(`/element/${Object.values(found)[0]}/click`), {});
    const copied = await s.waitFor('the copy toast', () =>
      ['Link copied to clipboard', 'Could not copy link to clipboard'].find((text) => document.body.textContent.includes(text)));
    assert.equal(copied, 'Link copied to clipboard');
  });
});
