import { archivedLine } from './curation-discreet-page';
import { DISCREET_SAMPLE_NOTES, FILTERED_SAMPLE_NOTES, filterNotes, noteCount, statusOf, typeOf } from './curation-data';

describe('curation prototypes', () => {
  it.each([
    [0, '0 notes'],
    [1, '1 note'],
    [2, '2 notes'],
  ])('%i → "%s"', (n, text) => {
    expect(noteCount(n)).toBe(text);
  });

  it.each([
    [1, false, '1 archivée masquée'],
    [3, false, '3 archivées masquées'],
    [3, true, '3 archivées affichées'],
  ])('%i archived, shown %s → "%s"', (n, shown, text) => {
    expect(archivedLine(n, shown)).toBe(text);
  });

  it('filters on both dimensions, and a status without a note of the chosen type leaves nothing', () => {
    expect(filterNotes(FILTERED_SAMPLE_NOTES, { status: 'all', type: 'all' })).toHaveLength(14);
    expect(filterNotes(FILTERED_SAMPLE_NOTES, { status: 'all', type: 'lecture' }).map((n) => n.id)).toEqual(['n7']);
    expect(filterNotes(FILTERED_SAMPLE_NOTES, { status: 'reference', type: 'lecture' })).toEqual([]);
  });

  it('reads an unknown status or type as the first of its list', () => {
    expect([statusOf('nope').id, typeOf('nope').id]).toEqual(['a-trier', 'audit']);
    const odd = [{ id: 'x', type: 'memo', status: 'draft', title: 't', preview: 'p', date: 'd' }];
    expect(filterNotes(odd, { status: 'a-trier', type: 'audit' })).toHaveLength(1);
  });

  it('holds 14 notes on each page with known types and statuses', () => {
    for (const notes of [FILTERED_SAMPLE_NOTES, DISCREET_SAMPLE_NOTES]) {
      expect(notes).toHaveLength(14);
      expect(notes.every((n) => statusOf(n.status).id === n.status && typeOf(n.type).id === n.type)).toBe(true);
    }
  });
});
