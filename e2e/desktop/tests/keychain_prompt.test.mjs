// A keychain write that waits on the keyring's prompt leaves the window running: while the prompt is
// open the page keeps ticking and answers WebDriver (which goes through the program's main loop), and
// once the user accepts, the write completes and the value reads back. The keyring is a stand-in
// Secret Service on a bus of the test's own, whose prompt waits for the test's word.

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { DesktopSession } from '../lib/driver.mjs';
import { lineFrom, privateBus, stopChild, until } from '../lib/session-peers.mjs';

const standIn = process.env.WEXLY_STAND_IN_SECRET_SERVICE ||
  join(dirname(process.env.WEXLY_APP || '.'), '../e2e/desktop/stand_in_secret_service');
const KEY = { service: 'to.wexly.desktop.test', account: 'prompted' };

// A window whose main loop waits on the keyring does not answer WebDriver at all; such a program is
// ended at the end rather than asked to close.
let stuck = false;
const answered = (probe) => {
  let timer;
  const late = new Promise((_, fail) => {
    timer = setTimeout(() => {
      stuck = true;
      fail(new Error('the window did not answer while the prompt was open'));
    }, 10000);
  });
  return Promise.race([probe, late]).finally(() => clearTimeout(timer));
};

describe('keychain prompt in the desktop window', () => {
  let s;
  let bus;
  let keyring;
  let scratch;
  let skip = null;

  before(async () => {
    if (!existsSync(standIn)) {
      skip = `no stand-in Secret Service at ${standIn}`;
      return;
    }
    scratch = mkdtempSync(join(tmpdir(), 'wexly-keychain-prompt-'));
    bus = await privateBus(scratch);
    keyring = spawn(standIn, [], { stdio: ['pipe', 'pipe', 'inherit'] });
    await lineFrom(keyring, /^ready$/, 'the stand-in Secret Service');
    s = await DesktopSession.start();
    await s.waitFor('the bridge', () => document.readyState === 'complete' && !!window.__DESKTOP_INTERNALS__);
  });

  after(async () => {
    keyring?.stdin.end();
    await stopChild(keyring);
    if (s && stuck) for (const pid of s.programPids()) process.kill(pid, 'SIGKILL');
    if (s) await s.stop();
    await stopChild(bus);
    if (scratch) rmSync(scratch, { recursive: true, force: true });
  });

  it('keeps the page running while the prompt is open and stores the value once it is accepted', async (t) => {
    if (skip) return t.skip(skip);
    const prompting = lineFrom(keyring, /^prompting$/, 'the keyring prompt');
    await answered(s.run((key) => {
      window.__ticks = 0;
      setInterval(() => window.__ticks++, 10);
      window.__stored = 'waiting';
      window.__DESKTOP_INTERNALS__.invoke('secure_storage_set', { ...key, value: 'kept ✓' })
        .then((value) => { window.__stored = { value }; }, (error) => { window.__stored = { error: String(error) }; });
    }, KEY));
    await prompting;

    const ticks = await answered(s.run(() => window.__ticks));
    await until('the page to keep ticking while the prompt is open', 10000,
      async () => (await answered(s.run(() => window.__ticks))) > ticks + 10);
    assert.equal(await s.run(() => window.__stored), 'waiting', 'the write waits on the prompt');

    keyring.stdin.write('accept\n');
    await s.waitFor('the write to finish', () => window.__stored !== 'waiting');
    assert.deepEqual(await s.run(() => window.__stored), { value: null });
    assert.deepEqual(await s.invoke('secure_storage_get', KEY), { value: 'kept ✓' });
  });
});
