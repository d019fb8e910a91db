// Search over the notes this device holds, for when the service cannot answer. The index is built once per change of
// the caches (lower-cased fields, folder names, a character-pair filter, newest change first); each query then only
// scans it, ranking hits by bare numbers, and builds the full results (fields, excerpts, preview) for the page asked.
import type { LocalFolder, LocalNote } from '../../data/sync/notes-cache';
import {
  buildSnippet,
  DEFAULT_PAGE_SIZE,
  FIELD_WEIGHTS,
  LOCAL_PREVIEW_LENGTH,
  MAX_SNIPPETS,
  parseTerms,
  type SearchField,
  type SearchTerm,
} from './search-text';
import type { NoteSearchResult, SearchRequest, SearchResponse } from './search-types';

const MATCH_ORDER: readonly SearchField[] = ['title', 'content', 'tags', 'folderName'];
const SNIPPET_ORDER: readonly SearchField[] = ['content', 'title', 'tags', 'folderName'];

// The matched fields of a hit as bits, in the match order.
const TITLE = 1;
const CONTENT = 2;
const TAGS = 4;
const FOLDER = 8;
/** The score of each set of matched fields. */
const SCORES = Array.from({ length: 16 }, (_, bits) => MATCH_ORDER.reduce((s, f, i) => (bits & (1 << i) ? s + FIELD_WEIGHTS[f] : s), 0));
const TOP_SCORE = Math.max(...SCORES);

interface IndexedNote {
  note: LocalNote;
  folderName: string | null;
  /** Lower-cased searchable fields; empty when the note has none. */
  title: string;
  content: string;
  tags: string;
  folder: string;
}

export interface LocalSearchIndex {
  /** Newest change first, so that hits of one score come out in the order they are found. */
  entries: readonly IndexedNote[];
  /** `PAIR_WORDS` words per entry: which character pairs occur in its title, content and tags (see `addPairs`). */
  pairs: Uint32Array;
}

const PAIR_WORDS = 32;

/** Marks every pair of adjacent characters of `text` in the filter: a text lacking one of a term's pairs cannot hold it. */
function addPairs(bits: Uint32Array, text: string): void {
  for (let i = 1; i < text.length; i++) {
    const h = (text.charCodeAt(i - 1) * 31 + text.charCodeAt(i)) & 1023;
    bits[h >>> 5] |= 1 << (h & 31);
  }
}

/** A term's pairs as (word, bits) couples, only the words it has bits in; tested against an entry by `mayContain`. */
function termProbe(term: string): Int32Array {
  const bits = new Uint32Array(PAIR_WORDS);
  addPairs(bits, term);
  const probe: number[] = [];
  for (let w = 0; w < PAIR_WORDS; w++) if (bits[w]) probe.push(w, bits[w] | 0);
  return Int32Array.from(probe);
}

function mayContain(pairs: Uint32Array, base: number, probe: Int32Array): boolean {
  for (let i = 0; i < probe.length; i += 2) if (probe[i + 1] & ~pairs[base + probe[i]]) return false;
  return true;
}

interface NoteParts {
  title: string;
  content: string;
  tags: string;
  pairs: Uint32Array;
  /** Filled the first time the note is shown as a hit. */
  preview?: string;
  wordCount?: number;
}

/** The per-note part of the index, kept per note object: an edit of one note re-indexes only that note. */
const noteParts = new WeakMap<LocalNote, NoteParts>();

function partsOf(note: LocalNote): NoteParts {
  let parts = noteParts.get(note);
  if (!parts) {
    const lowerOf = (v: unknown) => (typeof v === 'string' ? v.toLowerCase() : '');
    const title = lowerOf(note.title);
    const content = lowerOf(note.content);
    const tags = Array.isArray(note.tags) ? lowerOf(note.tags.join(' ')) : '';
    const pairs = new Uint32Array(PAIR_WORDS);
    addPairs(pairs, title);
    addPairs(pairs, content);
    addPairs(pairs, tags);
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
    const { title, content, tags } = partsOf(note);
    entries.push({ note, folderName, title, content, tags, folder: folderName ? folderName.toLowerCase() : '' });
  }
  // The caches list newest first already, which the (stable) sort only confirms.
  entries.sort((a, b) => b.note.updatedAt - a.note.updatedAt);
  const pairs = new Uint32Array(entries.length * PAIR_WORDS);
  entries.forEach((e, i) => pairs.set(partsOf(e.note).pairs, i * PAIR_WORDS));
  return { entries, pairs };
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

const lowerField = (entry: IndexedNote, field: SearchField): string =>
  field === 'title' ? entry.title : field === 'content' ? entry.content : field === 'tags' ? entry.tags : entry.folder;

/** The fields holding any term, in the order first met (terms in order, each over the fields in match order). */
function matchedFields(entry: IndexedNote, terms: readonly SearchTerm[]): SearchField[] {
  const matched: SearchField[] = [];
  for (const term of terms) {
    for (const field of MATCH_ORDER) if (!matched.includes(field) && lowerField(entry, field).includes(term.value)) matched.push(field);
  }
  return matched;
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
  const values = terms.map((t) => t.value);
  const probes = values.map(termProbe);
  // Hits by score: entry positions, each list in scan order (newest first), which is the order within a score.
  const byScore: number[][] = Array.from({ length: TOP_SCORE + 1 }, () => []);
  const { entries, pairs } = index;
  notes: for (let i = 0; i < entries.length; i++) {
    const entry = entries[i];
    const n = entry.note;
    if (n.isTrashed && !request.includeTrashed) continue;
    if (request.folderId && n.folderId !== request.folderId) continue;
    if (tag && !(Array.isArray(n.tags) && n.tags.some((t) => typeof t === 'string' && t.toLowerCase() === tag))) continue;
    // Cheap test first: a term whose character pairs are not all in the note, nor in its folder's name, cannot match.
    const base = i * PAIR_WORDS;
    for (let t = 0; t < values.length; t++) {
      if (!mayContain(pairs, base, probes[t]) && !entry.folder.includes(values[t])) continue notes;
    }
    // A field that already holds a term is searched again only while the current term is not yet found.
    let fields = 0;
    for (let t = 0; t < values.length; t++) {
      const v = values[t];
      let found = false;
      if ((!(fields & TITLE) || !found) && entry.title.includes(v)) (fields |= TITLE), (found = true);
      if ((!(fields & CONTENT) || !found) && entry.content.includes(v)) (fields |= CONTENT), (found = true);
      if ((!(fields & TAGS) || !found) && entry.tags.includes(v)) (fields |= TAGS), (found = true);
      if ((!(fields & FOLDER) || !found) && entry.folder.includes(v)) (fields |= FOLDER), (found = true);
      if (!found) continue notes;
    }
    byScore[SCORES[fields]].push(i);
  }
  // Whole numbers, as a slice of the hits would take them.
  const offset = Math.max(0, Math.trunc(request.offset ?? 0));
  const limit = Math.max(0, Math.trunc(request.limit ?? DEFAULT_PAGE_SIZE));
  const results: NoteSearchResult[] = [];
  let total = 0;
  for (let score = TOP_SCORE; score >= 0; score--) {
    const hits = byScore[score];
    for (let k = Math.max(0, offset - total); k < hits.length && results.length < limit; k++) {
      results.push(toResult(entries[hits[k]], score, terms));
    }
    total += hits.length;
  }
  return { results, total, totalKnown: true, source: 'local', partial: true };
}

function toResult(entry: IndexedNote, score: number, terms: readonly SearchTerm[]): NoteSearchResult {
  const n = entry.note;
  const matched = matchedFields(entry, terms);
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
  const parts = partsOf(n);
  parts.preview ??= localPreview(n.content ?? '');
  parts.wordCount ??= wordCount(n.content ?? '');
  return {
    id: n.id,
    title: n.title ?? '',
    preview: parts.preview,
    wordCount: parts.wordCount,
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
