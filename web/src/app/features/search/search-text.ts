// Search terms, match ranges, excerpts and highlighting: plain functions shared by the local search, the note list
// and the command palette.

export const MIN_QUERY_LENGTH = 2;
export const SEARCH_DEBOUNCE_MS = 250;
export const DEFAULT_PAGE_SIZE = 30;
export const PALETTE_PAGE_SIZE = 10;
export const MAX_TERMS = 8;
export const SNIPPET_CONTEXT = 100;
export const MAX_RANGES = 200;
export const MAX_SNIPPETS = 3;
export const LOCAL_PREVIEW_LENGTH = 150;

export type SearchField = 'title' | 'content' | 'tags' | 'folderName';

export const FIELD_WEIGHTS: Readonly<Record<SearchField, number>> = { title: 12, tags: 6, folderName: 4, content: 1 };

export interface SearchTerm {
  /** Lower case. */
  value: string;
  /** Written between double quotes. */
  phrase: boolean;
}

export interface TextSegment {
  text: string;
  match: boolean;
}

/** [start, end) offsets into a text. */
export type MatchRange = [number, number];

const isSpace = (c: string) => /\s/.test(c);

/** Words and "quoted phrases", lower-cased, repeats dropped, at most eight; an unclosed quote runs to the end. */
export function parseTerms(text: string): SearchTerm[] {
  const terms: SearchTerm[] = [];
  let i = 0;
  while (i < text.length && terms.length < MAX_TERMS) {
    if (isSpace(text[i])) {
      i++;
      continue;
    }
    let raw: string;
    let phrase = false;
    if (text[i] === '"') {
      const close = text.indexOf('"', i + 1);
      const end = close < 0 ? text.length : close;
      raw = text.slice(i + 1, end);
      i = close < 0 ? text.length : close + 1;
      phrase = true;
    } else {
      let j = i;
      while (j < text.length && !isSpace(text[j]) && text[j] !== '"') j++;
      raw = text.slice(i, j);
      i = j;
    }
    const value = raw.trim().toLowerCase();
    if (value && !terms.some((t) => t.value === value)) terms.push({ value, phrase });
  }
  return terms;
}

/** Where the terms occur in the text (case-insensitive), sorted and merged; at most 200 occurrences are collected. */
export function matchRanges(text: string, terms: readonly SearchTerm[]): MatchRange[] {
  return rangesInLower(text.toLowerCase(), terms);
}

/** `matchRanges` for a text that is already lower case. */
export function rangesInLower(lower: string, terms: readonly SearchTerm[]): MatchRange[] {
  const found: MatchRange[] = [];
  collect: for (const term of terms) {
    if (!term.value) continue;
    let from = 0;
    for (;;) {
      const at = lower.indexOf(term.value, from);
      if (at < 0) break;
      found.push([at, at + term.value.length]);
      if (found.length >= MAX_RANGES) break collect;
      from = at + term.value.length;
    }
  }
  found.sort((a, b) => a[0] - b[0] || a[1] - b[1]);
  const merged: MatchRange[] = [];
  for (const [start, end] of found) {
    const last = merged[merged.length - 1];
    if (last && start <= last[1]) last[1] = Math.max(last[1], end);
    else merged.push([start, end]);
  }
  return merged;
}

/** The text cut into unmatched and matched pieces at the terms' occurrences. */
export function highlightByTerms(text: string, terms: readonly SearchTerm[]): TextSegment[] {
  if (!text) return [];
  const ranges = terms.length ? matchRanges(text, terms) : [];
  if (!ranges.length) return [{ text, match: false }];
  const out: TextSegment[] = [];
  let pos = 0;
  for (const [start, end] of ranges) {
    if (start > pos) out.push({ text: text.slice(pos, start), match: false });
    out.push({ text: text.slice(start, end), match: true });
    pos = end;
  }
  if (pos < text.length) out.push({ text: text.slice(pos), match: false });
  return out;
}

/** An excerpt whose matches stand between « and », cut into pieces; an unpaired marker ends the walk. */
export function highlightMarked(text: string): TextSegment[] {
  if (!text) return [];
  const out: TextSegment[] = [];
  let pos = 0;
  for (;;) {
    const open = text.indexOf('«', pos);
    if (open < 0) break;
    const close = text.indexOf('»', open + 1);
    if (close < 0) break;
    if (open > pos) out.push({ text: text.slice(pos, open), match: false });
    if (close > open + 1) out.push({ text: text.slice(open + 1, close), match: true });
    pos = close + 1;
  }
  if (!out.length) return [{ text, match: false }];
  if (pos < text.length) out.push({ text: text.slice(pos), match: false });
  return out;
}

/** Markdown punctuation and our own markers are taken out before an excerpt is cut. */
export function normaliseForSnippet(text: string): string {
  return text
    .replace(/[«»]/g, '"')
    .replace(/[#*`[\]]/g, '')
    .replace(/\s+/g, ' ')
    .trim();
}

/** An excerpt around the first match with the matches marked «like this», or the start of the text without one. */
export function buildSnippet(text: string, terms: readonly SearchTerm[], context = SNIPPET_CONTEXT): string {
  const norm = normaliseForSnippet(text);
  if (!norm) return '';
  const ranges = matchRanges(norm, terms);
  if (!ranges.length) return norm.length <= 200 ? norm : `${norm.slice(0, 200).trimEnd()}…`;
  const start = Math.max(0, ranges[0][0] - context);
  const end = Math.min(norm.length, ranges[0][0] + context);
  let body = '';
  let pos = start;
  for (const [a, b] of ranges) {
    if (b <= start) continue;
    if (a >= end) break;
    const from = Math.max(a, start);
    const to = Math.min(b, end);
    body += norm.slice(pos, from) + '«' + norm.slice(from, to) + '»';
    pos = to;
  }
  body += norm.slice(pos, end);
  return (start > 0 ? '…' : '') + body.trim() + (end < norm.length ? '…' : '');
}
