import { journalGroups } from './journal-groups';

const labels = { today: 'Today', week: 'This week' };
const at = (y: number, m: number, d: number, h = 12, min = 0) => ({ createdAt: new Date(y, m - 1, d, h, min).toISOString() });

describe('journal groups', () => {
  // 2 April 2026 00:30 local time; in a zone with DST the clocks moved on 29 March (inside the last week).
  const now = new Date(2026, 3, 2, 0, 30);

  it('counts calendar days: 00:10 today is today, six days ago this week, seven days ago its month', () => {
    const entries = [at(2026, 4, 2, 0, 10), at(2026, 4, 1, 23, 59), at(2026, 3, 27, 0, 1), at(2026, 3, 26, 23, 59), at(2026, 2, 10)];
    const groups = journalGroups(entries, now, 'en-US', labels);
    expect(groups.map((g) => [g.key, g.label, g.entries.length])).toEqual([
      ['today', 'Today', 1],
      ['week', 'This week', 2],
      ['2026-03', 'March 2026', 1],
      ['2026-02', 'February 2026', 1],
    ]);
  });

  it('labels months in the interface language with a capital letter, keeping the entries in their order', () => {
    const groups = journalGroups([at(2025, 6, 3), at(2025, 6, 1), at(2025, 5, 30)], now, 'fr-FR', labels);
    expect(groups.map((g) => g.label)).toEqual(['Juin 2025', 'Mai 2025']);
    expect(groups[0].entries.map((e) => new Date(e.createdAt).getDate())).toEqual([3, 1]);
  });
});
