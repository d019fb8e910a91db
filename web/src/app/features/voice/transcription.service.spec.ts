import { provideHttpClient } from '@angular/common/http';
import { HttpTestingController, provideHttpClientTesting } from '@angular/common/http/testing';
import { TestBed } from '@angular/core/testing';

import { SERVICE_CONFIG } from '../../config/service-config';
import {
  POLL_INTERVAL_MS,
  QuotaExceededError,
  RateLimitedError,
  Transcription,
  TranscriptionFailedError,
  type TranscriptionOutcome,
} from './transcription.service';

const BASE = 'https://svc.test/api';
const audio = new Blob([new Uint8Array(10)], { type: 'audio/ogg' });

describe('Transcription', () => {
  let http: HttpTestingController;
  let svc: Transcription;

  beforeEach(() => {
    vi.useFakeTimers();
    TestBed.configureTestingModule({
      providers: [provideHttpClient(), provideHttpClientTesting(), Transcription, { provide: SERVICE_CONFIG, useValue: { apiBaseUrl: BASE } }],
    });
    http = TestBed.inject(HttpTestingController);
    svc = TestBed.inject(Transcription);
  });
  afterEach(() => {
    http.verify();
    vi.useRealTimers();
  });

  function run(o = svc.transcribe(audio, 'meeting', 'en', [' Ann ', 'ann', 'Bo'])) {
    const out: { value?: TranscriptionOutcome; error?: unknown } = {};
    o.subscribe({ next: (v) => (out.value = v), error: (e) => (out.error = e) });
    return out;
  }

  it('uploads the form in order and polls, at once and then after each answer, until completed', () => {
    const out = run();
    const up = http.expectOne(`${BASE}/transcribe`);
    const form = up.request.body as FormData;
    expect([...form.keys()]).toEqual(['audio', 'mode', 'language', 'expectedParticipants']);
    expect((form.get('audio') as File).name).toBe('voice-note.ogg');
    expect(form.get('expectedParticipants')).toBe('["Ann","Bo"]');
    expect(svc.processing()).toBe('uploading');
    up.flush({ jobId: 'j1', status: 'processing' });
    http.expectOne(`${BASE}/transcribe/j1`).flush({ status: 'processing', transcript: null });
    expect(svc.processing()).toBe('transcribing');
    vi.advanceTimersByTime(POLL_INTERVAL_MS - 1);
    http.expectNone(`${BASE}/transcribe/j1`);
    vi.advanceTimersByTime(1);
    http.expectOne(`${BASE}/transcribe/j1`).flush({ status: 'queued', transcript: 'hello' });
    expect(svc.processing()).toBe('summarizing');
    vi.advanceTimersByTime(POLL_INTERVAL_MS);
    http.expectOne(`${BASE}/transcribe/j1`).flush({
      status: 'completed', transcript: 'hello', participants: ['speaker_0'], expectedParticipants: ['Ann', 'ANN'],
      summary: { summary: 'S', decisions: ['D'], actions: [{ text: 'T', assignee: 'A', due: 'F' }] },
    });
    expect(svc.processing()).toBe('idle');
    expect(out.value).toMatchObject({
      kind: 'completed',
      result: { jobId: 'j1', expectedParticipants: ['Ann'], meeting: { summary: 'S', participants: ['speaker_0'] } },
    });
  });

  it('sends no names in note mode and refuses empty audio before any request', () => {
    run(svc.transcribe(audio, 'note', 'fr', []));
    expect([...(http.expectOne(`${BASE}/transcribe`).request.body as FormData).keys()]).toEqual(['audio', 'mode', 'language']);
    const empty = run(svc.transcribe(new Blob([]), 'note', 'fr', []));
    expect((empty.error as Error).message).toBe('EMPTY_AUDIO');
  });

  it.each([
    ['upload parked', { status: 'awaiting_credit', jobId: 'j1', estimatedSeconds: 40, retainedUntil: 'R' }, null, { jobId: 'j1', estimatedSeconds: 40, retainedUntil: 'R' }],
    ['parked while polled', { status: 'processing', jobId: 'j1' }, { status: 'awaiting_credit', durationSeconds: 33 }, { jobId: 'j1', estimatedSeconds: 33, retainedUntil: null }],
  ])('%s', (_c, first, poll, parked) => {
    const out = run();
    http.expectOne(`${BASE}/transcribe`).flush(first);
    if (poll) http.expectOne(`${BASE}/transcribe/j1`).flush(poll);
    expect(out.value).toEqual({ kind: 'awaiting_credit', parked });
  });

  it.each([
    [402, { parkedUnavailable: true }, (e: unknown) => e instanceof QuotaExceededError && e.parkedUnavailable],
    [429, {}, (e: unknown) => e instanceof RateLimitedError],
    [500, { message: 'X', error: 'Y' }, (e: unknown) => e instanceof TranscriptionFailedError && e.message === 'X'],
    [503, { error: 'Y' }, (e: unknown) => e instanceof TranscriptionFailedError && e.message === 'Y'],
  ])('maps an HTTP %i', (status, body, check) => {
    const out = run();
    http.expectOne(`${BASE}/transcribe`).flush(body, { status, statusText: 'Bad' });
    expect(check(out.error)).toBe(true);
    expect(svc.processing()).toBe('idle');
  });

  it('fails with the job error, and a retry posts an empty object and keeps the asked id', () => {
    const failed = run();
    http.expectOne(`${BASE}/transcribe`).flush({ jobId: 'j1', status: 'processing' });
    http.expectOne(`${BASE}/transcribe/j1`).flush({ status: 'failed', error: 'NO_SPEECH' });
    expect((failed.error as Error).message).toBe('NO_SPEECH');
    const retried = run(svc.retryTranscription('j 2', 'note'));
    const post = http.expectOne(`${BASE}/transcribe/j%202/retry`);
    expect(post.request.body).toEqual({});
    post.flush({ status: 'awaiting_credit' });
    expect(retried.value).toEqual({ kind: 'awaiting_credit', parked: { jobId: 'j 2', estimatedSeconds: null, retainedUntil: null } });
  });

  it('stops polling when the caller leaves', () => {
    const sub = svc.transcribe(audio, 'note', 'fr', []).subscribe();
    http.expectOne(`${BASE}/transcribe`).flush({ jobId: 'j1', status: 'processing' });
    http.expectOne(`${BASE}/transcribe/j1`).flush({ status: 'processing' });
    sub.unsubscribe();
    vi.advanceTimersByTime(POLL_INTERVAL_MS * 3);
    http.expectNone(`${BASE}/transcribe/j1`);
    expect(svc.processing()).toBe('idle');
  });
});
