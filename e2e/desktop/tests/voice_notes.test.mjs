// Voice notes in the real window: the program grants its own page the microphone (WebKit's mock capture
// devices stand in for one in test builds), so a recording made on /voice-notes reaches the transcription
// service as a non-empty audio upload and comes back as a result.
//
// The program talks to the service at its built-in address, 127.0.0.1:4290, so the testbed has to
// listen there; the test is skipped when that port is taken.

import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { DesktopSession } from '../lib/driver.mjs';
import {
  BUILT_ORIGIN, desktopEnv, portFree, registerStandInBrowser, repo, secretServiceRunning, startKeyring, startTestbed,
  stopChild,
} from '../lib/session-peers.mjs';

const artifacts = process.env.WEXLY_ARTIFACTS || join(process.cwd(), 'artifacts');

describe('voice notes in the desktop window', () => {
  let s;
  let testbed;
  let keyring;
  let skip = null;
  const password = randomBytes(12).toString('base64url');

  before(async () => {
    if (!(await portFree(4290))) {
      skip = 'port 4290 (the built-in service address) is taken';
      return;
    }
    if (secretServiceRunning()) {
      skip = 'a Secret Service already runs on this session bus';
      return;
    }
    s = await DesktopSession.start();
    await s.waitFor('the page to load', () => document.readyState === 'complete');
    if (!(await s.run(() => document.querySelector('app-root') !== null))) {
      skip = 'this build packed no front end';
      return;
    }
    keyring = await startKeyring(s.home);
    testbed = await startTestbed(password);
    execFileSync(join(repo, 'scripts/install-desktop-entry'), [process.env.WEXLY_APP], { env: desktopEnv(s.home) });
    registerStandInBrowser(s.home, { email: 'ada@wexly.test', password });
    mkdirSync(artifacts, { recursive: true });
  });

  after(async () => {
    if (s) await s.stop();
    await stopChild(testbed);
    await stopChild(keyring);
  });

  it('records from the microphone and uploads the recording', async (t) => {
    if (skip) return t.skip(skip);
    await s.run(() => {
      localStorage.setItem('wexly:locale', 'en');
      location.href = '/voice-notes';
    });
    await s.waitFor('the login page', () => location.pathname === '/login' &&
      document.querySelector('[data-testid=login-button]:not([disabled])') !== null, 30000);
    await s.run(() => document.querySelector('[data-testid=login-button]').click());
    await s.waitFor('the signed-in app', () => document.querySelector('[data-testid=account-button]') !== null, 60000);
    await s.run(() => {
      if (location.pathname !== '/voice-notes') location.href = '/voice-notes';
    });
    await s.waitFor('the record button', () => document.querySelector('[data-testid=voice-record]') !== null, 30000);

    await s.run(() => document.querySelector('[data-testid=voice-record]').click());
    await s.waitFor('two seconds of recording, or the microphone error', () =>
      document.querySelector('[data-testid=voice-mic-error]') !== null ||
      document.querySelector('[data-testid=voice-elapsed]')?.textContent.trim() === '00:02', 15000);
    const micError = await s.run(() => document.querySelector('[data-testid=voice-mic-error]')?.textContent ?? null);
    assert.equal(micError, null, 'the page got the microphone');
    await s.screenshot(join(artifacts, 'voice-notes-recording.png'));
    await s.run(() => document.querySelector('[data-testid=voice-record]').click());

    await s.waitFor('the transcription result', () => document.querySelector('[data-testid=voice-result]') !== null, 30000);
    await s.screenshot(join(artifacts, 'voice-notes-result.png'));
    const { uploads } = await (await fetch(`${BUILT_ORIGIN}/__testbed/transcription`)).json();
    assert.equal(uploads.length, 1);
    assert.deepEqual(uploads[0].fields, ['audio', 'mode', 'language']);
    assert.ok(uploads[0].size > 0, 'the uploaded recording holds audio');
    assert.match(uploads[0].fileName, /^voice-note\.(webm|ogg|mp4)$/);
  });
});
