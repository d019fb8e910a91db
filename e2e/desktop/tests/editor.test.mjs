// The note editor in the real window: Markdown typed through WebKit's own input handling becomes a heading
// and a task list, and after the auto-save the local database and then the service hold that Markdown.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { DesktopSession } from '../lib/driver.mjs';
import {
  BUILT_ORIGIN, desktopEnv, portFree, privateBus, registerStandInBrowser, repo, startKeyring, startTestbed, stopChild, until,
} from '../lib/session-peers.mjs';

const artifacts = process.env.WEXLY_ARTIFACTS || join(process.cwd(), 'artifacts');
const DB = 'sqlite:wexly-local.db';
const NOTE = 'd0000000-0000-4000-8000-000000000001';
const TYPED = '# Title\n\n- [ ] milk\n- [ ] eggs';

describe('note editor in the desktop window', () => {
  let s;
  let testbed;
  let keyring;
  let bus;
  let scratch;
  let browser;
  let skip = null;
  const password = randomBytes(12).toString('base64url');

  before(async () => {
    if (!(await portFree(4290))) {
      skip = 'port 4290 (the built-in service address) is taken';
      return;
    }
    scratch = mkdtempSync(join(tmpdir(), 'wexly-editor-'));
    bus = await privateBus(scratch);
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
    await stopChild(bus);
    if (scratch) rmSync(scratch, { recursive: true, force: true });
  });

  /** Sends keys to the focused editor through WebDriver, as the user's keyboard would. */
  async function typeIntoEditor(text) {
    const found = await s.request('POST', s.session('/element'), { using: 'css selector', value: '[data-testid=note-body] .ProseMirror' });
    const element = Object.values(found)[0];
    await s.request('POST', s.session(`/element/${element}/value`), { text });
  }

  it('saves the typed heading and task list to the local database and the service', async (t) => {
    if (skip) return t.skip(skip);
    await s.run(() => {
      localStorage.setItem('wexly:locale', 'en');
      location.href = '/dashboard';
    });
    await s.waitFor('the login button', () => {
      const button = location.pathname === '/login' && document.querySelector('[data-testid=login-button]:not([disabled])');
      button?.click();
      return !!button;
    }, 30000);
    await s.waitFor('the signed-in workspace', () => location.pathname === '/dashboard' &&
      !!document.querySelector('[data-testid=sidebar]'), 60000).catch(async (e) => {
      await s.screenshot(join(artifacts, 'editor-sign-in-failed.png'));
      throw new Error(`${e.message} (at ${await s.run(() => location.href)})\n${browser.steps()}\n${s.log().slice(-3000)}`);
    });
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
    const token = JSON.parse((await s.invoke('secure_storage_get', {
      service: `wexly.native.v2/production/${encodeURIComponent(BUILT_ORIGIN)}/wexly-native`,
      account: 'a0000000-0000-4000-8000-000000000001',
    })).value).accessToken;
    const service = async () => (await (await fetch(`${BUILT_ORIGIN}/api/notes/${NOTE}`, { headers: { authorization: `Bearer ${token}` } })).json()).content;
    await until('the service to hold the typed Markdown', 20000, async () => (await service())?.trim() === TYPED);
    assert.equal((await service()).trim(), TYPED);
  });
});
