// The note editor in the real window: Markdown typed through WebKit's own input handling becomes a heading
// and a task list, and after the auto-save the local database and then the service hold that Markdown.
// Ctrl+N pressed in the window opens one new note.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { BUILT_ORIGIN, until } from '../lib/session-peers.mjs';
import { artifacts, SignedInSession } from '../lib/signed-in-session.mjs';

const DB = 'sqlite:wexly-local.db';
const NOTE = 'd0000000-0000-4000-8000-000000000001';
const TYPED = '# Title\n\n- [ ] milk\n- [ ] eggs';

describe('note editor in the desktop window', () => {
  const session = new SignedInSession('editor');
  let s;

  before(async () => {
    ({ s } = await session.start());
  });

  after(() => session.stop());

  let signedIn = null;
  const signIn = () => (signedIn ??= session.signIn('/dashboard', () => location.pathname === '/dashboard' &&
    !!document.querySelector('[data-testid=sidebar]')));

  const localNoteIds = async () =>
    (await s.invoke('sql|select', { db: DB, query: 'SELECT id FROM notes', values: [] })).value.map((row) => row.id);

  /**
   * Presses `keys` on the X server with the program's window focused, so that the window's own key handling
   * (the menus' accelerators) sees them; WebDriver's key actions go to the page alone.
   */
  function pressInWindow(keys) {
    const xdotool = (...args) => execFileSync('xdotool', args, { encoding: 'utf8' }).trim();
    const xid = s.programPids().map((pid) => {
      try {
        return xdotool('search', '--onlyvisible', '--pid', String(pid)).split('\n')[0];
      } catch {
        return ''; // xdotool fails when the process has no window
      }
    }).find(Boolean);
    assert.ok(xid, 'the program shows a window');
    xdotool('windowfocus', '--sync', xid);
    xdotool('key', '--clearmodifiers', keys);
  }

  /** Sends keys to the focused editor through WebDriver, as the user's keyboard would. */
  async function typeIntoEditor(text) {
    const found = await s.request('POST', s.session('/element'), { using: 'css selector', value: '[data-testid=note-body] .ProseMirror' });
    const element = Object.values(found)[0];
    await s.request('POST', s.session(`/element/${element}/value`), { text });
  }

  it('saves the typed heading and task list to the local database and the service', async (t) => {
    if (session.skip) return t.skip(session.skip);
    await signIn();
    await s.waitFor('the note open in the editor', () => {
      document.querySelector('[data-testid=sidebar] [data-view="all"]')?.click();
      const row = [...document.querySelectorAll('[data-testid=note-row]')]
        .find((r) => r.querySelector('[data-testid=note-title]')?.textContent.trim() === 'Getting started');
      row?.click();
      return !!document.querySelector('[data-testid=note-body] .ProseMirror[contenteditable=true]');
    }, 30000);

    // Everything selected and replaced by typing; Enter keys as WebDriver's key code.
    await s.run(() => {
      const editor = document.querySelector('[data-testid=note-body] .ProseMirror');
      editor.focus();
      const range = document.createRange();
      range.selectNodeContents(editor);
      getSelection().removeAllRanges();
      getSelection().addRange(range);
    });
    await typeIntoEditor(`\uE017# Title\uE007- [ ] milk\uE007eggs`);
    await s.waitFor('a heading and a two-item task list', () => {
      const editor = document.querySelector('[data-testid=note-body] .ProseMirror');
      return editor.querySelector('h1')?.textContent === 'Title' && editor.querySelectorAll('ul.task-list li.task-item').length === 2;
    }, 10000).catch(async (e) => {
      await s.screenshot(join(artifacts, 'editor-typed.png'));
      throw new Error(`${e.message}: ${await s.run(() => document.querySelector('[data-testid=note-body] .ProseMirror')?.innerHTML)}`);
    });
    await s.screenshot(join(artifacts, 'editor-desktop.png'));

    const local = async () => (await s.invoke('sql|select', { db: DB, query: 'SELECT content FROM notes WHERE id = ?', values: [NOTE] })).value?.[0]?.content;
    await until('the local copy to hold the typed Markdown', 20000, async () => (await local())?.trim() === TYPED);
    const token = await session.accessToken();
    const service = async () => (await (await fetch(`${BUILT_ORIGIN}/api/notes/${NOTE}`, { headers: { authorization: `Bearer ${token}` } })).json()).content;
    await until('the service to hold the typed Markdown', 20000, async () => (await service())?.trim() === TYPED);
    assert.equal((await service()).trim(), TYPED);
  });

  // The File menu's accelerator answers Ctrl+N in the window (the page leaves the key to it there): one note,
  // not one from the menu and another from the page.
  it('opens one new empty note on Ctrl+N', async (t) => {
    if (session.skip) return t.skip(session.skip);
    await signIn();
    const before = new Set(await localNoteIds());
    const opened = await s.run(() => document.querySelector('[data-testid=note-row][aria-current=true]')?.dataset.noteId ?? null);
    pressInWindow('ctrl+n');
    const created = await s.waitFor('a new empty note open in the editor', (known) => {
      const id = document.querySelector('[data-testid=note-row][aria-current=true]')?.dataset.noteId;
      // An empty editor shows its placeholder.
      const empty = document.querySelector('[data-testid=note-body] .ProseMirror[contenteditable=true] .prosemirror-placeholder');
      return id && id !== known && empty ? id : null;
    }, 10000, opened).catch(async (e) => {
      await s.screenshot(join(artifacts, 'editor-new-note.png'));
      throw new Error(`${e.message}: ${JSON.stringify(await s.run(() => ({
        current: document.querySelector('[data-testid=note-row][aria-current=true]')?.dataset.noteId,
        body: document.querySelector('[data-testid=note-body] .ProseMirror')?.outerHTML,
      })))}`);
    });
    await s.screenshot(join(artifacts, 'editor-new-note.png'));

    // Once the service holds it, every note the key made is in the local database too.
    const token = await session.accessToken();
    await until('the service to hold the new note', 20000, async () =>
      (await fetch(`${BUILT_ORIGIN}/api/notes/${created}`, { headers: { authorization: `Bearer ${token}` } })).ok);
    assert.deepEqual((await localNoteIds()).filter((id) => !before.has(id)), [created]);
  });
});
