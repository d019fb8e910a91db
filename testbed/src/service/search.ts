// Full-text search over the caller's notes: terms, weighted fields and « » marked snippets.
import type { Caller } from '../auth.ts';
import type { Context } from '../context.ts';
import { HttpError, reply, type Ctx } from '../http.ts';
import { noteSummary, parseTags, type NoteRow } from './records.ts';

interface Term {
  value: string;
  phrase: boolean;
}

const MAX_TERMS = 8;
const WEIGHTS = { title: 12, tags: 6, folderName: 4, content: 1 } as const;
type Field = keyof typeof WEIGHTS;
const FIELD_ORDER: Field[] = ['title', 'content', 'tags', 'folderName'];
const SNIPPET_ORDER: Field[] = ['content', 'title', 'tags', 'folderName'];

export function parseTerms(q: string): Term[] {
  const out: Term[] = [];
  let i = 0;
  while (i < q.length && out.length < MAX_TERMS) {
    if (/\s/.test(q[i])) {
      i++;
      continue;
    }
    let raw: string;
    let phrase = false;
    if (q[i] === '"') {
      const end = q.indexOf('"', i + 1);
      raw = q.slice(i + 1, end < 0 ? q.length : end);
      i = end < 0 ? q.length : end + 1;
      phrase = true;
    } else {
      let j = i;
      while (j < q.length && !/\s/.test(q[j]) && q[j] !== '"') j++;
      raw = q.slice(i, j);
      i = j;
    }
    const value = raw.trim().toLowerCase();
    if (value && !out.some((t) => t.value === value)) out.push({ value, phrase });
  }
  return out;
}

function ranges(text: string, terms: Term[]): Array<[number, number]> {
  const lower = text.toLowerCase();
  const found: Array<[number, number]> = [];
  outer: for (const t of terms) {
    let from = 0;
    for (;;) {
      const at = lower.indexOf(t.value, from);
      if (at < 0) break;
      found.push([at, at + t.value.length]);
      if (found.length >= 200) break outer;
      from = at + t.value.length;
    }
  }
  found.sort((a, b) => a[0] - b[0] || a[1] - b[1]);
  const merged: Array<[number, number]> = [];
  for (const r of found) {
    const last = merged[merged.length - 1];
    if (last && r[0] <= last[1]) last[1] = Math.max(last[1], r[1]);
    else merged.push([r[0], r[1]]);
  }
  return merged;
}

export function snippet(text: string, terms: Term[], context = 100): string {
  const norm = text.replace(/[«»]/g, '"').replace(/[#*`[\]]/g, '').replace(/\s+/g, ' ').trim();
  if (!norm) return '';
  const rs = ranges(norm, terms);
  if (!rs.length) return norm.length <= 200 ? norm : `${norm.slice(0, 200).trimEnd()}…`;
  const start = Math.max(0, rs[0][0] - context);
  const end = Math.min(norm.length, rs[0][0] + context);
  let out = '';
  let pos = start;
  for (const [a, b] of rs) {
    if (b <= start) continue;
    if (a >= end) break;
    const s = Math.max(a, start);
    const e = Math.min(b, end);
    out += `${norm.slice(pos, s)}«${norm.slice(s, e)}»`;
    pos = e;
  }
  out += norm.slice(pos, end);
  return `${start > 0 ? '…' : ''}${out.trim()}${end < norm.length ? '…' : ''}`;
}

const PARAM_FIELDS = ['docType', 'priority', 'curationStatus', 'origin', 'readState'] as const;
const COLUMN: Record<(typeof PARAM_FIELDS)[number], keyof NoteRow> = {
  docType: 'doc_type', priority: 'priority', curationStatus: 'curation_status', origin: 'origin', readState: 'read_state',
};

function intParam(c: Ctx, name: string, dflt: number, max: number): number {
  const raw = c.query.get(name);
  if (raw === null || raw === '') return dflt;
  if (!/^\d+$/.test(raw)) throw new HttpError(400, 'invalid_request', `${name} must be a whole number`);
  return Math.min(Number(raw), max);
}

const indexed = new WeakSet<object>();

/**
 * A trigram full-text index over titles, contents and tags, kept in step with the notes table by triggers. Trigrams
 * match any contained text of three characters or more, case-insensitively, which is what the search's terms need.
 */
function ensureSearchIndex(db: Context['db']): void {
  if (indexed.has(db)) return;
  const exists = db.prepare("SELECT 1 FROM sqlite_master WHERE name = 'notes_fts'").get();
  db.exec(`
    CREATE VIRTUAL TABLE IF NOT EXISTS notes_fts USING fts5(
      title, content, tags, content='notes', content_rowid='rowid', tokenize='trigram');
    CREATE TRIGGER IF NOT EXISTS notes_fts_insert AFTER INSERT ON notes BEGIN
      INSERT INTO notes_fts(rowid, title, content, tags) VALUES (new.rowid, new.title, new.content, coalesce(new.tags, ''));
    END;
    CREATE TRIGGER IF NOT EXISTS notes_fts_delete AFTER DELETE ON notes BEGIN
      INSERT INTO notes_fts(notes_fts, rowid, title, content, tags)
        VALUES ('delete', old.rowid, old.title, old.content, coalesce(old.tags, ''));
    END;
    CREATE TRIGGER IF NOT EXISTS notes_fts_update AFTER UPDATE OF title, content, tags ON notes BEGIN
      INSERT INTO notes_fts(notes_fts, rowid, title, content, tags)
        VALUES ('delete', old.rowid, old.title, old.content, coalesce(old.tags, ''));
      INSERT INTO notes_fts(rowid, title, content, tags) VALUES (new.rowid, new.title, new.content, coalesce(new.tags, ''));
    END;`);
  if (!exists) db.exec("INSERT INTO notes_fts(notes_fts) VALUES ('rebuild')");
  indexed.add(db);
}

/**
 * The caller's notes that can match every term: for terms of three characters or more the index narrows the rows
 * (a term may also match through a folder name, which the index does not hold); shorter terms leave it to the scan.
 */
function candidateNotes(tb: Context, userId: string, terms: Term[], folders: Map<string, string>): NoteRow[] {
  ensureSearchIndex(tb.db);
  const all = 'SELECT * FROM notes WHERE user_id = ? AND deleted_at IS NULL';
  const narrowing = terms.filter((t) => [...t.value].length >= 3);
  if (!narrowing.length) return tb.db.prepare(all).all(userId) as NoteRow[];
  const clauses: string[] = [];
  const params: unknown[] = [userId];
  for (const t of narrowing) {
    const inFolders = [...folders].filter(([, name]) => name.toLowerCase().includes(t.value)).map(([id]) => id);
    clauses.push(
      `(rowid IN (SELECT rowid FROM notes_fts WHERE notes_fts MATCH ?)` +
        (inFolders.length ? ` OR folder_id IN (${inFolders.map(() => '?').join(', ')}))` : ')'),
    );
    params.push(`"${t.value.replace(/"/g, '""')}"`, ...inFolders);
  }
  return tb.db.prepare(`${all} AND ${clauses.join(' AND ')}`).all(...params) as NoteRow[];
}

export function searchNotes(tb: Context, caller: Caller, c: Ctx) {
  const q = (c.query.get('q') ?? '').trim();
  if (q.length > 500) throw new HttpError(400, 'invalid_request', 'q is longer than 500 characters');
  const limit = Math.max(1, intParam(c, 'limit', 30, 100));
  const offset = intParam(c, 'offset', 0, 1_000_000);
  // "title" narrows to titles, tags and folder names; any other scope searches everything.
  const scope = c.query.get('scope') ?? 'deep';
  const terms = parseTerms(q);
  if (q.length < 2 || !terms.length) return reply(200, [], { 'X-Total-Count': '0' });

  const includeTrashed = c.query.get('includeTrashed') === 'true';
  const folderId = c.query.get('folderId');
  const projectId = c.query.get('projectId');
  const tag = c.query.get('tag')?.toLowerCase();
  const folders = new Map(
    (tb.db.prepare('SELECT id, name FROM folders WHERE user_id = ? AND deleted_at IS NULL').all(caller.user.id) as Array<{ id: string; name: string }>)
      .map((f) => [f.id, f.name]),
  );
  const rows = candidateNotes(tb, caller.user.id, terms, folders);
  const hits = [];
  for (const n of rows) {
    if (n.is_trashed && !includeTrashed) continue;
    if (folderId && n.folder_id !== folderId) continue;
    if (projectId && n.project_id !== projectId) continue;
    const tags = parseTags(n.tags) ?? [];
    if (tag && !tags.some((t) => t.toLowerCase() === tag)) continue;
    if (PARAM_FIELDS.some((p) => {
      const want = c.query.get(p);
      return want && String(n[COLUMN[p]] ?? '') !== want;
    })) continue;
    const folderName = n.folder_id ? folders.get(n.folder_id) ?? null : null;
    const text: Record<Field, string> = {
      title: n.title, content: scope === 'title' ? '' : n.content, tags: tags.join(' '), folderName: folderName ?? '',
    };
    const lower = Object.fromEntries(FIELD_ORDER.map((f) => [f, text[f].toLowerCase()])) as Record<Field, string>;
    if (!terms.every((t) => FIELD_ORDER.some((f) => lower[f].includes(t.value)))) continue;
    const matched: Field[] = [];
    for (const t of terms) for (const f of FIELD_ORDER) if (lower[f].includes(t.value) && !matched.includes(f)) matched.push(f);
    const snippets: Array<{ field: Field; text: string }> = [];
    for (const f of SNIPPET_ORDER) {
      if (!matched.includes(f) || snippets.length >= 3) continue;
      const s = snippet(f === 'tags' ? tags.join(', ') : text[f], terms);
      if (s) snippets.push({ field: f, text: s });
    }
    if (!snippets.length && n.content) snippets.push({ field: 'content', text: snippet(n.content, terms) });
    hits.push({
      ...noteSummary(tb, n),
      folderName,
      score: matched.reduce((s, f) => s + WEIGHTS[f], 0),
      matchedFields: matched,
      snippets,
      _updated: n.updated_at,
    });
  }
  hits.sort((a, b) => b.score - a.score || b._updated - a._updated);
  const page = hits.slice(offset, offset + limit).map(({ _updated, ...h }) => h);
  return reply(200, page, { 'X-Total-Count': String(hits.length) });
}
