// The transcription service: uploads read as real multipart forms, jobs that move through scripted statuses
// one poll at a time, parked jobs for lack of credit, notes made from a result, speaker renames and merges,
// the month's usage and the job history. Any audio gets the same canned transcript.
import { randomUUID } from 'node:crypto';
import { authenticate, type Caller } from '../auth.ts';
import type { Context } from '../context.ts';
import { HttpError, reply, type Router } from '../http.ts';
import { changeNote, editorOf, getNote, insertNote } from './records.ts';

type Mode = 'note' | 'meeting';
/** One step of a job's life: "processing" before the transcript is ready, "transcribed" after. */
type Step = 'processing' | 'transcribed' | 'completed' | 'failed' | 'awaiting_credit';

interface Speaker {
  speakerId: string;
  name: string | null;
  confidence: 'high' | 'medium' | 'low';
  mergedFrom?: string[];
}
interface Segment {
  speaker: string;
  speakerId: string;
  speakerColor: string;
  timestamp: string;
  text: string;
}
interface Job {
  id: string;
  userId: string;
  mode: Mode;
  language: string;
  expectedParticipants: string[];
  createdAt: number;
  durationSeconds: number;
  steps: Step[];
  noteId: string | null;
  participants: Speaker[];
  segments: Segment[];
  error: string | null;
}
interface Usage {
  secondsUsed: number;
  secondsLimit: number;
  monthCostEur: number;
}
/** What the last upload looked like, for tests that check the client's form. */
interface UploadRecord {
  fields: string[];
  fileName: string;
  type: string;
  size: number;
  mode: string;
  language: string;
  expectedParticipants: string | null;
}
interface State {
  jobs: Job[];
  usage: Map<string, Usage>;
  /** Status sequence the next upload of a user follows; the default is processing → transcribed → completed. */
  script: Map<string, Step[]>;
  uploads: UploadRecord[];
}

const DEFAULT_STEPS: Step[] = ['processing', 'transcribed', 'completed'];
const DEFAULT_USAGE: Usage = { secondsUsed: 720, secondsLimit: 3600, monthCostEur: 1.85 };
const RETENTION_MS = 30 * 86_400_000;
/** Opus voice at the browser's default rate runs near 6 kB a second. */
const BYTES_PER_SECOND = 6000;
const MAX_PAGE = 50;
const COLORS = ['#2563eb', '#db2777', '#16a34a', '#d97706'];

const states = new WeakMap<Context, State>();
function stateOf(tb: Context): State {
  let s = states.get(tb);
  if (!s) {
    s = { jobs: [], usage: new Map(), script: new Map(), uploads: [] };
    states.set(tb, s);
  }
  return s;
}

const usageOf = (s: State, userId: string): Usage => s.usage.get(userId) ?? { ...DEFAULT_USAGE };

function cannedTranscript(mode: Mode): { transcript: string; segments: Segment[]; participants: Speaker[] } {
  if (mode === 'note') {
    return {
      transcript: 'Quick idea for the launch: we ship on Friday, Bob writes the release notes and we tell the support team on Thursday.',
      segments: [],
      participants: [],
    };
  }
  const lines: [string, string, string][] = [
    ['speaker_0', '00:00', 'Thanks for joining. Let us go through the launch plan.'],
    ['speaker_1', '00:06', 'The build is ready. I suggest we ship on Friday.'],
    ['speaker_0', '00:12', 'Agreed. Can you write the release notes?'],
    ['speaker_2', '00:17', 'I will tell the support team on Thursday.'],
  ];
  const segments = lines.map(([id, timestamp, text]) => ({
    speaker: id,
    speakerId: id,
    speakerColor: COLORS[Number(id.slice(-1)) % COLORS.length],
    timestamp,
    text,
  }));
  return {
    transcript: lines.map(([, , t]) => t).join(' '),
    segments,
    participants: [
      { speakerId: 'speaker_0', name: null, confidence: 'low' },
      { speakerId: 'speaker_1', name: null, confidence: 'low' },
      { speakerId: 'speaker_2', name: null, confidence: 'low' },
    ],
  };
}

function summaryOf(job: Job): unknown {
  if (job.mode === 'note') {
    return { title: 'Launch plan', bullets: ['Ship on Friday', 'Bob writes the release notes', 'Tell the support team on Thursday'] };
  }
  const named = (id: string) => {
    const p = job.participants.find((x) => x.speakerId === id || x.mergedFrom?.includes(id));
    return p?.confidence === 'high' && p.name ? p.name : id;
  };
  return {
    summary: `${named('speaker_0')} opened the launch review. ${named('speaker_1')} reported that the build is ready.\n\nThe team agreed on the release date.`,
    decisions: ['Ship on Friday'],
    actions: [
      { text: 'Write the release notes', assignee: named('speaker_1'), due: 'Friday' },
      { text: 'Tell the support team', assignee: named('speaker_2'), due: 'Thursday' },
    ],
    participants: job.expectedParticipants,
  };
}

function noteContent(job: Job): { title: string; content: string } {
  const summary = summaryOf(job) as Record<string, unknown>;
  if (job.mode === 'note') {
    const s = summary as { title: string; bullets: string[] };
    return { title: s.title, content: `${s.bullets.map((b) => `- ${b}`).join('\n')}\n\n${cannedTranscript('note').transcript}` };
  }
  const s = summary as { summary: string; decisions: string[]; actions: { text: string; assignee: string; due: string }[] };
  const lines = job.segments.map((g) => `**${g.speaker}** (${g.timestamp}): ${g.text}`);
  return {
    title: 'Launch review',
    content: [
      '## Summary', s.summary, '## Decisions', ...s.decisions.map((d) => `- ${d}`),
      '## Action items', ...s.actions.map((a) => `- ${a.text} (${a.assignee}, ${a.due})`), '## Transcript', ...lines,
    ].join('\n\n'),
  };
}

const stepOf = (job: Job): Step => job.steps[0];
const statusOf = (step: Step) => (step === 'transcribed' ? 'processing' : step);
const retainedUntil = (tb: Context, job: Job) => new Date(job.createdAt + RETENTION_MS).toISOString();

function jobRecord(tb: Context, job: Job) {
  const step = stepOf(job);
  const hasTranscript = step === 'transcribed' || step === 'completed';
  const done = step === 'completed';
  return {
    jobId: job.id,
    status: statusOf(step),
    mode: job.mode,
    transcript: hasTranscript ? cannedTranscript(job.mode).transcript : null,
    summary: done ? summaryOf(job) : null,
    segments: done ? job.segments : [],
    participants: done ? job.participants : [],
    expectedParticipants: job.expectedParticipants,
    summaryDegraded: false,
    durationSeconds: job.durationSeconds,
    retainedUntil: retainedUntil(tb, job),
    error: step === 'failed' ? job.error ?? 'TRANSCRIPTION_FAILED' : null,
    ...(step === 'awaiting_credit' ? { estimatedSeconds: job.durationSeconds } : {}),
  };
}

function ownJob(tb: Context, caller: Caller, id: string): Job {
  const job = stateOf(tb).jobs.find((j) => j.id === id && j.userId === caller.user.id);
  if (!job) throw new HttpError(404, 'not_found', 'No such transcription job');
  return job;
}

/** Moves a job one step on; a final status stays. */
function advance(job: Job): void {
  if (job.steps.length > 1) job.steps.shift();
}

/** Charges the job's seconds when it starts; without credit it is parked instead. */
function admit(s: State, job: Job): void {
  const usage = usageOf(s, job.userId);
  if (usage.secondsUsed >= usage.secondsLimit) {
    job.steps = ['awaiting_credit'];
    return;
  }
  s.usage.set(job.userId, { ...usage, secondsUsed: usage.secondsUsed + job.durationSeconds, monthCostEur: usage.monthCostEur + job.durationSeconds * 0.0004 });
}

function names(raw: string | null): string[] {
  if (raw === null) return [];
  let parsed: unknown;
  try {
    parsed = JSON.parse(raw);
  } catch {
    throw new HttpError(400, 'invalid_request', 'expectedParticipants must be a JSON list of names');
  }
  if (!Array.isArray(parsed) || parsed.length > 20 || !parsed.every((n) => typeof n === 'string' && n.length <= 80)) {
    throw new HttpError(400, 'invalid_request', 'expectedParticipants must be a JSON list of at most 20 names');
  }
  return parsed as string[];
}

async function readUpload(c: Parameters<Parameters<Router['post']>[1]>[0]): Promise<FormData> {
  const type = c.req.headers['content-type'] ?? '';
  if (!type.toLowerCase().startsWith('multipart/form-data')) {
    throw new HttpError(415, 'unsupported_media_type', 'Expected a multipart/form-data upload');
  }
  const body = await c.body();
  try {
    return await new Request('http://testbed.invalid/', { method: 'POST', headers: { 'content-type': type }, body: new Uint8Array(body) }).formData();
  } catch {
    throw new HttpError(400, 'invalid_request', 'The multipart body could not be read');
  }
}

function applyMutation(tb: Context, caller: Caller, job: Job) {
  let noteUpdated = false;
  const note = job.noteId ? getNote(tb, job.noteId) : null;
  if (note && !note.deleted_at) {
    changeNote(tb, note, noteContent(job), editorOf(caller));
    noteUpdated = true;
  }
  return { participants: job.participants, segments: job.segments, noteUpdated };
}

export function transcriptionRoutes(tb: Context, r: Router): void {
  r.post('/api/transcribe', async (c) => {
    const caller = authenticate(tb, c);
    const form = await readUpload(c);
    const audio = form.get('audio');
    const mode = form.get('mode');
    const language = form.get('language');
    const expected = form.get('expectedParticipants');
    const s = stateOf(tb);
    s.uploads.push({
      fields: [...form.keys()],
      fileName: audio instanceof File ? audio.name : '',
      type: audio instanceof File ? audio.type : '',
      size: audio instanceof File ? audio.size : 0,
      mode: String(mode),
      language: String(language),
      expectedParticipants: typeof expected === 'string' ? expected : null,
    });
    if (!(audio instanceof File) || audio.size === 0) throw new HttpError(400, 'EMPTY_AUDIO', 'The recording is empty');
    if (mode !== 'note' && mode !== 'meeting') throw new HttpError(400, 'invalid_request', 'mode must be note or meeting');
    if (language !== 'fr' && language !== 'en' && language !== 'auto') throw new HttpError(400, 'invalid_request', 'language must be fr, en or auto');
    const canned = cannedTranscript(mode);
    const job: Job = {
      id: randomUUID(),
      userId: caller.user.id,
      mode,
      language,
      expectedParticipants: mode === 'meeting' ? names(typeof expected === 'string' ? expected : null) : [],
      createdAt: tb.now(),
      durationSeconds: Math.max(1, Math.round(audio.size / BYTES_PER_SECOND)),
      steps: [...(s.script.get(caller.user.id) ?? DEFAULT_STEPS)],
      noteId: null,
      participants: canned.participants,
      segments: canned.segments,
      error: null,
    };
    s.script.delete(caller.user.id);
    if (job.expectedParticipants.length > 0 && job.participants[1]) {
      job.participants[1] = { speakerId: 'speaker_1', name: job.expectedParticipants[0], confidence: 'medium' };
    }
    if (stepOf(job) !== 'awaiting_credit') admit(s, job);
    s.jobs.unshift(job);
    return reply(202, jobRecord(tb, job));
  });

  r.get('/api/transcribe/:id', (c) => {
    const job = ownJob(tb, authenticate(tb, c), c.params.id);
    const out = jobRecord(tb, job);
    advance(job);
    return out;
  });

  r.post('/api/transcribe/:id/retry', (c) => {
    const job = ownJob(tb, authenticate(tb, c), c.params.id);
    if (stepOf(job) === 'awaiting_credit' || stepOf(job) === 'failed') {
      job.steps = [...DEFAULT_STEPS];
      admit(stateOf(tb), job);
    }
    return jobRecord(tb, job);
  });

  r.post('/api/transcribe/:id/note', (c) => {
    const caller = authenticate(tb, c);
    const job = ownJob(tb, caller, c.params.id);
    if (stepOf(job) !== 'completed') throw new HttpError(409, 'not_ready', 'The transcription is not finished');
    if (!job.noteId || !getNote(tb, job.noteId)) {
      const { title, content } = noteContent(job);
      job.noteId = insertNote(tb, caller, { title, content, folderId: null, projectId: null, origin: 'voice' }).id;
    }
    return { noteId: job.noteId };
  });

  r.patch('/api/transcribe/:id/participants', async (c) => {
    const caller = authenticate(tb, c);
    const job = ownJob(tb, caller, c.params.id);
    const renames = (await c.json()).renames;
    if (!renames || typeof renames !== 'object' || Array.isArray(renames)) throw new HttpError(400, 'invalid_request', 'renames must be an object');
    for (const [speakerId, name] of Object.entries(renames as Record<string, unknown>)) {
      if (typeof name !== 'string' || !name.trim() || name.length > 80) throw new HttpError(400, 'invalid_request', 'Each name must be 1 to 80 characters');
      const entry = job.participants.find((p) => p.speakerId === speakerId);
      if (entry) Object.assign(entry, { name: name.trim(), confidence: 'high' });
      else job.participants.push({ speakerId, name: name.trim(), confidence: 'high' });
      for (const g of job.segments) if (g.speakerId === speakerId) g.speaker = name.trim();
    }
    return applyMutation(tb, caller, job);
  });

  r.post('/api/transcribe/:id/participants/merge', async (c) => {
    const caller = authenticate(tb, c);
    const job = ownJob(tb, caller, c.params.id);
    const b = await c.json();
    const into = job.participants.find((p) => p.speakerId === b.into);
    const from = Array.isArray(b.from) ? b.from.filter((f): f is string => typeof f === 'string' && f !== b.into) : [];
    if (!into || from.length === 0) throw new HttpError(400, 'invalid_request', 'into must name a speaker and from at least one other');
    job.participants = job.participants.filter((p) => !from.includes(p.speakerId));
    into.mergedFrom = [...new Set([...(into.mergedFrom ?? []), ...from])];
    for (const g of job.segments) {
      if (from.includes(g.speakerId)) Object.assign(g, { speakerId: into.speakerId, speaker: into.name ?? into.speakerId });
    }
    return applyMutation(tb, caller, job);
  });

  r.get('/api/transcription/usage', (c) => usageOf(stateOf(tb), authenticate(tb, c).user.id));

  r.get('/api/transcription/jobs', (c) => {
    const caller = authenticate(tb, c);
    const limit = Math.min(MAX_PAGE, Math.max(1, Number.parseInt(c.query.get('limit') ?? '20', 10) || 20));
    const start = Math.max(0, Number.parseInt(c.query.get('cursor') ?? '0', 10) || 0);
    const mine = stateOf(tb).jobs.filter((j) => j.userId === caller.user.id);
    const items = mine.slice(start, start + limit).map((j) => ({
      jobId: j.id,
      mode: j.mode,
      status: statusOf(stepOf(j)),
      createdAt: new Date(j.createdAt).toISOString(),
      durationSeconds: j.durationSeconds,
      snippet: cannedTranscript(j.mode).transcript.slice(0, 120),
      participantCount: j.mode === 'meeting' ? j.participants.length : 0,
      noteId: j.noteId,
      retainedUntil: stepOf(j) === 'awaiting_credit' ? retainedUntil(tb, j) : null,
    }));
    return { items, nextCursor: start + limit < mine.length ? String(start + limit) : null };
  });

  // Test hooks: GET the uploads seen; POST {email, usage?, steps?} sets an account's usage and the
  // status sequence of its next upload; DELETE forgets every job, usage and upload.
  r.get('/__testbed/transcription', () => ({ uploads: stateOf(tb).uploads }));
  r.post('/__testbed/transcription', async (c) => {
    const b = await c.json();
    const user = tb.db.prepare('SELECT id FROM users WHERE email = ? COLLATE NOCASE').get(String(b.email ?? '')) as { id: string } | undefined;
    if (!user) throw new HttpError(400, 'invalid_request', 'email must name a seeded account');
    const s = stateOf(tb);
    if (b.usage && typeof b.usage === 'object') s.usage.set(user.id, { ...usageOf(s, user.id), ...(b.usage as Partial<Usage>) });
    if (Array.isArray(b.steps)) s.script.set(user.id, b.steps as Step[]);
    return { usage: usageOf(s, user.id) };
  });
  r.delete('/__testbed/transcription', () => {
    states.delete(tb);
    return { success: true };
  });
}
