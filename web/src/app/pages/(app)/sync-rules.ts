import type { OutboxEntry } from '../../data/sync/outbox';

export type SyncTab = 'pending' | 'failed' | 'synced';
export type BannerKind = 'offline' | 'failed' | 'syncing' | 'ok';

export const SYNC_TABS: readonly SyncTab[] = ['pending', 'failed', 'synced'];
export const SYNCED_LIMIT = 50;
export const SYNC_REFRESH_MS = 2_000;

export interface SyncLists {
  pending: OutboxEntry[];
  failed: OutboxEntry[];
  synced: OutboxEntry[];
}

/** Splits the entries (newest first) by tab; settled entries, conflicts included, keep only the newest 50. */
export function splitEntries(entries: readonly OutboxEntry[]): SyncLists {
  const pending = entries.filter((e) => e.status === 'pending');
  const failed = entries.filter((e) => e.status === 'failed');
  const synced = entries.filter((e) => e.status !== 'pending' && e.status !== 'failed').slice(0, SYNCED_LIMIT);
  return { pending, failed, synced };
}

export function bannerKind(online: boolean, pendingCount: number, failedCount: number): BannerKind {
  if (!online) return 'offline';
  if (failedCount > 0) return 'failed';
  if (pendingCount > 0) return 'syncing';
  return 'ok';
}

/** The tab the page opens on: failures first, the history when nothing waits. */
export function openingTab(pendingCount: number, failedCount: number): SyncTab {
  if (failedCount > 0) return 'failed';
  if (pendingCount === 0) return 'synced';
  return 'pending';
}

function text(value: unknown): string | null {
  return typeof value === 'string' && value.trim() !== '' ? value : null;
}

/**
 * The label of a row: the cached note title, else the payload's title (notes) or name (other tables), else the
 * placeholder and the start of the row id.
 */
export function itemText(entry: Pick<OutboxEntry, 'tableName' | 'rowId' | 'payload'>, cachedTitle: string | null | undefined, placeholder: string): string {
  const payload = entry.payload && typeof entry.payload === 'object' ? entry.payload : {};
  const label = entry.tableName === 'notes' ? (text(cachedTitle) ?? text(payload['title'])) : text(payload['name']);
  return label ?? `${placeholder} ${entry.rowId.slice(0, 8)}`;
}

export interface RelativeTime {
  key: 'justNow' | 'secondsAgo' | 'minutesAgo' | 'hoursAgo' | 'daysAgo';
  n: number;
}

/** The age of a moment in the largest whole unit, rounded down. */
export function relativeTime(at: number, now: number): RelativeTime {
  const s = Math.max(0, now - at) / 1000;
  if (s < 10) return { key: 'justNow', n: 0 };
  if (s < 60) return { key: 'secondsAgo', n: Math.floor(s) };
  if (s < 3600) return { key: 'minutesAgo', n: Math.floor(s / 60) };
  if (s < 86_400) return { key: 'hoursAgo', n: Math.floor(s / 3600) };
  return { key: 'daysAgo', n: Math.floor(s / 86_400) };
}

/** The error shown under an item: any but the settling marks. */
export function shownError(lastError: string | null): string | null {
  return lastError && lastError !== 'conflict' && lastError !== 'discarded' ? lastError : null;
}
