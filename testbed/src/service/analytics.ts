// The knowledge-base overview the analytics page shows, computed from the caller's notes, and a hook that
// gives an account a notification as another user's action would.
import { randomUUID } from 'node:crypto';
import { authenticate } from '../auth.ts';
import type { Context } from '../context.ts';
import { HttpError, oneOf, reply, str, type Router } from '../http.ts';
import type { NoteRow } from './records.ts';

const DAY = 86_400_000;
const WORDS_PER_MINUTE = 200;
const REVISITED = 5;
const NOTIFICATION_TYPES = ['note_shared', 'project_shared', 'share_revoked', 'permission_changed'] as const;

/** The time a note takes to read at 200 words a minute; the testbed's stand-in for measured reading time. */
function readingMs(content: string): number {
  const words = content.trim() ? content.trim().split(/\s+/).length : 0;
  return Math.round((words / WORDS_PER_MINUTE) * 60_000);
}

export function notesAnalytics(tb: Context, userId: string) {
  const now = tb.now();
  const notes = tb.db
    .prepare('SELECT * FROM notes WHERE user_id = ? AND deleted_at IS NULL AND is_trashed = 0')
    .all(userId) as NoteRow[];
  const readState = { unread: 0, skimmed: 0, read: 0, total: notes.length };
  const origins: Record<string, number> = {};
  const activity = { thisWeek: 0, lastWeek: 0 };
  let agentBacklog = 0;
  let neverOpened = 0;
  let compiledTruths = 0;
  let readingTotal = 0;
  let opened = 0;
  let readThisWeek = 0;
  for (const n of notes) {
    const state = n.read_state === 'skimmed' || n.read_state === 'read' ? n.read_state : 'unread';
    readState[state]++;
    const origin = n.origin || 'manual';
    origins[origin] = (origins[origin] ?? 0) + 1;
    const age = now - n.created_at;
    if (age < 7 * DAY) activity.thisWeek++;
    else if (age < 14 * DAY) activity.lastWeek++;
    if (n.created_by && n.created_by !== 'user' && state === 'unread') agentBacklog++;
    if (age > 7 * DAY && n.read_at === null && state === 'unread') neverOpened++;
    if (n.is_compiled_truth) compiledTruths++;
    if (n.read_at !== null) {
      opened++;
      readingTotal += readingMs(n.content);
      if (state === 'read' && now - n.read_at < 7 * DAY) readThisWeek++;
    }
  }
  const recentlyRevisited = notes
    .filter((n) => n.read_at !== null)
    .sort((a, b) => (b.read_at ?? 0) - (a.read_at ?? 0))
    .slice(0, REVISITED)
    .map((n) => ({ id: n.id, title: n.title, readAt: tb.iso(n.read_at) }));
  return {
    readState,
    origins,
    activity,
    agentBacklog,
    neverOpened,
    compiledTruths,
    engagement: {
      avgTimePerNoteMs: opened ? Math.round(readingTotal / opened) : 0,
      totalReadingTimeMs: readingTotal,
      notesReadThisWeek: readThisWeek,
    },
    recentlyRevisited,
    // Projects are never shared with other members on the testbed.
    sharedProjects: [],
  };
}

export function analyticsRoutes(tb: Context, r: Router): void {
  r.get('/api/notes/analytics', (c) => notesAnalytics(tb, authenticate(tb, c).user.id));

  // POST /__testbed/notifications {email, type?, message, createdAt?}: a notification for that account.
  r.post('/__testbed/notifications', async (c) => {
    const b = await c.json();
    const email = str(b, 'email', { required: true, max: 320 })!;
    const user = tb.db.prepare('SELECT id FROM users WHERE email = ?').get(email) as { id: string } | undefined;
    if (!user) throw new HttpError(404, 'not_found', 'Unknown account');
    const type = b.type === undefined ? 'note_shared' : oneOf(b.type, 'type', NOTIFICATION_TYPES, false)!;
    const message = str(b, 'message', { required: true, max: 2000 })!;
    const at = b.createdAt === undefined ? tb.now() : Date.parse(String(b.createdAt));
    if (!Number.isFinite(at)) throw new HttpError(400, 'invalid_request', 'createdAt must be a date');
    const id = randomUUID();
    tb.db
      .prepare('INSERT INTO notifications(id, user_id, type, message, is_read, created_at) VALUES (?, ?, ?, ?, 0, ?)')
      .run(id, user.id, type, message, at);
    return reply(201, { id });
  });
}
