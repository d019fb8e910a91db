import { inject, Injectable, signal } from '@angular/core';

import { registerUserDataCache } from '../../auth/local-user-data';
import { SYNC_ENV, syncHeaders, type SyncEnv, type SyncOp } from './sync-session';

export const FALLBACK_KEY = 'wexly:localdb-fallback-queue:v2';
export const LEGACY_FALLBACK_KEY = 'wexly:localdb-fallback-queue:v1';
export const FALLBACK_CAP = 500;
export const STUCK_ATTEMPTS = 10;
const PUSH_PATH = '/sync/push';
const PREFIX = '[LocalDbFallbackQueue]';

export interface FallbackEntry {
  id: string;
  method: string;
  path: string;
  body?: unknown;
  coalesceKey?: string;
  accountId: string;
  companyId: string;
  createdAt: number;
  attempts: number;
}

export type NewFallbackEntry = Pick<FallbackEntry, 'method' | 'path' | 'body' | 'coalesceKey'> & { id?: string };

export interface KeyValueStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

function pushOps(entry: FallbackEntry): SyncOp[] | null {
  const ops = (entry.body as { ops?: unknown } | undefined)?.ops;
  return Array.isArray(ops) ? (ops as SyncOp[]) : null;
}

const METHODS = new Set(['POST', 'PUT', 'DELETE']);
const OLD_NOTE_PATH = /^\/notes\/([0-9a-fA-F-]{36})$/;
const INSERT_FIELDS = ['title', 'content', 'folderId', 'isPinned', 'tags'] as const;

/** An entry of the earlier form (a direct call on one note) as the push it stands for; any other entry as it is. */
export function convertLegacy(entry: FallbackEntry): FallbackEntry {
  const body = entry.body && typeof entry.body === 'object' && !Array.isArray(entry.body) ? (entry.body as Record<string, unknown>) : {};
  let op: SyncOp['op'] | null = null;
  let id = entry.id;
  let payload: Record<string, unknown> = {};
  if (entry.method === 'POST' && entry.path === '/notes') {
    op = 'insert';
    for (const f of INSERT_FIELDS) if (f in body) payload[f] = body[f];
  } else {
    const m = OLD_NOTE_PATH.exec(entry.path);
    if (m && (entry.method === 'PUT' || entry.method === 'DELETE')) {
      op = entry.method === 'PUT' ? 'update' : 'delete';
      id = m[1];
      if (op === 'update') {
        const { client_updated_at: _stamp, ...rest } = body;
        payload = rest;
      }
    }
  }
  if (!op) return entry;
  const sync: SyncOp = { table: 'notes', op, id, payload, client_updated_at: entry.createdAt };
  return { ...entry, method: 'POST', path: PUSH_PATH, body: { ops: [sync] } };
}

/** A stored entry counts only with its texts, a known method and numeric times; anything else is dropped on read. */
export function validEntry(v: unknown): v is FallbackEntry {
  if (!v || typeof v !== 'object' || Array.isArray(v)) return false;
  const e = v as Record<string, unknown>;
  const text = (k: string) => typeof e[k] === 'string';
  const num = (k: string) => typeof e[k] === 'number' && Number.isFinite(e[k]);
  return text('accountId') && text('companyId') && text('id') && text('path') && METHODS.has(e['method'] as string) && num('createdAt') && num('attempts');
}

/** Merges an older update of the same note under a newer one: no field is lost, the oldest base time is kept. */
export function coalesce(older: FallbackEntry, newer: FallbackEntry): FallbackEntry {
  const a = pushOps(older);
  const b = pushOps(newer);
  if (!a || !b || a.length !== 1 || b.length !== 1) return newer;
  const [o] = a;
  const [n] = b;
  if (o.id !== n.id || o.table !== n.table) return newer;
  // An insert followed by updates stays an insert carrying the latest fields.
  const op = o.op === 'insert' && n.op === 'update' ? 'insert' : n.op;
  if (n.op === 'delete') return newer;
  const merged: SyncOp = {
    ...n,
    op,
    payload: { ...o.payload, ...n.payload },
    client_updated_at: Math.min(o.client_updated_at, n.client_updated_at),
  };
  return { ...newer, createdAt: Math.min(older.createdAt, newer.createdAt), body: { ops: [merged] } };
}

/** A stored failed write can be given up for this answer: a success, or a refusal that will not change on a retry. */
export function isFinalAnswer(status: number): boolean {
  if (status >= 200 && status < 300) return true;
  return status >= 400 && status < 500 && ![401, 403, 408, 429].includes(status);
}

/**
 * Writes that could not be recorded in the local database wait here, in local storage, and are sent in order
 * when the device is online and the user is signed in. A refused entry keeps its place with one more attempt.
 */
export class FallbackQueueCore {
  private draining: Promise<void> | null = null;
  private readonly count = signal(0);
  readonly pendingCount = this.count.asReadonly();

  constructor(
    private readonly env: SyncEnv,
    private readonly storage: KeyValueStorage | null = typeof localStorage === 'undefined' ? null : localStorage,
    private readonly isOnline: () => boolean = () => typeof navigator === 'undefined' || navigator.onLine !== false,
  ) {
    this.count.set(this.read().length);
  }

  read(): FallbackEntry[] {
    if (!this.storage) return [];
    try {
      this.storage.removeItem(LEGACY_FALLBACK_KEY);
      const v = JSON.parse(this.storage.getItem(FALLBACK_KEY) ?? '[]') as unknown;
      return Array.isArray(v) ? v.filter(validEntry).map(convertLegacy) : [];
    } catch {
      return [];
    }
  }

  private write(entries: FallbackEntry[]): boolean {
    if (!this.storage) return false;
    try {
      if (entries.length) this.storage.setItem(FALLBACK_KEY, JSON.stringify(entries));
      else this.storage.removeItem(FALLBACK_KEY);
      this.count.set(entries.length);
      return true;
    } catch (e) {
      if (isQuotaError(e)) console.error(`${PREFIX} localStorage quota exceeded — mutation cannot be persisted offline:`, (e as Error)?.name ?? 'error');
      else console.error(`${PREFIX} persist failed:`, (e as Error)?.name ?? 'error');
      return false;
    }
  }

  enqueue(input: NewFallbackEntry): boolean {
    if (!this.storage) return false;
    const user = this.env.session.user();
    if (!user?.id || !user.companyId) return false;
    try {
      let entry: FallbackEntry = {
        id: input.id ?? newEntryId(),
        method: input.method,
        path: input.path,
        body: input.body,
        coalesceKey: input.coalesceKey,
        accountId: user.id,
        companyId: user.companyId,
        createdAt: this.env.now(),
        attempts: 0,
      };
      let entries = this.read();
      if (entry.coalesceKey) {
        const key = entry.coalesceKey;
        const same = (e: FallbackEntry) => e.coalesceKey === key && e.accountId === user.id && e.companyId === user.companyId;
        for (const older of entries.filter(same)) entry = coalesce(older, entry);
        entries = entries.filter((e) => !same(e));
      }
      if (entries.length >= FALLBACK_CAP) entries = entries.slice(entries.length - (FALLBACK_CAP - 1));
      if (!this.write([...entries, entry])) return false;
    } catch (e) {
      console.error(`${PREFIX} enqueue failed:`, (e as Error)?.message ?? 'error');
      return false;
    }
    // Sent once the caller's own work is done, so a burst of edits shares one drain.
    queueMicrotask(() => void this.drain());
    return true;
  }

  clear(): void {
    this.write([]);
  }

  drain(): Promise<void> {
    this.draining ??= this.walk().finally(() => (this.draining = null));
    return this.draining;
  }

  private async walk(): Promise<void> {
    if (!this.isOnline()) return;
    const user = this.env.session.user();
    if (!user?.id || !user.companyId) return;
    if (!this.env.session.accessToken() && !this.env.session.cookieSession()) return;
    const entries = this.read();
    for (const entry of entries) {
      if (entry.accountId !== user.id || entry.companyId !== user.companyId) continue;
      // Entries queued meanwhile stay: each outcome is applied to the queue as it is stored now.
      if (await this.send(entry)) {
        this.write(this.read().filter((e) => e.id !== entry.id));
        continue;
      }
      const attempts = entry.attempts + 1;
      if (attempts >= STUCK_ATTEMPTS) console.warn(`${PREFIX} entry stuck after many retries:`, entry.id, attempts);
      this.write(this.read().map((e) => (e.id === entry.id ? { ...e, attempts } : e)));
      return;
    }
  }

  /** True when the service took the entry (2xx); any other answer or none counts as a failure. */
  private async send(entry: FallbackEntry): Promise<boolean> {
    const hasBody = entry.body !== undefined;
    try {
      const res = await this.env.fetch(`${this.env.apiBase}${entry.path}`, {
        method: entry.method,
        credentials: 'include',
        headers: syncHeaders(this.env.session, true, hasBody),
        body: hasBody ? JSON.stringify(entry.body) : undefined,
      });
      if (res.status === 401 || res.status === 403) console.warn(`${PREFIX} push got auth-error:`, res.status);
      return res.status >= 200 && res.status < 300;
    } catch (e) {
      console.warn(`${PREFIX} push failed:`, (e as Error)?.message ?? 'error');
      return false;
    }
  }
}

function isQuotaError(e: unknown): boolean {
  const err = e as { name?: unknown; code?: unknown } | null;
  return err?.name === 'QuotaExceededError' || err?.name === 'NS_ERROR_DOM_QUOTA_REACHED' || err?.code === 22;
}

function newEntryId(): string {
  return typeof crypto !== 'undefined' && 'randomUUID' in crypto ? crypto.randomUUID() : `${Date.now().toString(16)}-${Math.random().toString(16).slice(2)}`;
}

@Injectable({ providedIn: 'root' })
export class LocalDbFallbackQueue extends FallbackQueueCore {
  constructor() {
    super(inject(SYNC_ENV));
    registerUserDataCache('fallback', () => this.clear());
    if (typeof window !== 'undefined') {
      window.addEventListener('online', () => void this.drain());
      setTimeout(() => void this.drain(), 0);
    }
  }
}
