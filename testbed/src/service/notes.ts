// Notes, batch changes, import, the welcome note and revisions.
import { authenticate, type Caller } from '../auth.ts';
import type { Context } from '../context.ts';
import { bool, HttpError, idList, oneOf, str, type Ctx, type Router } from '../http.ts';
import {
  changeNote, editorOf, insertNote, noteRecord, noteSummary, ownFolder, ownNote, ownProject,
  type NoteChange, type NoteRow,
} from './records.ts';
import { noteOpened } from './reading.ts';
import { searchNotes } from './search.ts';

export const READ_STATES = ['unread', 'skimmed', 'read'] as const;
const PRIORITIES = ['none', 'low', 'medium', 'high', 'urgent'] as const;
const CURATION = ['untriaged', 'reference', 'archived', 'obsolete'] as const;
const MAX_TITLE = 500;
const MAX_IMPORT_FILES = 500;

export function tagList(v: unknown, field = 'tags'): string[] | null {
  if (v === null) return null;
  if (!Array.isArray(v) || v.some((t) => typeof t !== 'string' || t.length > 100) || v.length > 100) {
    throw new HttpError(400, 'invalid_request', `Field ${field} must be a list of at most 100 short texts`);
  }
  return v as string[];
}

/** Every id must be one of the caller's live notes, or nothing changes. */
function ownNotes(tb: Context, caller: Caller, ids: string[]): NoteRow[] {
  const notes = ids.map((id) => {
    try {
      return ownNote(tb, caller, id);
    } catch {
      throw new HttpError(404, 'not_found', `Note not found: ${id}`);
    }
  });
  return notes;
}

const WELCOME = `# Welcome to Wexly

Wexly keeps your notes, projects and knowledge in one place.

- Write in Markdown: **bold**, *italic*, lists and tables.
- Type "/" for blocks such as code, tasks and diagrams.
- Find anything with search.
`;

export function noteRoutes(tb: Context, r: Router): void {
  const me = (c: Ctx) => authenticate(tb, c);

  r.get('/api/notes', (c) => {
    const caller = me(c);
    const sort = c.query.get('sort') ?? 'updated';
    if (!['updated', 'created', 'title'].includes(sort)) throw new HttpError(400, 'invalid_request', 'Unknown sort');
    const trashed = c.query.get('trashed') === 'true';
    const where = ['user_id = ?', 'deleted_at IS NULL', `is_trashed = ${trashed ? 1 : 0}`];
    const args: unknown[] = [caller.user.id];
    for (const [param, col] of [['folderId', 'folder_id'], ['projectId', 'project_id']] as const) {
      const v = c.query.get(param);
      if (v) {
        where.push(`${col} = ?`);
        args.push(v);
      }
    }
    const order = { updated: 'updated_at DESC', created: 'created_at DESC', title: 'title COLLATE NOCASE ASC' }[sort];
    const rows = tb.db
      .prepare(`SELECT * FROM notes WHERE ${where.join(' AND ')} ORDER BY is_pinned DESC, ${order}`)
      .all(...args) as NoteRow[];
    return rows.map((n) => noteSummary(tb, n));
  });

  // Notes shared with the caller: sharing arrives with its own routes; nobody shares yet.
  r.get('/api/shares', (c) => {
    me(c);
    return [];
  });

  r.get('/api/notes/search', (c) => searchNotes(tb, me(c), c));

  r.get('/api/notes/:id', (c) => {
    const caller = me(c);
    const n = ownNote(tb, caller, c.params.id);
    noteOpened(tb, caller.user.id, n);
    return noteRecord(tb, n);
  });

  r.put('/api/notes/:id', async (c) => {
    const caller = me(c);
    const n = ownNote(tb, caller, c.params.id);
    const b = await c.json();
    const change: NoteChange = {};
    if ('title' in b) change.title = str(b, 'title', { max: MAX_TITLE }) ?? '';
    if ('content' in b) change.content = str(b, 'content') ?? '';
    if ('isCompiledTruth' in b) change.is_compiled_truth = bool(b, 'isCompiledTruth', true) ? 1 : 0;
    if ('actionRequired' in b) change.action_required = bool(b, 'actionRequired', true) ? 1 : 0;
    if ('actionDue' in b) change.action_due = str(b, 'actionDue', { max: 40 }) ?? null;
    if ('priority' in b) change.priority = oneOf(b.priority, 'priority', PRIORITIES);
    if ('curationStatus' in b) change.curation_status = oneOf(b.curationStatus, 'curationStatus', CURATION);
    if ('tags' in b) {
      const tags = tagList(b.tags);
      change.tags = tags ? JSON.stringify(tags) : null;
    }
    if (!Object.keys(change).length) throw new HttpError(400, 'invalid_request', 'Nothing to change');
    return noteRecord(tb, changeNote(tb, n, change, editorOf(caller)));
  });

  r.put('/api/notes/:id/pin', (c) => {
    const caller = me(c);
    const n = ownNote(tb, caller, c.params.id);
    return noteRecord(tb, changeNote(tb, n, { is_pinned: n.is_pinned ? 0 : 1 }, editorOf(caller)));
  });

  r.put('/api/notes/:id/read-state', async (c) => {
    const caller = me(c);
    const n = ownNote(tb, caller, c.params.id);
    const readState = oneOf((await c.json()).readState, 'readState', READ_STATES, false)!;
    const change: NoteChange = { read_state: readState, read_at: readState === 'read' ? tb.now() : n.read_at };
    return noteRecord(tb, changeNote(tb, n, change, editorOf(caller), { touch: false }));
  });

  r.delete('/api/notes/:id/destroy', (c) => {
    const caller = me(c);
    const n = ownNote(tb, caller, c.params.id);
    changeNote(tb, n, { deleted_at: tb.now(), is_trashed: 1 }, editorOf(caller));
    return { success: true };
  });

  r.post('/api/notes/:id/duplicate', async (c) => {
    const caller = me(c);
    const n = ownNote(tb, caller, c.params.id);
    await c.json();
    const copy = insertNote(tb, caller, {
      title: n.title ? `${n.title} (copy)` : '', content: n.content, folderId: n.folder_id, projectId: n.project_id,
      tags: n.tags ? JSON.parse(n.tags) : null,
    });
    return noteRecord(tb, copy);
  });

  r.put('/api/notes/batch-read', async (c) => {
    const caller = me(c);
    const b = await c.json();
    const ids = idList(b, 'noteIds');
    const readState = oneOf(b.readState ?? 'read', 'readState', READ_STATES, false)!;
    tb.db.transaction(() => {
      for (const n of ownNotes(tb, caller, ids)) {
        changeNote(tb, n, { read_state: readState, read_at: readState === 'read' ? tb.now() : n.read_at }, editorOf(caller), { touch: false });
      }
    })();
    return { updated: ids.length };
  });

  r.put('/api/notes/batch-move', async (c) => {
    const caller = me(c);
    const b = await c.json();
    const ids = idList(b, 'noteIds');
    const folderId = str(b, 'folderId') ?? null;
    let projectId = str(b, 'projectId') ?? null;
    if (folderId) {
      const f = ownFolder(tb, caller, folderId);
      if (projectId && f.project_id !== projectId) throw new HttpError(400, 'invalid_request', 'The folder is not in that project');
      projectId = f.project_id;
    }
    if (projectId) ownProject(tb, caller, projectId);
    tb.db.transaction(() => {
      for (const n of ownNotes(tb, caller, ids)) {
        changeNote(tb, n, { folder_id: folderId, project_id: projectId }, editorOf(caller));
      }
    })();
    return { updated: ids.length };
  });

  r.post('/api/notes/batch-delete', async (c) => {
    const caller = me(c);
    const ids = idList(await c.json(), 'noteIds');
    tb.db.transaction(() => {
      for (const n of ownNotes(tb, caller, ids)) changeNote(tb, n, { is_trashed: 1 }, editorOf(caller));
    })();
    return { updated: ids.length };
  });

  r.put('/api/notes/batch-pin', async (c) => {
    const caller = me(c);
    const b = await c.json();
    const ids = idList(b, 'noteIds');
    const pinned = bool(b, 'isPinned', true)!;
    tb.db.transaction(() => {
      for (const n of ownNotes(tb, caller, ids)) changeNote(tb, n, { is_pinned: pinned ? 1 : 0 }, editorOf(caller));
    })();
    return { updated: ids.length };
  });

  r.post('/api/notes/import', async (c) => {
    const caller = me(c);
    const b = await c.json();
    const files = b.files;
    if (!Array.isArray(files) || files.length > MAX_IMPORT_FILES) {
      throw new HttpError(400, 'invalid_request', `files must be a list of at most ${MAX_IMPORT_FILES} files`);
    }
    const parsed = files.map((f, i) => {
      if (!f || typeof f !== 'object') throw new HttpError(400, 'invalid_request', `files[${i}] must be an object`);
      const filename = str(f as Record<string, unknown>, 'filename', { required: true, max: 255 })!;
      const content = str(f as Record<string, unknown>, 'content', { required: true })!;
      return { title: filename.replace(/\.(md|markdown|txt|wexly|json)$/i, '').slice(0, MAX_TITLE), content };
    });
    const folderId = str(b, 'folderId') ?? null;
    const folder = folderId ? ownFolder(tb, caller, folderId) : null;
    tb.db.transaction(() => {
      for (const f of parsed) {
        insertNote(tb, caller, { ...f, folderId, projectId: folder?.project_id ?? null, origin: 'manual', readState: 'unread' });
      }
    })();
    return { count: parsed.length };
  });

  r.post('/api/notes/welcome', async (c) => {
    const caller = me(c);
    await c.json();
    const any = tb.db.prepare('SELECT 1 FROM notes WHERE user_id = ? AND deleted_at IS NULL LIMIT 1').get(caller.user.id);
    if (any) return { created: false };
    insertNote(tb, caller, { title: 'Welcome to Wexly', content: WELCOME, folderId: null, projectId: null, readState: 'unread' });
    return { created: true };
  });

  r.get('/api/notes/:id/revisions', (c) => {
    const n = ownNote(tb, me(c), c.params.id);
    const rows = tb.db
      .prepare('SELECT * FROM revisions WHERE note_id = ? ORDER BY created_at DESC, rowid DESC')
      .all(n.id) as RevisionRow[];
    return rows.map((rv) => revisionRecord(tb, rv));
  });

  r.get('/api/notes/:id/revisions/:revisionId', (c) => {
    const n = ownNote(tb, me(c), c.params.id);
    const rv = tb.db.prepare('SELECT * FROM revisions WHERE id = ? AND note_id = ?').get(c.params.revisionId, n.id) as
      | RevisionRow
      | undefined;
    if (!rv) throw new HttpError(404, 'not_found', 'Revision not found');
    return { ...revisionRecord(tb, rv), title: rv.title, content: rv.content };
  });
}

interface RevisionRow {
  id: string;
  note_id: string;
  title: string;
  content: string;
  word_count: number;
  edit_source: string | null;
  edited_by_name: string | null;
  change_summary: string | null;
  created_at: number;
}

const revisionRecord = (tb: Context, rv: RevisionRow) => ({
  id: rv.id,
  noteId: rv.note_id,
  createdAt: tb.iso(rv.created_at),
  editSource: rv.edit_source,
  editedByName: rv.edited_by_name,
  wordCount: rv.word_count,
  ...(rv.change_summary ? { changeSummary: rv.change_summary } : {}),
});

