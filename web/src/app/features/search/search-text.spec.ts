import { describe, expect, it } from 'vitest';

import { buildSnippet, highlightByTerms, highlightMarked, matchRanges, parseTerms } from './search-text';

describe('parseTerms', () => {
  it.each([
    ['"big cat" dog', [{ value: 'big cat', phrase: true }, { value: 'dog', phrase: false }]],
    ['Dog dog DOG cat', [{ value: 'dog', phrase: false }, { value: 'cat', phrase: false }]],
    ['say "hello there', [{ value: 'say', phrase: false }, { value: 'hello there', phrase: true }]],
    ['  ""  a"b', [{ value: 'a', phrase: false }, { value: 'b', phrase: true }]],
    ['', []],
  ])('%j', (text, terms) => {
    expect(parseTerms(text)).toEqual(terms);
  });

  it('keeps the first eight distinct words; repeats take no place', () => {
    const terms = parseTerms('one one two three four five six seven eight nine ten');
    expect(terms.map((t) => t.value)).toEqual(['one', 'two', 'three', 'four', 'five', 'six', 'seven', 'eight']);
  });
});

describe('matchRanges', () => {
  it('finds every occurrence case-insensitively and merges overlaps', () => {
    expect(matchRanges('Cat catalogue cat', parseTerms('cat catal'))).toEqual([
      [0, 3],
      [4, 9],
      [14, 17],
    ]);
  });

  it('stops collecting at 200 occurrences', () => {
    expect(matchRanges('a '.repeat(500), parseTerms('a'))).toHaveLength(200);
  });
});

describe('highlighting', () => {
  it.each([
    ['a «b» c', [{ text: 'a ', match: false }, { text: 'b', match: true }, { text: ' c', match: false }]],
    ['a «b c', [{ text: 'a «b c', match: false }]],
    ['«x»«y»', [{ text: 'x', match: true }, { text: 'y', match: true }]],
    ['', []],
  ])('marked excerpt %j', (text, segments) => {
    expect(highlightMarked(text)).toEqual(segments);
  });

  it.each([
    ['The cat sat', 'cat', [{ text: 'The ', match: false }, { text: 'cat', match: true }, { text: ' sat', match: false }]],
    ['Cat', 'cat', [{ text: 'Cat', match: true }]],
    ['dog', 'cat', [{ text: 'dog', match: false }]],
    ['dog', '', [{ text: 'dog', match: false }]],
  ])('by terms %j / %j', (text, q, segments) => {
    expect(highlightByTerms(text, parseTerms(q))).toEqual(segments);
  });
});

describe('buildSnippet', () => {
  it('cuts 100 characters either side of a match far into the text', () => {
    const text = 'x'.repeat(500) + 'needle' + 'y'.repeat(500);
    const s = buildSnippet(text, parseTerms('needle'));
    expect(s).toBe('…' + 'x'.repeat(100) + '«needle»' + 'y'.repeat(94) + '…');
  });

  it('without a match gives the first 200 characters and an ellipsis', () => {
    const s = buildSnippet('word '.repeat(100), parseTerms('absent'));
    expect(s).toBe(('word '.repeat(40)).trimEnd() + '…');
    expect(buildSnippet('short text', parseTerms('absent'))).toBe('short text');
  });

  it('drops Markdown punctuation and our own markers before cutting', () => {
    expect(buildSnippet('## A **bold** «cat»', parseTerms('cat'))).toBe('A bold "«cat»"');
    expect(buildSnippet('  # * ` ', parseTerms('cat'))).toBe('');
  });
});
