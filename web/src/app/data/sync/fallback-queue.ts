import { inject, Injectable } from '@angular/core';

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

const OLD_NOTE_PATH = /^\/notes\/([^/?#]+)$/;

/** An entry of the old form (a direct REST write of one note) as the push it stands for. */
export function convertLegacy(entry: FallbackEntry): FallbackEntry | null {
  if (entry.path === PUSH_PATH) return entry;
  const m = OLD_NOTE_PATH.exec(entry.path);
  if (!m) return null;
  const method = entry.method.toUpperCase();
  const op = method === 'DELETE' ? 'delete' : method === 'POST' ? 'insert' : method === 'PUT' || method === 'PATCH' ? 'update' : null;
  if (!op) return null;
  const raw = entry.body && typeof entry.body === 'object' ? { ...(entry.body as Record<string, unknown>) } : {};
  delete raw['client_updated_at'];
  const payload = op === 'delete' ? {} : raw;
  const sync: SyncOp = { table: 'notes', op, id: decodeURIComponent(m[1]), payload, client_updated_at: entry.createdAt };
  return { ...entry, method: 'POST', path: PUSH_PATH, body: { ops: [sync] } };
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

/** A write the stored entry can be given up for: a success, or a refusal that will not change on a retry. */
export function isFinalAnswer(status: number): boolean {
  if (status >= 200 && status < 300) return true;
  return status >= 400 && status < 500 && ![401, 403, 408, 429].includes(status);
}

/**
 * Writes that could not be recorded in the local database wait here, in local storage, and are pushed
 * in order when the device is online and the user is signed in.
 */
export class FallbackQueueCore {
  private draining: Promise<void> | null = null;

  constructor(
    private readonly env: SyncEnv,
    private readonly storage: KeyValueStorage | null = typeof localStorage === 'undefined' ? null : localStorage,
    private readonly isOnline: () => boolean = () => typeof navigator === 'undefined' || navigator.onLine !== false,
  ) {}

  read(): FallbackEntry[] {
    if (!this.storage) return [];
    try {
      this.storage.removeItem(LEGACY_FALLBACK_KEY);
      const v = JSON.parse(this.storage.getItem(FALLBACK_KEY) ?? '[]') as unknown;
      return Array.isArray(v) ? (v as FallbackEntry[]) : [];
    } catch {
      return [];
    }
  }

  private write(entries: FallbackEntry[]): boolean {
    if (!this.storage) return false;
    try {
      if (entries.length) this.storage.setItem(FALLBACK_KEY, JSON.stringify(entries));
      else this.storage.removeItem(FALLBACK_KEY);
      return true;
    } catch (e) {
      console.error(`${PREFIX} localStorage quota exceeded — mutation cannot be persisted offline:`, (e as Error)?.name ?? 'error');
      return false;
    }
  }

  enqueue(input: NewFallbackEntry): boolean {
    const user = this.env.session.user();
    if (!user?.id || !user.companyId) return false;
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
    entries.push(entry);
    if (entries.length > FALLBACK_CAP) entries = entries.slice(entries.length - FALLBACK_CAP);
    return this.write(entries);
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
    if (!entries.length) return;
    for (const stored of entries) {
      if (stored.accountId !== user.id || stored.companyId !== user.companyId) continue;
      const entry = convertLegacy(stored);
      let status = 0;
      if (entry) {
        try {
          const res = await this.env.fetch(`${this.env.apiBase}${PUSH_PATH}`, {
            method: 'POST',
            credentials: 'include',
            headers: syncHeaders(this.env.session, true),
            body: JSON.stringify(entry.body ?? {}),
          });
          status = res.status;
        } catch (e) {
          console.warn(`${PREFIX} push failed:`, (e as Error)?.message ?? 'error');
        }
      }
      // An entry that cannot be turned into a push is dropped; it could never be sent.
      if (!entry || isFinalAnswer(status)) {
        this.write(this.read().filter((e) => e.id !== stored.id));
        continue;
      }
      if (status === 401 || status === 403) console.warn(`${PREFIX} push got auth-error:`, status);
      const attempts = stored.attempts + 1;
      if (attempts >= STUCK_ATTEMPTS) console.warn(`${PREFIX} entry stuck after many retries:`, stored.id, attempts);
      this.write(this.read().map((e) => (e.id === stored.id ? { ...e, attempts } : e)));
      return;
    }
  }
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
