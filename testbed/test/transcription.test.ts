import assert from 'node:assert/strict';
import { beforeEach, describe, it } from 'node:test';
import { call, useTestbed } from './support.ts';

describe('transcription service', () => {
  const { tb } = useTestbed();
  let token = '';
  beforeEach(async () => {
    await call(tb().origin, 'POST', '/__testbed/reset');
    await call(tb().origin, 'DELETE', '/__testbed/transcription');
    token = (await tb().signIn('grace@wexly.test')).access_token;
  });
  const api = (method: string, path: string, body?: unknown) => call(tb().origin, method, path, { token, body });
  const upload = async (fields: [string, string | Blob, string?][]) => {
    const form = new FormData();
    for (const [k, v, name] of fields) {
      if (typeof v === 'string') form.append(k, v);
      else form.append(k, v, name);
    }
    const res = await fetch(`${tb().origin}/api/transcribe`, { method: 'POST', headers: { Authorization: `Bearer ${token}` }, body: form });
    return { status: res.status, body: await res.json() };
  };
  const audio = new Blob([new Uint8Array(30_000).fill(7)], { type: 'audio/webm;codecs=opus' });

  it('reads the multipart upload, steps a meeting job through its statuses and makes one note', async () => {
    const up = await upload([['audio', audio, 'voice-note.webm'], ['mode', 'meeting'], ['language', 'en'], ['expectedParticipants', '["Alice","Bob"]']]);
    assert.equal(up.status, 202);
    const seen = (await call(tb().origin, 'GET', '/__testbed/transcription')).body.uploads[0];
    assert.deepEqual(seen, {
      fields: ['audio', 'mode', 'language', 'expectedParticipants'], fileName: 'voice-note.webm', type: 'audio/webm;codecs=opus',
      size: 30_000, mode: 'meeting', language: 'en', expectedParticipants: '["Alice","Bob"]',
    });
    const polls = [];
    for (let i = 0; i < 4; i++) polls.push((await api('GET', `/api/transcribe/${up.body.jobId}`)).body);
    assert.deepEqual(polls.map((p) => [p.status, p.transcript !== null]), [['processing', false], ['processing', true], ['completed', true], ['completed', true]]);
    assert.deepEqual(polls[2].expectedParticipants, ['Alice', 'Bob']);
    assert.equal(polls[2].participants[1].name, 'Alice');
    const a = await api('POST', `/api/transcribe/${up.body.jobId}/note`, {});
    const b = await api('POST', `/api/transcribe/${up.body.jobId}/note`, {});
    assert.equal(a.body.noteId, b.body.noteId);
    const renamed = await api('PATCH', `/api/transcribe/${up.body.jobId}/participants`, { renames: { speaker_0: 'Chloé' } });
    assert.equal(renamed.body.noteUpdated, true);
    assert.match((await api('GET', `/api/notes/${a.body.noteId}`)).body.content, /Chloé opened/);
    const merged = await api('POST', `/api/transcribe/${up.body.jobId}/participants/merge`, { into: 'speaker_0', from: ['speaker_2'] });
    assert.deepEqual(merged.body.participants.map((p: { speakerId: string }) => p.speakerId), ['speaker_0', 'speaker_1']);
    assert.deepEqual(merged.body.participants[0].mergedFrom, ['speaker_2']);
    assert.ok(merged.body.segments.every((g: { speakerId: string }) => g.speakerId !== 'speaker_2'));
  });

  it('refuses empty audio and bad fields, and parks a job without credit until a retry finds some', async () => {
    const bad: [string, [string, string | Blob, string?][]][] = [
      ['EMPTY_AUDIO', [['audio', new Blob([]), 'voice-note.webm'], ['mode', 'note'], ['language', 'fr']]],
      ['EMPTY_AUDIO', [['mode', 'note'], ['language', 'fr']]],
      ['invalid_request', [['audio', audio, 'voice-note.webm'], ['mode', 'song'], ['language', 'fr']]],
      ['invalid_request', [['audio', audio, 'voice-note.webm'], ['mode', 'meeting'], ['language', 'fr'], ['expectedParticipants', '{"x":1}']]],
    ];
    for (const [code, fields] of bad) {
      const res = await upload(fields);
      assert.deepEqual([res.status, res.body.error], [400, code]);
    }
    await call(tb().origin, 'POST', '/__testbed/transcription', { body: { email: 'grace@wexly.test', usage: { secondsUsed: 3600, secondsLimit: 3600 } } });
    const parked = await upload([['audio', audio, 'voice-note.ogg'], ['mode', 'note'], ['language', 'fr']]);
    assert.deepEqual([parked.body.status, parked.body.estimatedSeconds], ['awaiting_credit', 5]);
    assert.equal((await api('POST', `/api/transcribe/${parked.body.jobId}/retry`, {})).body.status, 'awaiting_credit');
    await call(tb().origin, 'POST', '/__testbed/transcription', { body: { email: 'grace@wexly.test', usage: { secondsUsed: 0 } } });
    assert.equal((await api('POST', `/api/transcribe/${parked.body.jobId}/retry`, {})).body.status, 'processing');
    assert.equal((await api('GET', '/api/transcription/usage')).body.secondsUsed, 5);
    assert.equal((await call(tb().origin, 'GET', `/api/transcribe/${parked.body.jobId}`)).status, 401);
  });

  it('pages the history newest first with a cursor', async () => {
    for (let i = 0; i < 3; i++) await upload([['audio', audio, 'voice-note.webm'], ['mode', 'note'], ['language', 'fr']]);
    const first = (await api('GET', '/api/transcription/jobs?limit=2')).body;
    assert.equal(first.items.length, 2);
    const second = (await api('GET', `/api/transcription/jobs?limit=2&cursor=${first.nextCursor}`)).body;
    assert.deepEqual([second.items.length, second.nextCursor], [1, null]);
    const ids = [...first.items, ...second.items].map((j: { jobId: string }) => j.jobId);
    assert.equal(new Set(ids).size, 3);
  });
});
