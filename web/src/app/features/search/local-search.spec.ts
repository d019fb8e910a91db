import fc from 'fast-check';
import { describe, expect, it } from 'vitest';

import type { LocalFolder, LocalNote } from '../../data/sync/notes-cache';
import { buildLocalIndex, localPreview, searchLocalIndex } from './local-search';
import { buildSnippet, FIELD_WEIGHTS, parseTerms, type SearchField } from './search-text';
import type { NoteSearchResult, SearchRequest } from './search-types';

const note = (id: string, over: Partial<LocalNote> = {}): LocalNote => ({
  id,
  userId: 'u1',
  folderId: null,
  title: '',
  content: '',
  isPinned: false,
  isTrashed: false,
  tags: null,
  versionHash: null,
  createdAt: 1_000,
  updatedAt: 1_000,
  deletedAt: null,
  ...over,
});
const folder = (id: string, name: string, deletedAt: number | null = null): LocalFolder => ({
  id,
  userId: 'u1',
  parentId: null,
  name,
  color: null,
  createdAt: 0,
  updatedAt: 0,
  deletedAt,
});

/** The search written out step by step over the raw rows, every hit built in full before sorting and paging. */
function searchByHand(rows: readonly LocalNote[], folders: readonly LocalFolder[], request: SearchRequest) {
  const terms = parseTerms(request.q);
  if (!terms.length) return { results: [], total: 0 };
  const names = new Map(folders.filter((f) => f.deletedAt === null).map((f) => [f.id, f.name]));
  const hits: NoteSearchResult[] = [];
  for (const n of rows) {
    if (n.deletedAt !== null || (n.isTrashed && !request.includeTrashed)) continue;
    if (request.folderId && n.folderId !== request.folderId) continue;
    if (request.tag && !(n.tags ?? []).some((t) => t.toLowerCase() === request.tag!.toLowerCase())) continue;
    const folderName = (n.folderId && names.get(n.folderId)) || null;
    const raw: Record<SearchField, string> = { title: n.title, content: n.content, tags: (n.tags ?? []).join(', '), folderName: folderName ?? '' };
    const lower: Record<SearchField, string> = { ...raw, tags: (n.tags ?? []).join(' ') };
    const fields: SearchField[] = ['title', 'content', 'tags', 'folderName'];
    if (!terms.every((t) => fields.some((f) => lower[f].toLowerCase().includes(t.value)))) continue;
    const matched: SearchField[] = [];
    for (const t of terms) for (const f of fields) if (!matched.includes(f) && lower[f].toLowerCase().includes(t.value)) matched.push(f);
    const snippets: { field: SearchField; text: string }[] = [];
    for (const f of ['content', 'title', 'tags', 'folderName'] as const) {
      const text = matched.includes(f) && snippets.length < 3 ? buildSnippet(raw[f], terms) : '';
      if (text) snippets.push({ field: f, text });
    }
    if (!snippets.length && buildSnippet(n.content, terms)) snippets.push({ field: 'content', text: buildSnippet(n.content, terms) });
    hits.push({
      id: n.id,
      title: n.title,
      preview: localPreview(n.content),
      wordCount: n.content.trim() ? n.content.trim().split(/\s+/).length : 0,
      isPinned: n.isPinned,
      isTrashed: n.isTrashed,
      folderId: n.folderId,
      projectId: null,
      createdAt: new Date(n.createdAt).toISOString(),
      updatedAt: new Date(n.updatedAt).toISOString(),
      lastEditedByUserId: null,
      lastEditedByName: null,
      editSource: null,
      tags: n.tags ?? [],
      folderName,
      projectName: null,
      score: matched.reduce((s, f) => s + FIELD_WEIGHTS[f], 0),
      matchedFields: matched,
      snippets,
    });
  }
  hits.sort((a, b) => b.score! - a.score! || Date.parse(b.updatedAt) - Date.parse(a.updatedAt));
  const offset = request.offset ?? 0;
  return { results: hits.slice(offset, offset + (request.limit ?? 30)), total: hits.length };
}

const notes = [
  note('both', { title: 'Garden plan', content: 'the garden needs water', updatedAt: 10 }),
  note('folder', { title: 'Shopping', content: 'milk', folderId: 'f1', updatedAt: 30 }),
  note('tags', { title: 'Ideas', content: 'misc', tags: ['Garden', 'home'], updatedAt: 20 }),
  note('trashed', { title: 'Old garden', isTrashed: true }),
  note('gone', { title: 'garden', deletedAt: 5 }),
  note('elsewhere', { title: 'garden shed', folderId: 'f-gone' }),
];
const index = buildLocalIndex(notes, [folder('f1', 'Garden errands'), folder('f-gone', 'Garden old', 9)]);

describe('local search', () => {
  it('ranks by field weights, then newest change', () => {
    const r = searchLocalIndex(index, { q: 'garden' });
    expect(r.results.map((h) => [h.id, h.score])).toEqual([
      ['both', 13],
      ['elsewhere', 12],
      ['tags', 6],
      ['folder', 4],
    ]);
    expect(r).toMatchObject({ total: 4, totalKnown: true, source: 'local', partial: true });
    expect(r.results[0].matchedFields).toEqual(['title', 'content']);
    expect(r.results[3]).toMatchObject({ folderName: 'Garden errands', matchedFields: ['folderName'] });
  });

  it('requires every term, phrases included', () => {
    expect(searchLocalIndex(index, { q: '"needs water" garden' }).results.map((h) => h.id)).toEqual(['both']);
    expect(searchLocalIndex(index, { q: 'garden nothing' }).results).toEqual([]);
  });

  it.each([
    [{ q: 'garden', includeTrashed: true }, ['both', 'trashed', 'elsewhere', 'tags', 'folder']],
    [{ q: 'garden', folderId: 'f1' }, ['folder']],
    [{ q: 'garden', tag: 'GARDEN' }, ['tags']],
    [{ q: 'garden', offset: 1, limit: 2 }, ['elsewhere', 'tags']],
    [{ q: 'garden', offset: 1.5, limit: 2.5 }, ['elsewhere', 'tags']],
    [{ q: '   ' }, []],
  ])('filters and pages %j', (request, ids) => {
    expect(searchLocalIndex(index, request).results.map((h) => h.id)).toEqual(ids);
  });

  it('builds snippets content first, with the matches marked', () => {
    const hit = searchLocalIndex(index, { q: 'garden' }).results[0];
    expect(hit.snippets).toEqual([
      { field: 'content', text: 'the «garden» needs water' },
      { field: 'title', text: '«Garden» plan' },
    ]);
  });

  it('tolerates malformed cache rows', () => {
    const broken = buildLocalIndex([note('x', { title: null as unknown as string, tags: 'a' as unknown as string[] })], []);
    expect(searchLocalIndex(broken, { q: 'ab' }).results).toEqual([]);
  });

  it('previews without Markdown punctuation, cut to 150 characters first', () => {
    expect(localPreview('# Title\n\n**bold**  `code` [link]')).toBe('Title bold code link');
    expect(localPreview('a'.repeat(149) + '#bcd')).toBe('a'.repeat(149));
  });

  it('finds exactly the notes that contain every term (its quick pre-test never drops a match)', () => {
    const word = fc.constantFrom('ab', 'ba', 'Abc', 'cab', 'b c', 'éa', 'ß', 'zz', 'q', ' ');
    const text = fc.array(word, { maxLength: 12 }).map((w) => w.join(''));
    fc.assert(
      fc.property(fc.array(fc.record({ title: text, content: text }), { maxLength: 8 }), text, (rows, q) => {
        const list = rows.map((r, i) => note(`n${i}`, { ...r, updatedAt: i }));
        const want = list
          .filter((n) => {
            const terms = parseTerms(q).map((t) => t.value);
            return terms.length > 0 && terms.every((t) => n.title.toLowerCase().includes(t) || n.content.toLowerCase().includes(t));
          })
          .map((n) => n.id)
          .sort();
        const got = searchLocalIndex(buildLocalIndex(list, []), { q, limit: 100 }).results.map((h) => h.id).sort();
        expect(got).toEqual(want);
      }),
      { seed: 20261226, numRuns: 300 },
    );
  });

  it('answers every page exactly as a search by hand would: hits, order, scores, fields, excerpts and previews', () => {
    const word = fc.constantFrom('seed', 'Seed', 'plan', 'see', 'd p', '#', '**', 'x', ' ', '\n');
    const text = (max: number) => fc.array(word, { maxLength: max }).map((w) => w.join(''));
    const row = fc.record({
      title: text(4),
      content: text(40),
      tags: fc.option(fc.array(text(2), { maxLength: 3 })),
      folderId: fc.constantFrom(null, 'f1', 'f2', 'f-gone'),
      isTrashed: fc.boolean(),
      deleted: fc.boolean(),
      // Few distinct times, so that equal scores and equal times both occur.
      updatedAt: fc.integer({ min: 0, max: 3 }),
    });
    const request = fc.record({
      q: fc.constantFrom('seed', 'see plan', '"d p" seed', 'SEED x', 'pl', 'garden', 'errands seed'),
      offset: fc.option(fc.integer({ min: 0, max: 6 }), { nil: undefined }),
      limit: fc.option(fc.integer({ min: 0, max: 5 }), { nil: undefined }),
      includeTrashed: fc.boolean(),
      folderId: fc.constantFrom(undefined, 'f1'),
      tag: fc.constantFrom(undefined, 'seed', 'SEED'),
    });
    const folders = [folder('f1', 'Seed errands'), folder('f2', 'Plans'), folder('f-gone', 'Seed old', 9)];
    fc.assert(
      fc.property(fc.array(row, { maxLength: 14 }), request, (raw, req) => {
        const rows = raw.map(({ deleted, ...r }, i) => note(`n${i}`, { ...r, deletedAt: deleted && i % 3 === 0 ? 1 : null }));
        const got = searchLocalIndex(buildLocalIndex(rows, folders), req);
        expect({ results: got.results, total: got.total }).toEqual(searchByHand(rows, folders, req));
      }),
      { seed: 20261227, numRuns: 400 },
    );
  });
});
