import fc from 'fast-check';
import { describe, expect, it } from 'vitest';

import type { LocalFolder, LocalNote } from '../../data/sync/notes-cache';
import { buildLocalIndex, localPreview, searchLocalIndex } from './local-search';
import { parseTerms } from './search-text';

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
});
