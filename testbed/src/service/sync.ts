// Synchronisation: the push of queued operations and the paged pulls of notes and folders.
// A change is a conflict only when another writer changed the row after the operation's
// client_updated_at; the caller's own later changes never conflict with it.
import { randomUUID } from 'node:crypto';
import { authenticate, type Caller } from '../auth.ts';
import type { Context } from '../context.ts';
import { nextSeq } from '../db.ts';
import { HttpError, type Router } from '../http.ts';
import {
  changeNote, editorOf, folderSyncRow, getNote, insertNote, noteSyncRow, type FolderRow, type NoteChange, type NoteRow,
} from './records.ts';

const MAX_OPS = 500;
/** Operations kept for GET /__testbed/pushes. */
const PUSH_LOG_MAX = 10_000;
const MAX_TITLE = 500;

export interface Op {
  table: string;
  op: string;
  id: string;
  payload: Record<string, unknown>;
  client_updated_at: number;
}

interface Result {
  id: unknown;
  status: string;
  serverRow?: unknown;
  message?: string;
}

class OpRefused extends Error {
  constructor(
    readonly status: string,
    message: string,
    readonly serverRow?: unknown,
  ) {
    super(message);
  }
}

const invalid = (m: string) => new OpRefused('invalid', m);

function readOp(raw: unknown): Op {
  if (!raw || typeof raw !== 'object') throw invalid('operation must be an object');
  const o = raw as Record<string, unknown>;
  if (typeof o.id !== 'string' || !o.id || o.id.length > 100) throw invalid('id must be a non-empty text');
  if (o.table !== 'notes' && o.table !== 'folders') throw invalid('unsupported table');
  if (o.op !== 'insert' && o.op !== 'update' && o.op !== 'delete') throw invalid('op must be insert, update or delete');
  const payload = o.payload ?? {};
  if (typeof payload !== 'object' || Array.isArray(payload)) throw invalid('payload must be an object');
  if (typeof o.client_updated_at !== 'number' || !Number.isFinite(o.client_updated_at)) {
    throw invalid('client_updated_at must be a number');
  }
  return { table: o.table, op: o.op, id: o.id, payload: payload as Record<string, unknown>, client_updated_at: o.client_updated_at };
}

function text(p: Record<string, unknown>, k: string, max?: number): string | undefined {
  const v = p[k];
  if (v === undefined) return undefined;
  if (v === null) return '';
  if (typeof v !== 'string') throw invalid(`${k} must be a text`);
  if (max !== undefined && v.length > max) throw invalid(`${k} is too long`);
  return v;
}

function flag(p: Record<string, unknown>, k: string): boolean | undefined {
  const v = p[k];
  if (v === undefined || v === null) return undefined;
  if (typeof v !== 'boolean') throw invalid(`${k} must be a boolean`);
  return v;
}

function tags(p: Record<string, unknown>): string[] | null | undefined {
  const v = p.tags;
  if (v === undefined) return undefined;
  if (v === null) return null;
  if (!Array.isArray(v) || v.some((t) => typeof t !== 'string')) throw invalid('tags must be a list of texts');
  return v as string[];
}

/** The folder a pushed note goes to: the caller's live folder, nothing for an unknown one. */
function placement(tb: Context, caller: Caller, folderId: unknown): { folder_id: string | null; project_id: string | null } {
  if (folderId === null || folderId === undefined || folderId === '') return { folder_id: null, project_id: null };
  if (typeof folderId !== 'string') throw invalid('folderId must be a text');
  const f = tb.db.prepare('SELECT * FROM folders WHERE id = ?').get(folderId) as FolderRow | undefined;
  if (f && f.user_id !== caller.user.id) throw new OpRefused('forbidden', 'Permission denied');
  if (!f || f.deleted_at !== null) return { folder_id: null, project_id: null };
  return { folder_id: f.id, project_id: f.project_id };
}

function applyNoteOp(tb: Context, caller: Caller, op: Op): Result {
  const existing = getNote(tb, op.id);
  if (existing && existing.user_id !== caller.user.id) throw new OpRefused('forbidden', 'Permission denied');
  const p = op.payload;
  if (op.op === 'insert') {
    // A re-sent insert (lost answer, two delivery paths) is answered with the row as it stands.
    if (existing) return { id: op.id, status: 'ok', serverRow: noteSyncRow(tb, existing) };
    const where = placement(tb, caller, p.folderId);
    const created = op.client_updated_at > 0 && op.client_updated_at <= tb.now() ? op.client_updated_at : undefined;
    const n = insertNote(tb, caller, {
      id: op.id, title: text(p, 'title', MAX_TITLE) ?? '', content: text(p, 'content') ?? '',
      folderId: where.folder_id, projectId: where.project_id, isPinned: flag(p, 'isPinned'), tags: tags(p), createdAt: created,
    });
    return { id: op.id, status: 'ok', serverRow: noteSyncRow(tb, n) };
  }
  if (!existing) throw new OpRefused('not_found', 'Note not found');
  if (existing.deleted_at !== null) {
    if (op.op === 'delete') return { id: op.id, status: 'ok', serverRow: noteSyncRow(tb, existing) };
    throw new OpRefused('conflict', 'The note was deleted', noteSyncRow(tb, existing));
  }
  if (existing.writer !== caller.writer && existing.updated_at > op.client_updated_at) {
    throw new OpRefused('conflict', 'The note was changed by another writer', noteSyncRow(tb, existing));
  }
  let change: NoteChange;
  if (op.op === 'delete') {
    change = { deleted_at: tb.now(), is_trashed: 1 };
  } else {
    change = {};
    const title = text(p, 'title', MAX_TITLE);
    const content = text(p, 'content');
    const pinned = flag(p, 'isPinned');
    const trashed = flag(p, 'isTrashed');
    const t = tags(p);
    if (title !== undefined) change.title = title;
    if (content !== undefined) change.content = content;
    if (pinned !== undefined) change.is_pinned = pinned ? 1 : 0;
    if (trashed !== undefined) change.is_trashed = trashed ? 1 : 0;
    if (t !== undefined) change.tags = t ? JSON.stringify(t) : null;
    if ('folderId' in p) Object.assign(change, placement(tb, caller, p.folderId));
  }
  return { id: op.id, status: 'ok', serverRow: noteSyncRow(tb, changeNote(tb, existing, change, editorOf(caller))) };
}

function applyFolderOp(tb: Context, caller: Caller, op: Op): Result {
  const existing = tb.db.prepare('SELECT * FROM folders WHERE id = ?').get(op.id) as FolderRow | undefined;
  if (existing && existing.user_id !== caller.user.id) throw new OpRefused('forbidden', 'Permission denied');
  const now = tb.now();
  if (op.op === 'insert') {
    if (!existing) {
      const name = text(op.payload, 'name', 200) ?? '';
      tb.db
        .prepare(
          `INSERT INTO folders(id, user_id, project_id, name, sort_order, created_at, updated_at, seq, writer)
           VALUES (?, ?, NULL, ?, 0, ?, ?, ?, ?)`,
        )
        .run(op.id, caller.user.id, name, now, now, nextSeq(tb.db), caller.writer);
    }
  } else {
    if (!existing) throw new OpRefused('not_found', 'Folder not found');
    if (existing.deleted_at !== null && op.op !== 'delete') {
      throw new OpRefused('conflict', 'The folder was deleted', folderSyncRow(tb, existing));
    }
    if (existing.writer !== caller.writer && existing.updated_at > op.client_updated_at) {
      throw new OpRefused('conflict', 'The folder was changed by another writer', folderSyncRow(tb, existing));
    }
    if (op.op === 'delete' && existing.deleted_at === null) {
      tb.db.prepare('UPDATE folders SET deleted_at = ?, updated_at = ?, seq = ?, writer = ? WHERE id = ?').run(now, now, nextSeq(tb.db), caller.writer, op.id);
    } else if (op.op === 'update') {
      const name = text(op.payload, 'name', 200);
      if (name !== undefined) {
        tb.db.prepare('UPDATE folders SET name = ?, updated_at = ?, seq = ?, writer = ? WHERE id = ?').run(name, now, nextSeq(tb.db), caller.writer, op.id);
      }
    }
  }
  const row = tb.db.prepare('SELECT * FROM folders WHERE id = ?').get(op.id) as FolderRow;
  return { id: op.id, status: 'ok', serverRow: folderSyncRow(tb, row) };
}

function pageParams(c: { query: URLSearchParams }, pageSize: number): { since: number; limit: number } {
  const since = c.query.get('since') ?? '0';
  const limit = c.query.get('limit') ?? '500';
  if (!/^\d+$/.test(since)) throw new HttpError(400, 'invalid_request', 'since must be a whole number');
  if (!/^\d+$/.test(limit) || Number(limit) < 1) throw new HttpError(400, 'invalid_request', 'limit must be a positive whole number');
  return { since: Number(since), limit: Math.min(Number(limit), pageSize, 1000) };
}

export function syncRoutes(tb: Context, r: Router): void {
  r.post('/api/sync/push', async (c) => {
    const caller = authenticate(tb, c);
    const b = await c.json();
    if (!Array.isArray(b.ops)) throw new HttpError(400, 'invalid_request', 'ops must be a list');
    if (b.ops.length > MAX_OPS) throw new HttpError(400, 'invalid_request', `at most ${MAX_OPS} operations per push`);
    tb.pushLog.push(...b.ops);
    if (tb.pushLog.length > PUSH_LOG_MAX) tb.pushLog.splice(0, tb.pushLog.length - PUSH_LOG_MAX);
    const results: Result[] = b.ops.map((raw: unknown) => {
      const id = raw && typeof raw === 'object' ? (raw as Record<string, unknown>).id : undefined;
      try {
        const op = readOp(raw);
        return tb.db.transaction(() => (op.table === 'notes' ? applyNoteOp(tb, caller, op) : applyFolderOp(tb, caller, op)))();
      } catch (e) {
        if (e instanceof OpRefused) {
          return { id, status: e.status, message: e.message, ...(e.serverRow ? { serverRow: e.serverRow } : {}) };
        }
        throw e;
      }
    });
    return { results };
  });

  // Pages of the caller's rows in change order, trashed and deleted rows included.
  const pull = <Row extends { seq: number }>(table: 'notes' | 'folders', toRow: (tb: Context, row: Row) => unknown) =>
    r.get(`/api/sync/${table}`, (c) => {
      const caller = authenticate(tb, c);
      const { since, limit } = pageParams(c, tb.syncPageSize);
      const rows = tb.db
        .prepare(`SELECT * FROM ${table} WHERE user_id = ? AND seq > ? ORDER BY seq LIMIT ?`)
        .all(caller.user.id, since, limit + 1) as Row[];
      const page = rows.slice(0, limit);
      return {
        rows: page.map((row) => toRow(tb, row)),
        next_cursor: page.length ? page[page.length - 1].seq : since,
        has_more: rows.length > limit,
      };
    });
  pull<NoteRow>('notes', noteSyncRow);
  pull<FolderRow>('folders', folderSyncRow);
}

/** A change made elsewhere (another device or person): its writer is never the caller's. */
export function remoteEdit(tb: Context, noteId: string, payload: Record<string, unknown>) {
  const n = getNote(tb, noteId);
  if (!n) throw new HttpError(404, 'not_found', 'Note not found');
  const change: NoteChange = {};
  if (typeof payload.title === 'string') change.title = payload.title;
  if (typeof payload.content === 'string') change.content = payload.content;
  if (typeof payload.isPinned === 'boolean') change.is_pinned = payload.isPinned ? 1 : 0;
  if (typeof payload.isTrashed === 'boolean') change.is_trashed = payload.isTrashed ? 1 : 0;
  if (payload.deleted === true) change.deleted_at = tb.now();
  if (!Object.keys(change).length) change.content = `${n.content}\nEdited elsewhere.\n`;
  const after = changeNote(tb, n, change, { writer: `remote:${randomUUID()}`, userId: null, name: 'Another device', source: 'api' });
  return noteSyncRow(tb, after);
}
