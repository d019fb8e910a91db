// Search over the notes this device holds, for when the service cannot answer. The index is built once per change of
// the caches (lower-cased fields, folder names); each query then only scans it.
import type { LocalFolder, LocalNote } from '../../data/sync/notes-cache';
import {
  buildSnippet,
  DEFAULT_PAGE_SIZE,
  FIELD_WEIGHTS,
  LOCAL_PREVIEW_LENGTH,
  MAX_SNIPPETS,
  parseTerms,
  type SearchField,
} from './search-text';
import type { NoteSearchResult, SearchRequest, SearchResponse } from './search-types';

const MATCH_ORDER: readonly SearchField[] = ['title', 'content', 'tags', 'folderName'];
const SNIPPET_ORDER: readonly SearchField[] = ['content', 'title', 'tags', 'folderName'];

interface IndexedNote {
  note: LocalNote;
  folderName: string | null;
  /** Lower-cased searchable fields; empty fields are left out. */
  lower: Partial<Record<SearchField, string>>;
}

export interface LocalSearchIndex {
  entries: readonly IndexedNote[];
}

export function buildLocalIndex(notes: readonly LocalNote[], folders: readonly LocalFolder[]): LocalSearchIndex {
  const folderNames = new Map<string, string>();
  for (const f of folders) if (f.deletedAt === null) folderNames.set(f.id, f.name);
  const entries: IndexedNote[] = [];
  for (const note of notes) {
    if (!note || typeof note.id !== 'string' || note.deletedAt !== null) continue;
    const folderName = (note.folderId && folderNames.get(note.folderId)) ?? null;
    const lower: Partial<Record<SearchField, string>> = {};
    const put = (field: SearchField, value: string | null | undefined) => {
      if (typeof value === 'string' && value) lower[field] = value.toLowerCase();
    };
    put('title', note.title);
    put('content', note.content);
    put('tags', Array.isArray(note.tags) ? note.tags.join(' ') : null);
    put('folderName', folderName);
    entries.push({ note, folderName, lower });
  }
  return { entries };
}

export function localPreview(content: string): string {
  return (content ?? '')
    .replace(/\s+/g, ' ')
    .trim()
    .slice(0, LOCAL_PREVIEW_LENGTH)
    .replace(/[#*`[\]]/g, '')
    .trim();
}

function wordCount(content: string): number {
  const t = (content ?? '').trim();
  return t ? t.split(/\s+/).length : 0;
}

function fieldText(entry: IndexedNote, field: SearchField): string {
  switch (field) {
    case 'title':
      return entry.note.title ?? '';
    case 'content':
      return entry.note.content ?? '';
    case 'tags':
      return Array.isArray(entry.note.tags) ? entry.note.tags.join(', ') : '';
    case 'folderName':
      return entry.folderName ?? '';
  }
}

const iso = (ms: number) => {
  const d = new Date(ms);
  return Number.isFinite(d.getTime()) ? d.toISOString() : new Date(0).toISOString();
};

/** Every term must occur in some field; hits are ranked by field weights, then newest change first. */
export function searchLocalIndex(index: LocalSearchIndex, request: SearchRequest): SearchResponse {
  const terms = parseTerms(request.q ?? '');
  const none: SearchResponse = { results: [], total: 0, totalKnown: true, source: 'local', partial: true };
  if (!terms.length) return none;
  const tag = request.tag ? request.tag.toLowerCase() : null;
  const hits: { entry: IndexedNote; matched: SearchField[]; score: number }[] = [];
  for (const entry of index.entries) {
    const n = entry.note;
    if (n.isTrashed && !request.includeTrashed) continue;
    if (request.folderId && n.folderId !== request.folderId) continue;
    if (tag && !(Array.isArray(n.tags) && n.tags.some((t) => typeof t === 'string' && t.toLowerCase() === tag))) continue;
    const matched: SearchField[] = [];
    let all = true;
    for (const term of terms) {
      let found = false;
      for (const field of MATCH_ORDER) {
        const text = entry.lower[field];
        if (text !== undefined && text.includes(term.value)) {
          found = true;
          if (!matched.includes(field)) matched.push(field);
        }
      }
      if (!found) {
        all = false;
        break;
      }
    }
    if (!all) continue;
    hits.push({ entry, matched, score: matched.reduce((s, f) => s + FIELD_WEIGHTS[f], 0) });
  }
  hits.sort((a, b) => b.score - a.score || b.entry.note.updatedAt - a.entry.note.updatedAt);
  const offset = Math.max(0, request.offset ?? 0);
  const limit = Math.max(0, request.limit ?? DEFAULT_PAGE_SIZE);
  const results = hits.slice(offset, offset + limit).map(({ entry, matched, score }) => toResult(entry, matched, score, terms));
  return { results, total: hits.length, totalKnown: true, source: 'local', partial: true };
}

function toResult(entry: IndexedNote, matched: SearchField[], score: number, terms: ReturnType<typeof parseTerms>): NoteSearchResult {
  const n = entry.note;
  const snippets: NoteSearchResult['snippets'] = [];
  for (const field of SNIPPET_ORDER) {
    if (snippets.length >= MAX_SNIPPETS) break;
    if (!matched.includes(field)) continue;
    const text = buildSnippet(fieldText(entry, field), terms);
    if (text) snippets.push({ field, text });
  }
  if (!snippets.length) {
    const text = buildSnippet(n.content ?? '', terms);
    if (text) snippets.push({ field: 'content', text });
  }
  return {
    id: n.id,
    title: n.title ?? '',
    preview: localPreview(n.content ?? ''),
    wordCount: wordCount(n.content ?? ''),
    isPinned: !!n.isPinned,
    isTrashed: !!n.isTrashed,
    folderId: n.folderId,
    projectId: null,
    createdAt: iso(n.createdAt),
    updatedAt: iso(n.updatedAt),
    lastEditedByUserId: null,
    lastEditedByName: null,
    editSource: null,
    tags: Array.isArray(n.tags) ? n.tags : [],
    folderName: entry.folderName,
    projectName: null,
    score,
    matchedFields: matched,
    snippets,
  };
}
