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
  /** Which two-character pieces occur in the title, content and tags (a 1,024-bit filter, see `pairBits`). */
  pairs: Uint32Array;
}

export interface LocalSearchIndex {
  entries: readonly IndexedNote[];
}

const PAIR_WORDS = 32;

/** Marks every pair of adjacent characters of `text` in the filter: a text lacking one of a term's pairs cannot hold it. */
function addPairs(bits: Uint32Array, text: string): void {
  for (let i = 1; i < text.length; i++) {
    const h = (text.charCodeAt(i - 1) * 31 + text.charCodeAt(i)) & 1023;
    bits[h >>> 5] |= 1 << (h & 31);
  }
}

function pairBits(text: string): Uint32Array {
  const bits = new Uint32Array(PAIR_WORDS);
  addPairs(bits, text);
  return bits;
}

function mayContain(pairs: Uint32Array, term: Uint32Array): boolean {
  for (let i = 0; i < PAIR_WORDS; i++) if (term[i] & ~pairs[i]) return false;
  return true;
}

/** The per-note part of the index, kept per note object: an edit of one note re-indexes only that note. */
const noteParts = new WeakMap<LocalNote, { title?: string; content?: string; tags?: string; pairs: Uint32Array }>();

function partsOf(note: LocalNote) {
  let parts = noteParts.get(note);
  if (!parts) {
    const lowerOf = (v: unknown) => (typeof v === 'string' && v ? v.toLowerCase() : undefined);
    const title = lowerOf(note.title);
    const content = lowerOf(note.content);
    const tags = lowerOf(Array.isArray(note.tags) ? note.tags.join(' ') : null);
    const pairs = new Uint32Array(PAIR_WORDS);
    for (const t of [title, content, tags]) if (t) addPairs(pairs, t);
    parts = { title, content, tags, pairs };
    noteParts.set(note, parts);
  }
  return parts;
}

export function buildLocalIndex(notes: readonly LocalNote[], folders: readonly LocalFolder[]): LocalSearchIndex {
  const folderNames = new Map<string, string>();
  for (const f of folders) if (f && f.deletedAt === null && typeof f.name === 'string') folderNames.set(f.id, f.name);
  const entries: IndexedNote[] = [];
  for (const note of notes) {
    if (!note || typeof note.id !== 'string' || note.deletedAt !== null) continue;
    const folderName = (note.folderId && folderNames.get(note.folderId)) || null;
    const { title, content, tags, pairs } = partsOf(note);
    const lower: Partial<Record<SearchField, string>> = {};
    if (title) lower.title = title;
    if (content) lower.content = content;
    if (tags) lower.tags = tags;
    if (folderName) lower.folderName = folderName.toLowerCase();
    entries.push({ note, folderName, lower, pairs });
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
  const termPairs = terms.map((t) => pairBits(t.value));
  const hits: { entry: IndexedNote; matched: SearchField[]; score: number }[] = [];
  notes: for (const entry of index.entries) {
    const n = entry.note;
    if (n.isTrashed && !request.includeTrashed) continue;
    if (request.folderId && n.folderId !== request.folderId) continue;
    if (tag && !(Array.isArray(n.tags) && n.tags.some((t) => typeof t === 'string' && t.toLowerCase() === tag))) continue;
    // Cheap test first: a term whose character pairs are not all in the note, nor in its folder's name, cannot match.
    for (let i = 0; i < terms.length; i++) {
      if (!mayContain(entry.pairs, termPairs[i]) && !entry.lower.folderName?.includes(terms[i].value)) continue notes;
    }
    const matched: SearchField[] = [];
    for (const term of terms) {
      let found = false;
      for (const field of MATCH_ORDER) {
        const text = entry.lower[field];
        if (text !== undefined && text.includes(term.value)) {
          found = true;
          if (!matched.includes(field)) matched.push(field);
        }
      }
      if (!found) continue notes;
    }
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
