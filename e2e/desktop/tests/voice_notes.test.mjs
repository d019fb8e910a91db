// Voice notes in the real window: with WebKit's mock capture devices standing in for a microphone, a recording
// made on /voice-notes reaches the transcription service as a non-empty audio upload and comes back as a result.
// Under WebDriver the automation session answers microphone requests itself, so who may record is checked by
// the window tests, where the program's own rule decides.

import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { BUILT_ORIGIN } from '../lib/session-peers.mjs';
import { artifacts, SignedInSession } from '../lib/signed-in-session.mjs';

describe('voice notes in the desktop window', () => {
  const session = new SignedInSession('voice-notes');
  let s;

  before(async () => {
    ({ s } = await session.start());
  });

  after(() => session.stop());

  it('records from the microphone and uploads the recording', async (t) => {
    if (session.skip) return t.skip(session.skip);
    await session.signIn('/voice-notes', () => document.querySelector('[data-testid=account-button]') !== null);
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
