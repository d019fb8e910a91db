import { HttpClient, HttpErrorResponse, HttpParams } from '@angular/common/http';
import { inject, Injectable, signal } from '@angular/core';
import { catchError, defer, map, Observable, of, switchMap, throwError, throwIfEmpty, timer } from 'rxjs';

import { SERVICE_CONFIG } from '../../config/service-config';
import {
  audioFileName,
  type MeetingMinutes,
  minutesFromSummary,
  normaliseNames,
  normaliseParticipants,
  normaliseSegments,
  type NoteResult,
  noteFromSummary,
  type SpeakerEntry,
  type TranscriptionUsage,
  type TranscriptSegment,
  type VoiceLanguage,
  type VoiceMode,
} from './voice-rules';

export type Processing = 'idle' | 'uploading' | 'transcribing' | 'summarizing';

export class QuotaExceededError extends Error {
  constructor(readonly parkedUnavailable: boolean) {
    super('QUOTA_EXCEEDED');
  }
}
export class RateLimitedError extends Error {
  constructor() {
    super('RATE_LIMITED');
  }
}
export class TranscriptionFailedError extends Error {
  constructor(code = 'TRANSCRIPTION_FAILED') {
    super(code);
  }
}

export interface ParkedTranscription {
  jobId: string;
  estimatedSeconds: number | null;
  retainedUntil: string | null;
}

export interface TranscriptionResult {
  mode: VoiceMode;
  jobId: string;
  transcript: string;
  summaryDegraded: boolean;
  expectedParticipants?: string[];
  note?: NoteResult;
  segments?: TranscriptSegment[];
  participants?: SpeakerEntry[];
  meeting?: MeetingMinutes;
}

export type TranscriptionOutcome =
  | { kind: 'completed'; result: TranscriptionResult }
  | { kind: 'awaiting_credit'; parked: ParkedTranscription };

export interface ParticipantsMutation {
  participants: SpeakerEntry[];
  segments?: TranscriptSegment[];
  noteUpdated: boolean;
}

export interface TranscriptionJobSummary {
  jobId: string;
  mode: VoiceMode;
  status: string;
  createdAt: string;
  durationSeconds: number | null;
  snippet: string;
  participantCount: number;
  noteId: string | null;
  retainedUntil: string | null;
}

export interface TranscriptionJobPage {
  items: TranscriptionJobSummary[];
  nextCursor: string | null;
}

type Job = Record<string, unknown>;

export const POLL_INTERVAL_MS = 1500;
const FINAL = new Set(['completed', 'failed', 'awaiting_credit']);

/** Turns any failure of a transcription request into one of the three errors the page tells apart. */
export function mapTranscriptionError(e: unknown): Error {
  if (e instanceof QuotaExceededError || e instanceof RateLimitedError || e instanceof TranscriptionFailedError) return e;
  if (e instanceof HttpErrorResponse) {
    const body = e.error !== null && typeof e.error === 'object' ? (e.error as Record<string, unknown>) : {};
    if (e.status === 402) return new QuotaExceededError(body['parkedUnavailable'] === true);
    if (e.status === 429) return new RateLimitedError();
    const pick = [body['message'], body['error'], e.statusText].find((v) => typeof v === 'string' && v !== '');
    return new TranscriptionFailedError((pick as string | undefined) ?? 'TRANSCRIPTION_FAILED');
  }
  return new TranscriptionFailedError();
}

const str = (v: unknown): string | null => (typeof v === 'string' ? v : null);
const num = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);

/** Maps a job answer to the result the page shows, by the given mode. */
export function resultOf(job: Job, mode: VoiceMode, jobId: string): TranscriptionResult {
  const transcript = str(job['transcript']) ?? '';
  const expected = normaliseNames(Array.isArray(job['expectedParticipants']) ? job['expectedParticipants'] : []);
  const base: TranscriptionResult = {
    mode,
    jobId: str(job['jobId']) ?? jobId,
    transcript,
    summaryDegraded: job['summaryDegraded'] === true,
    ...(expected.length > 0 ? { expectedParticipants: expected } : {}),
  };
  if (mode === 'note') return { ...base, note: noteFromSummary(job['summary'], transcript) };
  const participants = normaliseParticipants(job['participants']);
  return { ...base, segments: normaliseSegments(job['segments']), participants, meeting: minutesFromSummary(job['summary'], participants) };
}

/** A small wrapper over the HTTP client: paths under the service API base, empty parameters left out. */
@Injectable({ providedIn: 'root' })
export class VoiceApi {
  private readonly http = inject(HttpClient);
  private readonly base = inject(SERVICE_CONFIG).apiBaseUrl;

  get<T>(path: string, params: Record<string, string | number | null | undefined> = {}): Observable<T> {
    let p = new HttpParams();
    for (const [k, v] of Object.entries(params)) if (v !== null && v !== undefined) p = p.set(k, String(v));
    return this.http.get<T>(this.base + path, { params: p });
  }
  post<T>(path: string, body: unknown): Observable<T> {
    return this.http.post<T>(this.base + path, body);
  }
  patch<T>(path: string, body: unknown): Observable<T> {
    return this.http.patch<T>(this.base + path, body);
  }
}

/** Uploads recordings and follows their transcription jobs; one instance per page. */
@Injectable()
export class Transcription {
  private readonly api = inject(VoiceApi);
  private readonly processingSig = signal<Processing>('idle');
  readonly processing = this.processingSig.asReadonly();

  transcribe(recording: Blob | null, mode: VoiceMode, language: VoiceLanguage, expected: readonly string[]): Observable<TranscriptionOutcome> {
    return defer(() => {
      if (!recording || recording.size === 0) return throwError(() => new TranscriptionFailedError('EMPTY_AUDIO'));
      const form = new FormData();
      form.append('audio', recording, audioFileName(recording.type));
      form.append('mode', mode);
      form.append('language', language);
      const names = normaliseNames(expected);
      if (names.length > 0) form.append('expectedParticipants', JSON.stringify(names));
      this.processingSig.set('uploading');
      return this.request<Job>(this.api.post<Job>('/transcribe', form)).pipe(switchMap((job) => this.follow(job, mode, '')));
    }).pipe(this.settled());
  }

  retryTranscription(jobId: string, mode: VoiceMode): Observable<TranscriptionOutcome> {
    return defer(() => {
      this.processingSig.set('transcribing');
      return this.request<Job>(this.api.post<Job>(`/transcribe/${encodeURIComponent(jobId)}/retry`, {})).pipe(
        switchMap((job) => this.follow(job, mode, jobId)),
      );
    }).pipe(this.settled());
  }

  getJob(jobId: string, fallbackMode: VoiceMode): Observable<TranscriptionResult> {
    return this.request<Job>(this.api.get<Job>(`/transcribe/${encodeURIComponent(jobId)}`)).pipe(
      map((job) => resultOf(job, job['mode'] === 'meeting' || job['mode'] === 'note' ? job['mode'] : fallbackMode, jobId)),
    );
  }

  createNote(jobId: string): Observable<string> {
    return this.request<Job>(this.api.post<Job>(`/transcribe/${encodeURIComponent(jobId)}/note`, {})).pipe(
      map((a) => {
        const id = str(a['noteId']);
        if (!id) throw new TranscriptionFailedError();
        return id;
      }),
    );
  }

  renameParticipants(jobId: string, renames: Record<string, string>): Observable<ParticipantsMutation> {
    return this.request<Job>(this.api.patch<Job>(`/transcribe/${encodeURIComponent(jobId)}/participants`, { renames })).pipe(map(mutationOf));
  }

  mergeParticipants(jobId: string, into: string, from: readonly string[]): Observable<ParticipantsMutation> {
    return this.request<Job>(this.api.post<Job>(`/transcribe/${encodeURIComponent(jobId)}/participants/merge`, { into, from })).pipe(map(mutationOf));
  }

  getUsage(): Observable<TranscriptionUsage> {
    return this.api.get<TranscriptionUsage>('/transcription/usage');
  }

  getJobs(limit: number, cursor: string | null): Observable<TranscriptionJobPage> {
    return this.api.get<TranscriptionJobPage>('/transcription/jobs', { limit, cursor });
  }

  /** From an upload or retry answer: parked at once, or polled until final. */
  private follow(first: Job, mode: VoiceMode, askedId: string): Observable<TranscriptionOutcome> {
    const jobId = str(first['jobId']) ?? askedId;
    if (first['status'] === 'awaiting_credit') {
      return of({ kind: 'awaiting_credit', parked: { jobId, estimatedSeconds: num(first['estimatedSeconds']), retainedUntil: str(first['retainedUntil']) } });
    }
    const poll = (): Observable<TranscriptionOutcome> =>
      this.request<Job>(this.api.get<Job>(`/transcribe/${encodeURIComponent(jobId)}`)).pipe(
        switchMap((job) => {
          const status = job['status'];
          if (typeof status !== 'string' || !FINAL.has(status)) {
            this.processingSig.set(str(job['transcript']) ? 'summarizing' : 'transcribing');
            return timer(POLL_INTERVAL_MS).pipe(switchMap(poll));
          }
          if (status === 'failed') return throwError(() => new TranscriptionFailedError(str(job['error']) || 'TRANSCRIPTION_FAILED'));
          if (status === 'awaiting_credit') {
            return of<TranscriptionOutcome>({ kind: 'awaiting_credit', parked: { jobId, estimatedSeconds: num(job['durationSeconds']), retainedUntil: str(job['retainedUntil']) } });
          }
          return of<TranscriptionOutcome>({ kind: 'completed', result: resultOf(job, mode, jobId) });
        }),
      );
    return poll();
  }

  /** A request whose failure is mapped; one that ends without an answer (a refused call) counts as failed. */
  private request<T>(source: Observable<T>): Observable<T> {
    return source.pipe(
      throwIfEmpty(() => new TranscriptionFailedError()),
      catchError((e: unknown) => throwError(() => mapTranscriptionError(e))),
    );
  }

  private settled<T>() {
    return (source: Observable<T>) =>
      new Observable<T>((sub) => {
        const inner = source.subscribe({
          next: (v) => {
            this.processingSig.set('idle');
            sub.next(v);
          },
          error: (e) => {
            this.processingSig.set('idle');
            sub.error(e);
          },
          complete: () => sub.complete(),
        });
        return () => {
          inner.unsubscribe();
          this.processingSig.set('idle');
        };
      });
  }
}

function mutationOf(a: Job): ParticipantsMutation {
  return {
    participants: normaliseParticipants(a['participants']),
    ...(Array.isArray(a['segments']) ? { segments: normaliseSegments(a['segments']) } : {}),
    noteUpdated: a['noteUpdated'] === true,
  };
}
