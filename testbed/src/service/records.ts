// Note and folder rows, and how they are written out as service records and sync rows.
import { randomUUID } from 'node:crypto';
import type { Caller } from '../auth.ts';
import type { Context } from '../context.ts';
import { nextSeq } from '../db.ts';
import { HttpError } from '../http.ts';
import { engagementOf } from './reading.ts';

export interface NoteRow {
  id: string;
  user_id: string;
  title: string;
  content: string;
  folder_id: string | null;
  project_id: string | null;
  is_pinned: number;
  is_trashed: number;
  is_compiled_truth: number;
  action_required: number;
  action_due: string | null;
  tags: string | null;
  read_state: string;
  read_at: number | null;
  origin: string | null;
  priority: string | null;
  curation_status: string | null;
  doc_type: string | null;
  created_by: string | null;
  edit_source: string | null;
  last_edited_by_user_id: string | null;
  last_edited_by_name: string | null;
  version_hash: string | null;
  created_at: number;
  updated_at: number;
  deleted_at: number | null;
  seq: number;
  writer: string | null;
}

export interface FolderRow {
  id: string;
  user_id: string;
  project_id: string | null;
  name: string;
  sort_order: number;
  created_at: number;
  updated_at: number;
  deleted_at: number | null;
  seq: number;
  writer: string | null;
}

export const wordCount = (s: string | null | undefined) => (s ? s.split(/\s+/).filter(Boolean).length : 0);

/** The first 150 characters with Markdown marks removed, then trimmed. */
export const preview = (s: string) => s.slice(0, 150).replace(/[#*`[\]]/g, '').trim();

export function parseTags(t: string | null): string[] | null {
  if (!t) return null;
  try {
    const v = JSON.parse(t);
    return Array.isArray(v) ? v.filter((x) => typeof x === 'string') : null;
  } catch {
    return null;
  }
}

export const displayName = (u: { first_name: string; last_name: string; email: string }) =>
  [u.first_name, u.last_name].filter(Boolean).join(' ') || u.email;

export function noteRecord(tb: Context, n: NoteRow) {
  return {
    id: n.id,
    title: n.title,
    content: n.content,
    wordCount: wordCount(n.content),
    isPinned: !!n.is_pinned,
    isTrashed: !!n.is_trashed,
    isCompiledTruth: !!n.is_compiled_truth,
    actionRequired: !!n.action_required,
    actionDue: n.action_due,
    folderId: n.folder_id,
    projectId: n.project_id,
    createdAt: tb.iso(n.created_at),
    updatedAt: tb.iso(n.updated_at),
    lastEditedByUserId: n.last_edited_by_user_id,
    lastEditedByName: n.last_edited_by_name,
    editSource: n.edit_source,
    createdBy: n.created_by,
    tags: parseTags(n.tags),
    readState: n.read_state,
    readAt: tb.iso(n.read_at),
    origin: n.origin,
    priority: n.priority,
    curationStatus: n.curation_status,
    docType: n.doc_type,
    sourceRefs: [],
    // Only a note's owner reads it whole here, so the owner's reading is the one it carries.
    engagement: engagementOf(tb, n.user_id, n),
  };
}

export function noteSummary(tb: Context, n: NoteRow) {
  const owner = tb.db.prepare('SELECT first_name, last_name, email, image_url FROM users WHERE id = ?').get(n.user_id) as
    | { first_name: string; last_name: string; email: string; image_url: string | null }
    | undefined;
  const project = n.project_id
    ? (tb.db.prepare('SELECT name FROM projects WHERE id = ?').get(n.project_id) as { name: string } | undefined)
    : undefined;
  const {
    content: _c, actionDue: _a, sourceRefs: _s, readAt: _r, engagement: _e, createdBy: _b, ...rest
  } = noteRecord(tb, n);
  return {
    ...rest,
    preview: preview(n.content),
    ownerUserId: n.user_id,
    ownerName: owner ? displayName(owner) : null,
    isShared: false,
    owner: owner
      ? { firstName: owner.first_name, lastName: owner.last_name, email: owner.email, avatarUrl: owner.image_url }
      : null,
    viaExternalInvite: false,
    projectName: project?.name ?? null,
  };
}

export function noteSyncRow(tb: Context, n: NoteRow) {
  return {
    id: n.id,
    userId: n.user_id,
    folderId: n.folder_id,
    title: n.title,
    content: n.content,
    isPinned: !!n.is_pinned,
    isTrashed: !!n.is_trashed,
    tags: parseTags(n.tags),
    versionHash: n.version_hash,
    createdAt: tb.iso(n.created_at),
    updatedAt: tb.iso(n.updated_at),
    deletedAt: tb.iso(n.deleted_at),
  };
}

export function folderSyncRow(tb: Context, f: FolderRow) {
  return {
    id: f.id,
    userId: f.user_id,
    name: f.name,
    parentId: null,
    color: null,
    createdAt: tb.iso(f.created_at),
    updatedAt: tb.iso(f.updated_at),
    deletedAt: tb.iso(f.deleted_at),
  };
}

export function folderRecord(tb: Context, f: FolderRow) {
  return {
    id: f.id,
    name: f.name,
    projectId: f.project_id,
    sortOrder: f.sort_order,
    createdAt: tb.iso(f.created_at),
    updatedAt: tb.iso(f.updated_at),
  };
}

export const getNote = (tb: Context, id: string) =>
  tb.db.prepare('SELECT * FROM notes WHERE id = ?').get(id) as NoteRow | undefined;

/** The caller's live note, or 404: notes of other accounts are not revealed. */
export function ownNote(tb: Context, caller: Caller, id: string): NoteRow {
  const n = getNote(tb, id);
  if (!n || n.user_id !== caller.user.id || n.deleted_at !== null) throw new HttpError(404, 'not_found', 'Note not found');
  return n;
}

export function ownFolder(tb: Context, caller: Caller, id: string): FolderRow {
  const f = tb.db.prepare('SELECT * FROM folders WHERE id = ?').get(id) as FolderRow | undefined;
  if (!f || f.user_id !== caller.user.id || f.deleted_at !== null) throw new HttpError(404, 'not_found', 'Folder not found');
  return f;
}

export function ownProject(tb: Context, caller: Caller, id: string) {
  const p = tb.db.prepare('SELECT * FROM projects WHERE id = ?').get(id) as ProjectRow | undefined;
  if (!p || p.user_id !== caller.user.id) throw new HttpError(404, 'not_found', 'Project not found');
  return p;
}

export interface ProjectRow {
  id: string;
  user_id: string;
  name: string;
  color: string | null;
  description: string | null;
  icon: string | null;
  template: string | null;
  sort_order: number;
  created_at: number;
  updated_at: number;
}

/** Column values a change may set on a note. */
export type NoteChange = Partial<Omit<NoteRow, 'id' | 'user_id' | 'seq' | 'writer' | 'created_at'>>;

/**
 * Writes a change of a note: a new change number, change time and version, the writer and editor,
 * and a revision when title or content changed. `touch` false is for fields outside the synced row
 * (read state), which leave all of that alone.
 */
export function changeNote(
  tb: Context,
  n: NoteRow,
  change: NoteChange,
  by: { writer: string; userId: string | null; name: string | null; source: string | null },
  opts: { touch?: boolean } = {},
): NoteRow {
  const now = tb.now();
  const cols: Record<string, unknown> = { ...change };
  if (opts.touch !== false) {
    Object.assign(cols, {
      seq: nextSeq(tb.db),
      writer: by.writer,
      updated_at: now,
      version_hash: randomUUID(),
      last_edited_by_user_id: by.userId,
      last_edited_by_name: by.name,
      edit_source: by.source,
    });
  }
  const keys = Object.keys(cols);
  tb.db.prepare(`UPDATE notes SET ${keys.map((k) => `${k} = @${k}`).join(', ')} WHERE id = @id`).run({ ...cols, id: n.id });
  const after = getNote(tb, n.id)!;
  if (('title' in change && change.title !== n.title) || ('content' in change && change.content !== n.content)) {
    recordRevision(tb, after, by.writer, by.name, by.source);
  }
  return after;
}

const REVISION_WINDOW_MS = 60_000;

/** Saves a version; quick successive saves from one writer update the newest version instead. */
function recordRevision(tb: Context, n: NoteRow, writer: string, name: string | null, source: string | null) {
  const last = tb.db
    .prepare('SELECT id, created_at, writer FROM revisions WHERE note_id = ? ORDER BY created_at DESC LIMIT 1')
    .get(n.id) as { id: string; created_at: number; writer: string } | undefined;
  const now = tb.now();
  if (last && last.writer === writer && now - last.created_at < REVISION_WINDOW_MS) {
    tb.db
      .prepare('UPDATE revisions SET title = ?, content = ?, word_count = ? WHERE id = ?')
      .run(n.title, n.content, wordCount(n.content), last.id);
    return;
  }
  const id = randomUUID();
  tb.db
    .prepare(
      `INSERT INTO revisions(id, note_id, title, content, word_count, edit_source, edited_by_name, change_summary, created_at, writer)
       VALUES (?, ?, ?, ?, ?, ?, ?, NULL, ?, ?)`,
    )
    .run(id, n.id, n.title, n.content, wordCount(n.content), source, name, now, writer);
}

export function insertNote(
  tb: Context,
  caller: Caller,
  fields: { id?: string; title: string; content: string; folderId: string | null; projectId: string | null; isPinned?: boolean; tags?: string[] | null; readState?: string; origin?: string; createdAt?: number },
): NoteRow {
  const now = tb.now();
  const id = fields.id ?? randomUUID();
  const name = displayName(caller.user);
  tb.db
    .prepare(
      `INSERT INTO notes(id, user_id, title, content, folder_id, project_id, is_pinned, tags, read_state, origin,
         created_by, edit_source, last_edited_by_user_id, last_edited_by_name, version_hash, created_at, updated_at, seq, writer)
       VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'user', 'ui', ?, ?, ?, ?, ?, ?, ?)`,
    )
    .run(
      id, caller.user.id, fields.title, fields.content, fields.folderId, fields.projectId, fields.isPinned ? 1 : 0,
      fields.tags ? JSON.stringify(fields.tags) : null, fields.readState ?? 'read', fields.origin ?? 'manual',
      caller.user.id, name, randomUUID(), fields.createdAt ?? now, now, nextSeq(tb.db), caller.writer,
    );
  const n = getNote(tb, id)!;
  if (n.title || n.content) recordRevision(tb, n, caller.writer, name, 'ui');
  return n;
}

export const editorOf = (caller: Caller) => ({
  writer: caller.writer,
  userId: caller.user.id,
  name: displayName(caller.user),
  source: 'ui',
});
