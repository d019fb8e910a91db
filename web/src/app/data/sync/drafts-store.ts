import { inject, Injectable } from '@angular/core';

import { registerUserDataCache } from '../../auth/local-user-data';
import { SYNC_ENV, type SyncEnv } from './sync-session';
import { isFinalAnswer } from './fallback-queue';

export const OFFLINE_DB = 'wexly-offline';
export const OFFLINE_DB_VERSION = 1;

export interface Draft {
  noteId: string;
  /** The account the draft belongs to; a draft of another account is never handed out. */
  accountId: string;
  title: string;
  content: string;
  updatedAt: number;
  synced: boolean;
}

export interface StoredMutation {
  id: string;
  accountId: string;
  type: string;
  endpoint: string;
  method: string;
  body?: unknown;
  createdAt: number;
}

/** The two object stores the drafts store needs; IndexedDB in the page, a map in tests. */
export interface OfflineTables {
  get<T>(store: 'drafts' | 'mutations', key: string): Promise<T | undefined>;
  put<T>(store: 'drafts' | 'mutations', value: T): Promise<void>;
  delete(store: 'drafts' | 'mutations', key: string): Promise<void>;
  all<T>(store: 'drafts' | 'mutations'): Promise<T[]>;
  clear(store: 'drafts' | 'mutations'): Promise<void>;
}

export function memoryTables(): OfflineTables {
  const maps = { drafts: new Map<string, unknown>(), mutations: new Map<string, unknown>() };
  const keyOf = (store: 'drafts' | 'mutations', v: unknown) => String((v as Record<string, unknown>)[store === 'drafts' ? 'noteId' : 'id']);
  return {
    get: async (s, k) => structuredClone(maps[s].get(k)) as never,
    put: async (s, v) => void maps[s].set(keyOf(s, v), structuredClone(v)),
    delete: async (s, k) => void maps[s].delete(k),
    all: async (s) => [...maps[s].values()].map((v) => structuredClone(v)) as never,
    clear: async (s) => maps[s].clear(),
  };
}

function request<T>(r: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
}

export function indexedDbTables(factory: IDBFactory = indexedDB): OfflineTables {
  let opened: Promise<IDBDatabase> | null = null;
  const open = () =>
    (opened ??= new Promise<IDBDatabase>((resolve, reject) => {
      const r = factory.open(OFFLINE_DB, OFFLINE_DB_VERSION);
      r.onupgradeneeded = () => {
        const db = r.result;
        if (!db.objectStoreNames.contains('drafts')) db.createObjectStore('drafts', { keyPath: 'noteId' });
        if (!db.objectStoreNames.contains('mutations')) db.createObjectStore('mutations', { keyPath: 'id' });
      };
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    }));
  const store = async (name: 'drafts' | 'mutations', mode: IDBTransactionMode) => (await open()).transaction(name, mode).objectStore(name);
  return {
    get: async (s, k) => request((await store(s, 'readonly')).get(k)),
    put: async (s, v) => void (await request((await store(s, 'readwrite')).put(v))),
    delete: async (s, k) => void (await request((await store(s, 'readwrite')).delete(k))),
    all: async (s) => request((await store(s, 'readonly')).getAll()),
    clear: async (s) => void (await request((await store(s, 'readwrite')).clear())),
  };
}

/**
 * Unsaved editor text per note, kept across restarts, and the stored failed writes. Both belong to the
 * signed-in account and are wiped with the rest of the user's data.
 */
export class OfflineStoreCore {
  constructor(
    private readonly env: SyncEnv,
    private readonly tables: OfflineTables,
  ) {}

  private account(): string {
    return this.env.session.user()?.id ?? '';
  }

  async saveDraft(noteId: string, title: string, content: string): Promise<void> {
    try {
      await this.tables.put<Draft>('drafts', { noteId, accountId: this.account(), title, content, updatedAt: this.env.now(), synced: false });
    } catch (e) {
      console.warn('[OfflineStore] saveDraft failed:', e);
    }
  }

  async getDraft(noteId: string): Promise<Draft | null> {
    try {
      const d = await this.tables.get<Draft>('drafts', noteId);
      return d && d.accountId === this.account() ? d : null;
    } catch {
      return null;
    }
  }

  async deleteDraft(noteId: string): Promise<void> {
    await this.tables.delete('drafts', noteId).catch(() => undefined);
  }

  async markSynced(noteId: string): Promise<void> {
    const d = await this.getDraft(noteId);
    if (d) await this.tables.put<Draft>('drafts', { ...d, synced: true }).catch(() => undefined);
  }

  async queueMutation(m: Omit<StoredMutation, 'id' | 'accountId' | 'createdAt'>): Promise<void> {
    const id = `${this.env.now().toString(16)}-${Math.random().toString(16).slice(2, 10)}`;
    await this.tables.put<StoredMutation>('mutations', { ...m, id, accountId: this.account(), createdAt: this.env.now() }).catch(() => undefined);
  }

  /** Replays the stored writes of this account to the service; a write is removed only on a final answer. */
  async replayMutations(): Promise<void> {
    const account = this.account();
    if (!account) return;
    const all = await this.tables.all<StoredMutation>('mutations').catch(() => [] as StoredMutation[]);
    const mine = all.filter((m) => m.accountId === account).sort((a, b) => a.createdAt - b.createdAt);
    // Writes are replayed only to the service; anything else stored here is dropped unsent.
    for (const m of mine) {
      if (!m.endpoint.startsWith(this.env.apiBase + '/')) await this.tables.delete('mutations', m.id).catch(() => undefined);
    }
    for (const m of mine) {
      if (!m.endpoint.startsWith(this.env.apiBase + '/')) continue;
      let status = 0;
      try {
        const headers: Record<string, string> = { 'Content-Type': 'application/json' };
        const token = this.env.session.accessToken();
        if (token) headers['Authorization'] = `Bearer ${token}`;
        const csrf = this.env.session.csrfToken();
        if (csrf) headers['X-CSRF-Token'] = csrf;
        const res = await this.env.fetch(m.endpoint, {
          method: m.method,
          credentials: 'include',
          headers,
          body: m.body === undefined ? undefined : JSON.stringify(m.body),
        });
        status = res.status;
      } catch {
        status = 0;
      }
      if (isFinalAnswer(status)) await this.tables.delete('mutations', m.id).catch(() => undefined);
      else return;
    }
  }

  async clearAll(): Promise<void> {
    await this.tables.clear('drafts');
    await this.tables.clear('mutations');
  }
}

@Injectable({ providedIn: 'root' })
export class OfflineStore extends OfflineStoreCore {
  constructor() {
    super(inject(SYNC_ENV), typeof indexedDB === 'undefined' ? memoryTables() : indexedDbTables());
    registerUserDataCache('drafts', () => this.clearAll());
    if (typeof window !== 'undefined') window.addEventListener('online', () => void this.replayMutations());
  }
}
