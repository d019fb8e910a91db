// Display rules of the workspace panels: file sizes, durations, relative times, revision groups, tags.

import type { Project } from '../../stores/records';

const KIB = 1024;
const MIB = 1024 * 1024;

export function fileSize(bytes: number): string {
  if (bytes < KIB) return `${bytes}B`;
  if (bytes < MIB) return `${Math.round(bytes / KIB)}KB`;
  return `${(bytes / MIB).toFixed(1)}MB`;
}

/** Time spent reading: the total is rounded to whole seconds before it is split, so "1m 60s" cannot appear. */
export function timeSpent(ms: number): string {
  const total = Math.round(Math.max(0, ms) / 1000);
  if (total < 60) return `${total}s`;
  const minutes = Math.floor(total / 60);
  const seconds = total % 60;
  return seconds ? `${minutes}m ${seconds}s` : `${minutes}m`;
}

export interface RelativeText {
  readonly key: string;
  readonly n?: number;
}

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

/** The info panel's relative time as a catalogue key with its count; null past 30 days (the date is shown). */
export function infoRelativeTime(thenMs: number, nowMs: number): RelativeText | null {
  const elapsed = Math.max(0, nowMs - thenMs);
  const minutes = Math.floor(elapsed / MINUTE);
  const hours = Math.floor(elapsed / HOUR);
  const days = Math.floor(elapsed / DAY);
  if (minutes < 1) return { key: 'app.editor.justNow' };
  if (minutes === 1) return { key: 'app.editor.minuteAgo' };
  if (minutes < 60) return { key: 'app.editor.minutesAgo', n: minutes };
  if (hours === 1) return { key: 'app.editor.hourAgo' };
  if (hours < 24) return { key: 'app.editor.hoursAgo', n: hours };
  if (days === 1) return { key: 'app.editor.dayAgo' };
  if (days < 30) return { key: 'app.editor.daysAgo', n: days };
  return null;
}

/** The timeline's fixed English time: "Just now", "5m ago", "3h ago", else the time of day. */
export function historyTime(thenMs: number, nowMs: number): string {
  const elapsed = Math.max(0, nowMs - thenMs);
  if (elapsed < MINUTE) return 'Just now';
  if (elapsed < HOUR) return `${Math.floor(elapsed / MINUTE)}m ago`;
  if (elapsed < DAY) return `${Math.floor(elapsed / HOUR)}h ago`;
  return new Date(thenMs).toLocaleTimeString('en-US', { hour: 'numeric', minute: '2-digit' });
}

const dayStart = (d: Date) => new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();

/** The timeline's group of a revision: "Today", "Yesterday", else "Nov 19" (with the year when not this year). */
export function historyGroup(thenMs: number, nowMs: number): string {
  const then = new Date(thenMs);
  const now = new Date(nowMs);
  const today = dayStart(now);
  const yesterday = dayStart(new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1));
  const start = dayStart(then);
  if (start === today) return 'Today';
  if (start === yesterday) return 'Yesterday';
  const opts: Intl.DateTimeFormatOptions = { month: 'short', day: 'numeric' };
  if (then.getFullYear() !== now.getFullYear()) opts.year = 'numeric';
  return then.toLocaleDateString('en-US', opts);
}

/** Items grouped under their label, groups in order of first appearance, items in the order given. */
export function groupInOrder<T>(items: readonly T[], label: (item: T) => string): { label: string; items: T[] }[] {
  const groups = new Map<string, T[]>();
  for (const item of items) {
    const key = label(item);
    const list = groups.get(key);
    if (list) list.push(item);
    else groups.set(key, [item]);
  }
  return [...groups].map(([l, list]) => ({ label: l, items: list }));
}

/** The tag list after adding typed text: trimmed and lower-cased; null when nothing changes. */
export function withTag(tags: readonly string[], typed: string): string[] | null {
  const tag = typed.trim().toLowerCase();
  if (!tag || tags.includes(tag)) return null;
  return [...tags, tag];
}

/** Team engagement is shown to a project's owner and to its admins. */
export function seesTeamEngagement(project: Pick<Project, 'permission' | 'role'> | null | undefined): boolean {
  if (!project) return false;
  return !project.permission || project.permission === 'owner' || project.role === 'admin';
}

export function percentOf(part: number, total: number): number {
  return total > 0 ? Math.round((part / total) * 100) : 0;
}
