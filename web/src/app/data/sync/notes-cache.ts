import { inject, Injectable, signal } from '@angular/core';

import { registerUserDataCache } from '../../auth/local-user-data';
import { parseSnapshot } from '../../auth/session-user';
import { I18n } from '../../i18n/i18n';
import { ToastService } from '../../shell/toast.service';
import type { LocalDbAdapter, TxHandle } from '../local-db/types';
import { LocalDbFallbackQueue, type FallbackQueueCore } from './fallback-queue';
import { Outbox, type OutboxCore } from './outbox';
import { epochMs, SYNC_ENV, syncHeaders, type SyncEnv, type SyncOp } from './sync-session';

export const PULL_LIMIT = 500;

/** A note as this device keeps it. Times are epoch ms. */
export interface LocalNote {
  id: string;
  userId: string;
  folderId: string | null;
  title: string;
  content: string;
  isPinned: boolean;
  isTrashed: boolean;
  tags: string[] | null;
  versionHash: string | null;
  createdAt: number;
  updatedAt: number;
  deletedAt: number | null;
}

export interface LocalFolder {
  id: string;
  userId: string;
  parentId: null;
  name: string;
  color: null;
  createdAt: number;
  updatedAt: number;
  deletedAt: number | null;
}

export type NotePatch = Partial<Pick<LocalNote, 'title' | 'content' | 'folderId' | 'isPinned' | 'isTrashed' | 'tags'>>;

export interface NewNote {
  id?: string;
  title: string;
  content: string;
  folderId?: string | null;
  isPinned?: boolean;
  tags?: string[] | null;
}

type Sql = { sql: string; params: unknown[] };

function parseTags(v: unknown): string[] | null {
  if (Array.isArray(v)) return v.filter((t): t is string => typeof t === 'string');
  if (typeof v === 'string' && v !== '') {
    try {
      const p = JSON.parse(v) as unknown;
      return Array.isArray(p) ? p.filter((t): t is string => typeof t === 'string') : null;
    } catch {
      return null;
    }
  }
  return null;
}

const flag = (v: unknown) => v === true || v === 1 || v === '1' || v === 'true';
const textOr = (v: unknown, d: string | null) => (typeof v === 'string' ? v : d);

/** A service sync row or a local table row, as a local note. */
export function normaliseNote(raw: Record<string, unknown>, now: number, fallbackUser = ''): LocalNote {
  const g = (camel: string, snake: string) => (camel in raw ? raw[camel] : raw[snake]);
  return {
    id: String(raw['id']),
    userId: textOr(g('userId', 'user_id'), fallbackUser) ?? fallbackUser,
    folderId: textOr(g('folderId', 'folder_id'), null) || null,
    title: textOr(raw['title'], '') ?? '',
    content: textOr(raw['content'], '') ?? '',
    isPinned: flag(g('isPinned', 'is_pinned')),
    isTrashed: flag(g('isTrashed', 'is_trashed')),
    tags: parseTags(raw['tags']),
    versionHash: textOr(g('versionHash', 'version_hash'), null),
    createdAt: epochMs(g('createdAt', 'created_at')) ?? now,
    updatedAt: epochMs(g('updatedAt', 'updated_at')) ?? now,
    deletedAt: epochMs(g('deletedAt', 'deleted_at')),
  };
}

export function normaliseFolder(raw: Record<string, unknown>, now: number, fallbackUser = ''): LocalFolder {
  const g = (camel: string, snake: string) => (camel in raw ? raw[camel] : raw[snake]);
  return {
    id: String(raw['id']),
    userId: textOr(g('userId', 'user_id'), fallbackUser) ?? fallbackUser,
    parentId: null,
    name: textOr(raw['name'], '') ?? '',
    color: null,
    createdAt: epochMs(g('createdAt', 'created_at')) ?? now,
    updatedAt: epochMs(g('updatedAt', 'updated_at')) ?? now,
    deletedAt: epochMs(g('deletedAt', 'deleted_at')),
  };
}

const NOTE_COLUMNS = ['id', 'user_id', 'folder_id', 'title', 'content', 'is_pinned', 'is_trashed', 'tags', 'version_hash', 'created_at', 'updated_at', 'deleted_at'];
const FOLDER_COLUMNS = ['id', 'user_id', 'parent_id', 'name', 'color', 'created_at', 'updated_at', 'deleted_at'];

const NOTE_UPSERT = `INSERT INTO notes(id, user_id, folder_id, title, content, is_pinned, is_trashed, tags, version_hash, created_at, updated_at, deleted_at)
  VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)
  ON CONFLICT(id) DO UPDATE SET user_id = excluded.user_id, folder_id = excluded.folder_id, title = excluded.title,
    content = excluded.content, is_pinned = excluded.is_pinned, is_trashed = excluded.is_trashed, tags = excluded.tags,
    version_hash = excluded.version_hash, created_at = excluded.created_at, updated_at = excluded.updated_at, deleted_at = excluded.deleted_at`;

const FOLDER_UPSERT = `INSERT INTO folders(id, user_id, parent_id, name, color, created_at, updated_at, deleted_at)
  VALUES (?, ?, NULL, ?, NULL, ?, ?, ?)
  ON CONFLICT(id) DO UPDATE SET user_id = excluded.user_id, parent_id = NULL, name = excluded.name, color = NULL,
    created_at = excluded.created_at, updated_at = excluded.updated_at, deleted_at = excluded.deleted_at`;

export function noteUpsert(n: LocalNote): Sql {
  return {
    sql: NOTE_UPSERT,
    params: [n.id, n.userId, n.folderId, n.title, n.content, n.isPinned ? 1 : 0, n.isTrashed ? 1 : 0,
      n.tags ? JSON.stringify(n.tags) : null, n.versionHash, n.createdAt, n.updatedAt, n.deletedAt],
  };
}

function folderUpsert(f: LocalFolder): Sql {
  return { sql: FOLDER_UPSERT, params: [f.id, f.userId, f.name, f.createdAt, f.updatedAt, f.deletedAt] };
}

export function newLocalId(now = Date.now()): string {
  if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  const hex = Array.from({ length: 8 }, () => Math.floor(Math.random() * 16).toString(16)).join('');
  return `${hex}-${now.toString(16)}-fallback`;
}

interface TableSpec<T> {
  table: 'notes' | 'folders';
  /** The table's columns, as the live rows are read back. */
  columns: readonly string[];
  log: string;
  normalise(raw: Record<string, unknown>, now: number, user: string): T;
  upsert(row: T): Sql;
}

/**
 * A table the service keeps and this device mirrors: the list of the signed-in user's live rows, and the
 * page-by-page pull from the service, once per page life.
 */
abstract class SyncedTable<T extends { id: string; userId: string; updatedAt: number; deletedAt: number | null }> {
  protected readonly rows = signal<T[]>([]);
  private readonly refreshedAt = signal<number | null>(null);
  private readonly refreshError = signal<string | null>(null);
  readonly lastRefreshAt = this.refreshedAt.asReadonly();
  readonly lastRefreshError = this.refreshError.asReadonly();
  private pulled: Promise<void> | null = null;
  /** Whether the list holds the table's live rows as last read, so a pull that writes nothing need not read them again. */
  private listRead = false;

  constructor(
    protected readonly env: SyncEnv,
    protected readonly outbox: OutboxCore,
    private readonly spec: TableSpec<T>,
  ) {}

  /**
   * The local user: the signed-in user of the session on every runtime, else the snapshot the session left in the
   * local database ("" when there is neither).
   */
  protected async localUser(db: LocalDbAdapter | null): Promise<string> {
    const signedIn = this.env.session.user()?.id;
    if (signedIn) return signedIn;
    if (!db) return '';
    try {
      const rows = await db.query<{ value: string }>('SELECT value FROM auth_snapshot WHERE key = ?', ['user']);
      return parseSnapshot(rows.length ? String(rows[0].value) : null)?.id ?? '';
    } catch {
      return '';
    }
  }

  /** Starts the one pull of this page life; later calls answer the same promise. */
  ensureSynced(): Promise<void> {
    this.pulled ??= this.refresh();
    return this.pulled;
  }

  clearInMemoryCache(): void {
    this.rows.set([]);
    this.refreshedAt.set(null);
    this.refreshError.set(null);
    this.pulled = null;
    this.listRead = false;
  }

  async reload(): Promise<void> {
    const db = await this.env.db();
    if (!db) return;
    const user = await this.localUser(db);
    try {
      const rows = await this.liveRows(db, user);
      const now = this.env.now();
      this.rows.set(rows.map((r) => this.spec.normalise(r, now, user)));
      this.listRead = true;
    } catch (e) {
      console.warn(`${this.spec.log} reload failed:`, e);
    }
  }

  /**
   * The user's rows without deletion time, newest change first. They cross from the database as one JSON text:
   * taking every cell of a large table one by one costs several times more than the query itself. A database
   * without JSON functions answers the rows as they are.
   */
  private async liveRows(db: LocalDbAdapter, user: string): Promise<Record<string, unknown>[]> {
    const { table, columns } = this.spec;
    const live = `SELECT * FROM ${table} WHERE user_id = ? AND deleted_at IS NULL ORDER BY updated_at DESC`;
    let packed: unknown;
    try {
      const [answer] = await db.query<{ rows: unknown }>(
        `SELECT json_group_array(json_array(${columns.join(', ')})) AS rows FROM (${live})`,
        [user],
      );
      packed = answer?.rows;
    } catch {
      packed = undefined;
    }
    if (typeof packed !== 'string') return db.query(live, [user]);
    const rows = (JSON.parse(packed) as unknown[][]).map((cells) => {
      const row: Record<string, unknown> = {};
      for (let i = 0; i < columns.length; i++) row[columns[i]] = cells[i];
      return row;
    });
    // The order of an aggregate's input is the subquery's in practice, not by contract.
    return rows.sort((a, b) => Number(b['updated_at']) - Number(a['updated_at']));
  }

  async getById(id: string): Promise<T | null> {
    const db = await this.env.db();
    if (!db) return this.rows().find((r) => r.id === id) ?? null;
    const user = await this.localUser(db);
    try {
      const rows = await db.query(`SELECT * FROM ${this.spec.table} WHERE id = ? AND user_id = ?`, [id, user]);
      return rows.length ? this.spec.normalise(rows[0], this.env.now(), user) : null;
    } catch {
      return null;
    }
  }

  /** Pulls every page since the stored watermark. A failed page ends the pull without moving the watermark. */
  async refresh(): Promise<void> {
    const db = await this.env.db();
    if (!db) return;
    const user = await this.localUser(db);
    const path = `/api/sync/${this.spec.table}`;
    let since = 0;
    let wrote = false;
    try {
      const rows = await db.query<{ last_synced_at: number }>(
        'SELECT last_synced_at FROM sync_state WHERE table_name = ? AND user_id = ?',
        [this.spec.table, user],
      );
      since = rows.length ? Number(rows[0].last_synced_at) || 0 : 0;
    } catch {
      since = 0;
    }
    for (;;) {
      let page: { rows?: unknown; next_cursor?: unknown; has_more?: unknown };
      try {
        const res = await this.env.fetch(`${this.env.apiBase}/sync/${this.spec.table}?since=${encodeURIComponent(String(since))}&limit=${PULL_LIMIT}`, {
          method: 'GET',
          credentials: 'include',
          headers: syncHeaders(this.env.session, false, false),
        });
        if (res.status === 401) return;
        if (!res.ok) throw new Error(`HTTP ${res.status}`);
        page = (await res.json()) as typeof page;
      } catch (e) {
        console.warn(`${this.spec.log} sync ${path} failed:`, e);
        this.refreshError.set(String((e as Error)?.message ?? e));
        return;
      }
      const list = Array.isArray(page.rows) ? (page.rows as Record<string, unknown>[]) : [];
      const cursor = typeof page.next_cursor === 'number' ? page.next_cursor : Number(page.next_cursor);
      const unsettled = await this.outbox.unsettledRows(this.spec.table);
      const statements: Sql[] = [];
      for (const raw of list) {
        const row = this.spec.normalise(raw, this.env.now(), user);
        // A row with changes still waiting to be pushed keeps its local text; the push settles it.
        if (unsettled.has(row.id)) continue;
        statements.push(this.spec.upsert(row));
      }
      wrote ||= statements.length > 0;
      if (user && Number.isFinite(cursor)) {
        statements.push({
          sql: `INSERT INTO sync_state(table_name, user_id, last_synced_at) VALUES (?, ?, ?)
                ON CONFLICT(table_name, user_id) DO UPDATE SET last_synced_at = excluded.last_synced_at`,
          params: [this.spec.table, user, cursor],
        });
      }
      try {
        await db.transaction(async (tx: TxHandle) => {
          for (const s of statements) await tx.exec(s.sql, s.params);
        });
      } catch (e) {
        console.error(`${this.spec.log} applyDelta TXN failed:`, e);
        this.refreshError.set('applyDelta failed');
        return;
      }
      if (page.has_more !== true || !Number.isFinite(cursor) || cursor === since) break;
      since = cursor;
    }
    // Every local write keeps the list in step, so only rows the pull wrote need a new read.
    if (wrote || !this.listRead) await this.reload();
    this.refreshError.set(null);
    this.refreshedAt.set(this.env.now());
  }

  /** Writes a row the service answered with, unless newer local changes of it wait in the outbox. */
  protected async writeServerRow(raw: Record<string, unknown>, settledOutboxId?: number): Promise<void> {
    const db = await this.env.db();
    if (!db) return;
    const user = await this.localUser(db);
    const row = this.spec.normalise(raw, this.env.now(), user);
    const top = (await this.outbox.unsettledRows(this.spec.table)).get(row.id);
    if (top !== undefined && (settledOutboxId === undefined || top > settledOutboxId)) return;
    const s = this.spec.upsert(row);
    await db.exec(s.sql, s.params);
    this.putInList(row, user);
  }

  /** Puts one written row into the in-memory list (newest first), or takes it out when it is gone or not the user's. */
  protected putInList(row: T, user: string): void {
    this.rows.update((list) => {
      const rest = list.filter((r) => r.id !== row.id);
      if (row.deletedAt !== null || row.userId !== user) return rest;
      const at = rest.findIndex((r) => r.updatedAt <= row.updatedAt);
      return at < 0 ? [...rest, row] : [...rest.slice(0, at), row, ...rest.slice(at)];
    });
  }

  protected async deleteRow(id: string): Promise<void> {
    const db = await this.env.db();
    if (!db) return;
    await db.exec(`DELETE FROM ${this.spec.table} WHERE id = ?`, [id]);
    this.rows.update((rows) => rows.filter((r) => r.id !== id));
  }
}

export class CachedNotesCore extends SyncedTable<LocalNote> {
  readonly notesSignal = this.rows.asReadonly();

  constructor(
    env: SyncEnv,
    outbox: OutboxCore,
    private readonly fallback: FallbackQueueCore,
  ) {
    super(env, outbox, { table: 'notes', columns: NOTE_COLUMNS, log: '[CachedNotes]', normalise: normaliseNote, upsert: noteUpsert });
    outbox.registerResolvers('notes', {
      ok: (row, entry) => (row ? this.writeServerRow(row, entry.id) : undefined),
      conflict: (row, entry) => (row ? this.writeServerRow(row, entry.id) : this.deleteRow(entry.rowId)),
      failed: (message, entry) => console.error('[CachedNotes] outbox final failure:', entry.rowId, message),
    });
  }

  async create(input: NewNote): Promise<LocalNote> {
    void this.ensureSynced();
    const now = this.env.now();
    const db = await this.env.db();
    const note: LocalNote = {
      id: input.id ?? newLocalId(now),
      userId: db ? await this.localUser(db) : '',
      folderId: input.folderId ?? null,
      title: input.title,
      content: input.content,
      isPinned: input.isPinned ?? false,
      isTrashed: false,
      tags: input.tags ?? null,
      versionHash: null,
      createdAt: now,
      updatedAt: now,
      deletedAt: null,
    };
    const payload = { title: note.title, content: note.content, folderId: note.folderId, isPinned: note.isPinned, tags: note.tags };
    const written = await this.writeLocal(db, note);
    this.rows.update((rows) => [note, ...rows.filter((r) => r.id !== note.id)]);
    if (written) {
      await this.outbox.enqueue('notes', note.id, 'insert', { ...payload, client_updated_at: note.updatedAt });
    } else {
      const op: SyncOp = { table: 'notes', op: 'insert', id: note.id, payload, client_updated_at: note.updatedAt };
      this.fallback.enqueue({ id: note.id, method: 'POST', path: '/sync/push', body: { ops: [op] } });
    }
    return note;
  }

  /** Writes the change here first, then records it for the service. Never throws. */
  async update(id: string, patch: NotePatch): Promise<void> {
    void this.ensureSynced();
    const now = this.env.now();
    const db = await this.env.db();
    const current = db ? await this.getById(id) : null;
    if (!current) {
      const op: SyncOp = { table: 'notes', op: 'update', id, payload: { ...patch }, client_updated_at: now };
      this.fallback.enqueue({ method: 'POST', path: '/sync/push', body: { ops: [op] }, coalesceKey: id });
      return;
    }
    const next: LocalNote = { ...current, ...patch, updatedAt: now };
    if (!(await this.writeLocal(db, next))) {
      const op: SyncOp = { table: 'notes', op: 'update', id, payload: { ...patch }, client_updated_at: current.updatedAt };
      this.fallback.enqueue({ method: 'POST', path: '/sync/push', body: { ops: [op] }, coalesceKey: id });
      return;
    }
    this.rows.update((rows) => [next, ...rows.filter((r) => r.id !== id)].filter((r) => r.deletedAt === null));
    await this.outbox.enqueue('notes', id, 'update', { ...patch, client_updated_at: current.updatedAt });
  }

  /** A change the service already holds (a direct write): updates the local row without recording anything. */
  async applyLocal(id: string, patch: NotePatch): Promise<void> {
    const db = await this.env.db();
    const current = db ? await this.getById(id) : null;
    if (!current) return;
    const next = { ...current, ...patch };
    if (await this.writeLocal(db, next)) this.rows.update((rows) => rows.map((r) => (r.id === id ? next : r)));
  }

  /** Removes a row the service no longer holds for this user. */
  async removeLocal(id: string): Promise<void> {
    try {
      await this.deleteRow(id);
    } catch (e) {
      console.warn('[CachedNotes] remove failed:', e);
    }
  }

  /** True while local changes of the note still wait to be pushed. */
  async hasUnsettled(id: string): Promise<boolean> {
    return (await this.outbox.unsettledRows('notes')).has(id);
  }

  private async writeLocal(db: LocalDbAdapter | null, note: LocalNote): Promise<boolean> {
    if (!db) return false;
    try {
      const s = noteUpsert(note);
      return (await db.exec(s.sql, s.params)).rowsAffected > 0;
    } catch (e) {
      console.error('[CachedNotes] local write failed:', e);
      return false;
    }
  }
}

export class CachedFoldersCore extends SyncedTable<LocalFolder> {
  readonly foldersSignal = this.rows.asReadonly();

  constructor(env: SyncEnv, outbox: OutboxCore) {
    super(env, outbox, { table: 'folders', columns: FOLDER_COLUMNS, log: '[CachedFolders]', normalise: normaliseFolder, upsert: folderUpsert });
    outbox.registerResolvers('folders', {
      ok: (row, entry) => (row ? this.writeServerRow(row, entry.id) : undefined),
      conflict: (row, entry) => (row ? this.writeServerRow(row, entry.id) : this.deleteRow(entry.rowId)),
      failed: (message, entry) => console.error('[CachedFolders] outbox final failure:', entry.rowId, message),
    });
  }
}

/** How long the notice that this device keeps no offline copies stays up. */
export const LOCAL_COPIES_OFF_TOAST_MS = 10_000;

@Injectable({ providedIn: 'root' })
export class CachedNotesService extends CachedNotesCore {
  constructor() {
    super(inject(SYNC_ENV), inject(Outbox), inject(LocalDbFallbackQueue));
    registerUserDataCache('notes', () => this.clearInMemoryCache());
    const toast = inject(ToastService);
    const i18n = inject(I18n);
    // Said once per page life: without a local database the edits go to the browser's fallback stores.
    void this.env
      .db()
      .then((db) => {
        if (!db) toast.warning(i18n.t('app.sync.localCopiesOff'), i18n.t('app.sync.localCopiesOffTitle'), LOCAL_COPIES_OFF_TOAST_MS);
      })
      .catch(() => undefined);
  }
}

@Injectable({ providedIn: 'root' })
export class CachedFoldersService extends CachedFoldersCore {
  constructor() {
    super(inject(SYNC_ENV), inject(Outbox));
    registerUserDataCache('folders', () => this.clearInMemoryCache());
  }
}
