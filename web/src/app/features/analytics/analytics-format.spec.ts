import { formatDuration, originBarWidth, originEntries, originStyle, percentOf, revisitedTime, weekTrend } from './analytics-format';

describe('analytics figures', () => {
  it.each([
    [0, '0s'],
    [null, '0s'],
    [45_000, '45s'],
    [59_499, '59s'],
    [59_600, '1m 0s'],
    [60_000, '1m 0s'],
    [119_600, '2m 0s'],
    [125_000, '2m 5s'],
    [3_599_600, '1h 0m'],
    [3_725_000, '1h 2m'],
  ])('%s ms reads %s', (ms, text) => expect(formatDuration(ms)).toBe(text));

  it.each([
    [0, 0, '0%'],
    [3, 0, '0%'],
    [1, 3, '33%'],
    [2, 3, '67%'],
  ])('%i of %i is %s', (part, total, text) => expect(percentOf(part, total)).toBe(text));

  it.each([
    [5, 5, 'flat', 'same'],
    [3, 5, 'down', '-2'],
    [7, 4, 'up', '+3'],
  ])('this week %i against %i is %s %s', (a, b, trend, delta) => expect(weekTrend(a, b, 'same')).toEqual({ trend, delta }));

  it('labels known origins, shows others as they stand in grey, largest first', () => {
    expect(originStyle('mcp-claude-code')).toEqual({ label: 'Claude Code', color: '#7C6DAF' });
    expect(originStyle('zapier')).toEqual({ label: 'zapier', color: '#6B6B6B' });
    expect(originStyle('toString')).toEqual({ label: 'toString', color: '#6B6B6B' });
    expect(originEntries({ manual: 2, zapier: 9, api: 4, bad: 'x' })).toEqual([
      { origin: 'zapier', count: 9 },
      { origin: 'api', count: 4 },
      { origin: 'manual', count: 2 },
    ]);
    expect(originBarWidth(0, 9)).toEqual({ percent: 0, minPx: 0 });
    expect(originBarWidth(3, 12)).toEqual({ percent: 25, minPx: 32 });
  });

  const NOW = Date.parse('2026-03-20T12:00:00Z');
  const texts = { justNow: 'just now', hoursAgo: '{n}h ago', daysAgo: '{n}d ago' };
  it.each([
    [30 * 60_000, 'just now'],
    [5 * 3_600_000, '5h ago'],
    [3 * 86_400_000, '3d ago'],
  ])('revisited %i ms ago reads %s', (age, text) =>
    expect(revisitedTime(new Date(NOW - age).toISOString(), NOW, texts, 'en')).toBe(text),
  );

  it('shows month and day from a week on, in the interface language', () => {
    expect(revisitedTime('2026-03-05T12:00:00Z', NOW, texts, 'en')).toBe('Mar 5');
    expect(revisitedTime('2026-03-05T12:00:00Z', NOW, texts, 'fr')).toBe('5 mars');
    expect(revisitedTime(null, NOW, texts, 'en')).toBe('');
  });
});
