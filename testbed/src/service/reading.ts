// What each account's reading of its notes adds up to: openings and active time, which note records carry as
// `engagement`.
import type { Context } from '../context.ts';
import type { NoteRow } from './records.ts';

interface Totals {
  firstOpenedAt: number;
  lastOpenedAt: number;
  totalActiveTimeMs: number;
  openCount: number;
}

const totals = new WeakMap<Context, Map<string, Totals>>();

/**
 * Readings are kept per reader and per copy of a note: a reset seeds the notes again with the same ids and a new
 * creation time.
 */
const key = (userId: string, n: NoteRow) => `${userId}:${n.id}@${n.created_at}`;

function totalsOf(tb: Context): Map<string, Totals> {
  let map = totals.get(tb);
  if (!map) totals.set(tb, (map = new Map()));
  return map;
}

function reading(tb: Context, userId: string, n: NoteRow): Totals {
  const map = totalsOf(tb);
  let t = map.get(key(userId, n));
  if (!t) {
    const now = tb.now();
    map.set(key(userId, n), (t = { firstOpenedAt: now, lastOpenedAt: now, totalActiveTimeMs: 0, openCount: 0 }));
  }
  return t;
}

/** The reader fetched the whole note to open it. */
export function noteOpened(tb: Context, userId: string, n: NoteRow): void {
  const t = reading(tb, userId, n);
  t.openCount++;
  t.lastOpenedAt = tb.now();
}

/** A reading report. One for a note never fetched (opened from the app's own copy) counts as its opening. */
export function addActiveTime(tb: Context, userId: string, n: NoteRow, ms: number): void {
  const t = reading(tb, userId, n);
  if (t.openCount === 0) t.openCount = 1;
  t.totalActiveTimeMs += ms;
}

/** The reader's own record of a note, or null when they never opened it. */
export function engagementOf(tb: Context, userId: string, n: NoteRow) {
  const t = totalsOf(tb).get(key(userId, n));
  if (!t) return null;
  return {
    firstOpenedAt: tb.iso(t.firstOpenedAt),
    lastOpenedAt: tb.iso(t.lastOpenedAt),
    totalActiveTimeMs: t.totalActiveTimeMs,
    openCount: t.openCount,
    readState: n.read_state,
  };
}

export function forgetReadings(tb: Context): void {
  totalsOf(tb).clear();
}
