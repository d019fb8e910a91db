import { describe, expect, it } from 'vitest';

import { en } from '../../i18n/en';
import { fillPlaceholders, lookup } from '../../i18n/translate';
import { exportFileName, markdownFileName, relativeTime } from './note-text';

const t = (key: string, params?: Record<string, string | number>) => fillPlaceholders(lookup(en, key) ?? key, params);
const NOW = Date.parse('2026-03-05T15:07:00Z');
const ago = (ms: number) => new Date(NOW - ms).toISOString();

describe('relativeTime', () => {
  it.each([
    [0, 'just now'],
    [59_999, 'just now'],
    [60_000, '1 min ago'],
    [59 * 60_000, '59 min ago'],
    [60 * 60_000, '1 hour ago'],
    [23 * 3_600_000, '23 hours ago'],
    [24 * 3_600_000, '1 day ago'],
    [49 * 3_600_000, '2 days ago'],
    [-5_000, 'just now'],
  ])('%i ms ago reads %j', (ms, text) => {
    expect(relativeTime(ago(ms), NOW, t)).toBe(text);
  });
});

describe('exportFileName', () => {
  it.each([
    ['a/b:c?d', 'a-b-c-d'],
    ['back\\slash % star* pipe| "q" <lt> tab\tnew\nline', 'back-slash - star- pipe- -q- -lt- tab-new-line'],
    ['  spaced    out  ', 'spaced out'],
    ['   ', 'note-n1'],
    ['', 'note-n1'],
    ['x'.repeat(250), 'x'.repeat(200)],
  ])('%j → %j', (title, name) => {
    expect(exportFileName(title, 'n1')).toBe(name);
  });

  it('names the Markdown download after the title, or "untitled"', () => {
    expect(markdownFileName('Plan: Q3')).toBe('Plan: Q3.md');
    expect(markdownFileName('')).toBe('untitled.md');
    expect(markdownFileName('a/b\\c\nd', true)).toBe('a-b-c-d.md');
  });
});
