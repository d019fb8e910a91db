import { describe, expect, it } from 'vitest';

import { fileSize, groupInOrder, historyGroup, historyTime, infoRelativeTime, percentOf, seesTeamEngagement, timeSpent, withTag } from './panel-rules';

describe('fileSize', () => {
  it.each([[512, '512B'], [1023, '1023B'], [1536, '2KB'], [1_572_864, '1.5MB']])('%d bytes → %s', (n, text) => {
    expect(fileSize(n)).toBe(text);
  });
});

describe('timeSpent', () => {
  it.each([[0, '0s'], [59_499, '59s'], [59_600, '1m'], [60_000, '1m'], [119_600, '2m'], [125_000, '2m 5s']])('%d ms → %s', (ms, text) => {
    expect(timeSpent(ms)).toBe(text);
  });
});

describe('relative times', () => {
  const now = Date.UTC(2026, 5, 15, 12, 0, 0);
  it.each([
    [30_000, 'app.editor.justNow', undefined],
    [60_000, 'app.editor.minuteAgo', undefined],
    [5 * 60_000, 'app.editor.minutesAgo', 5],
    [60 * 60_000, 'app.editor.hourAgo', undefined],
    [5 * 3_600_000, 'app.editor.hoursAgo', 5],
    [24 * 3_600_000, 'app.editor.dayAgo', undefined],
    [29 * 86_400_000, 'app.editor.daysAgo', 29],
  ])('info panel, %d ms ago', (ago, key, n) => {
    expect(infoRelativeTime(now - ago, now)).toEqual(n === undefined ? { key } : { key, n });
  });

  it('the info panel shows the date past 30 days; the timeline speaks fixed English', () => {
    expect(infoRelativeTime(now - 30 * 86_400_000, now)).toBeNull();
    expect(historyTime(now - 10_000, now)).toBe('Just now');
    expect(historyTime(now - 5 * 60_000, now)).toBe('5m ago');
    expect(historyTime(now - 3 * 3_600_000, now)).toBe('3h ago');
    expect(historyTime(new Date(2026, 0, 1, 9, 5).getTime(), now)).toBe('9:05 AM');
  });

  it('groups revisions by day in order of first appearance', () => {
    const local = new Date(2026, 10, 20, 15, 0).getTime();
    const days = [local - 3_600_000, new Date(2026, 10, 19, 23, 0).getTime(), new Date(2026, 10, 3).getTime(), new Date(2025, 10, 19).getTime()];
    expect(days.map((d) => historyGroup(d, local))).toEqual(['Today', 'Yesterday', 'Nov 3', 'Nov 19, 2025']);
    const groups = groupInOrder(['a1', 'b1', 'a2'], (s) => s[0]!);
    expect(groups).toEqual([{ label: 'a', items: ['a1', 'a2'] }, { label: 'b', items: ['b1'] }]);
  });
});

describe('tags and team engagement', () => {
  it('adds a trimmed lower-case tag once', () => {
    expect(withTag(['ops'], '  Foo ')).toEqual(['ops', 'foo']);
    expect(withTag(['foo'], 'FOO')).toBeNull();
    expect(withTag([], '   ')).toBeNull();
  });

  it.each([
    [{}, true],
    [{ permission: 'owner' }, true],
    [{ permission: 'shared', role: 'admin' as const }, true],
    [{ permission: 'shared', role: 'editor' as const }, false],
    [{ permission: 'shared' }, false],
    [null, false],
  ])('project %j shows team engagement: %s', (project, expected) => {
    expect(seesTeamEngagement(project)).toBe(expected);
  });

  it('takes 0 % of nothing', () => {
    expect(percentOf(1, 3)).toBe(33);
    expect(percentOf(0, 0)).toBe(0);
  });
});
