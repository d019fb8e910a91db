import type { Mark, Node } from 'prosemirror-model';

import {
  PUNCTUATION,
  WHITE_SPACE,
  escapeInline,
  escapeLineStart,
  protectLeadingSpace,
  protectTrailingSpace,
} from './markdown-escape';

// Writes the inline content of a paragraph or heading. Marks become delimiters nested so that a mark
// running further is opened first; white space at the edges of emphasis moves outside it; and where a
// delimiter would not be read as opening or closing (CommonMark's flanking rules), the neighbouring
// character is written as a character reference so that it is.

/** Where the text is going: a paragraph's lines may start with block syntax, a heading is one line. */
export interface InlineContext {
  heading: boolean;
}

type Piece =
  | { kind: 'text'; text: string; marks: readonly Mark[] }
  | { kind: 'code'; text: string; marks: readonly Mark[] }
  | { kind: 'image'; node: Node; marks: readonly Mark[] }
  | { kind: 'break'; marks: readonly Mark[] };

// What the output holds: text that may still be changed at its edges, or syntax that stays as it is.
type Token =
  | { kind: 'text'; value: string }
  | { kind: 'open' | 'close'; value: string; mark: Mark }
  | { kind: 'syntax'; value: string }
  | { kind: 'break' };

const EMPHASIS = new Set(['strong', 'em', 'strikethrough']);

const isEmphasis = (mark: Mark) => EMPHASIS.has(mark.type.name);
const without = (marks: readonly Mark[], name: string) => marks.filter((mark) => mark.type.name !== name);
const common = (a: readonly Mark[], b: readonly Mark[]) => a.filter((mark) => mark.isInSet(b));

/** Splits the content into pieces, one code span per run of code text with the same other marks. */
function piecesOf(block: Node, context: InlineContext): Piece[] {
  const pieces: Piece[] = [];
  let lastContent = -1;
  block.forEach((node, _, index) => {
    if (node.type.name !== 'hard_break') lastContent = index;
  });
  block.forEach((node, _, index) => {
    if (node.type.name === 'hard_break') {
      // A break with only breaks after it writes nothing; in a heading a break is a space (below).
      if (index > lastContent) return;
      pieces.push({ kind: 'break', marks: node.marks });
    } else if (node.type.name === 'image') {
      pieces.push({ kind: 'image', node, marks: node.marks });
    } else if (node.marks.some((mark) => mark.type.name === 'code')) {
      const marks = without(node.marks, 'code');
      const previous = pieces[pieces.length - 1];
      if (previous?.kind === 'code' && sameMarks(previous.marks, marks)) previous.text += node.text ?? '';
      else pieces.push({ kind: 'code', text: node.text ?? '', marks });
    } else {
      pieces.push({ kind: 'text', text: node.text ?? '', marks: node.marks });
    }
  });
  const inside = keepBreaksInside(pieces);
  return context.heading ? inside.map((piece) => (piece.kind === 'break' ? { kind: 'text', text: ' ', marks: piece.marks } : piece)) : inside;
}

function sameMarks(a: readonly Mark[], b: readonly Mark[]): boolean {
  return a.length === b.length && a.every((mark) => mark.isInSet(b));
}

/** A break only continues the marks its neighbours share, so no delimiter stands next to "\". */
function keepBreaksInside(pieces: Piece[]): Piece[] {
  // The marks of the nearest piece before and after each position that is not a break.
  const before: (readonly Mark[] | null)[] = [];
  let last: readonly Mark[] | null = null;
  pieces.forEach((piece, i) => {
    before[i] = last;
    if (piece.kind !== 'break') last = piece.marks;
  });
  let next: readonly Mark[] | null = null;
  const result = [...pieces];
  for (let i = pieces.length - 1; i >= 0; i--) {
    const piece = pieces[i];
    if (piece.kind === 'break') {
      const previous = before[i];
      result[i] = { kind: 'break', marks: previous && next ? common(previous, next) : [] };
    } else {
      next = piece.marks;
    }
  }
  return result;
}

/**
 * Emphasis cannot begin or end with white space: the spaces at its edges move outside its delimiters, and
 * emphasis left holding nothing is dropped.
 */
function expelSpace(tokens: Token[]): Token[] {
  const result: Token[] = [];
  for (const token of tokens) {
    if (token.kind === 'text') {
      const lead = /^\s*/u.exec(token.value)?.[0] ?? '';
      let at = result.length;
      while (lead && at > 0 && isDelimiter(result[at - 1]) && result[at - 1].kind === 'open') at--;
      if (at < result.length) {
        result.splice(at, 0, { kind: 'text', value: lead });
        token.value = token.value.slice(lead.length);
      }
      if (token.value) result.push(token);
    } else if (isDelimiter(token) && token.kind === 'close') {
      const previous = result[result.length - 1];
      if (previous && isDelimiter(previous) && previous.kind === 'open' && previous.mark.eq(token.mark)) {
        result.pop();
        continue;
      }
      // Trailing white space of the text before moves out past this closing delimiter.
      let at = result.length - 1;
      while (at >= 0 && isDelimiter(result[at]) && result[at].kind === 'close') at--;
      const text = result[at];
      const trail = text?.kind === 'text' ? (/\s*$/u.exec(text.value)?.[0] ?? '') : '';
      result.push(token);
      if (trail && text?.kind === 'text') {
        text.value = text.value.slice(0, text.value.length - trail.length);
        if (!text.value) result.splice(at, 1);
        result.push({ kind: 'text', value: trail });
      }
    } else {
      result.push(token);
    }
  }
  return result;
}

/**
 * A "*" right after a line break cannot close emphasis, nor open it right before one (the break counts as
 * white space): once the edge spaces have moved out, a closing delimiter goes before the break and an opening
 * one after it. Emphasis that then holds nothing is dropped.
 */
function keepDelimitersOffBreaks(tokens: Token[]): Token[] {
  const result = [...tokens];
  for (let moved = true; moved; ) {
    moved = false;
    for (let i = 0; i + 1 < result.length; i++) {
      const [a, b] = [result[i], result[i + 1]];
      if (isDelimiter(a) && a.kind === 'open' && isDelimiter(b) && b.kind === 'close' && a.mark.eq(b.mark)) {
        result.splice(i, 2);
        moved = true;
      } else if ((a.kind === 'break' && isDelimiter(b) && b.kind === 'close') || (isDelimiter(a) && a.kind === 'open' && b.kind === 'break')) {
        result[i] = b;
        result[i + 1] = a;
        moved = true;
      }
    }
  }
  return result;
}

/** Neighbouring texts are escaped as one, as they are read back as one. */
function joinTexts(tokens: Token[]): Token[] {
  const result: Token[] = [];
  for (const token of tokens) {
    const last = result[result.length - 1];
    if (token.kind === 'text' && last?.kind === 'text') last.value += token.value;
    else result.push(token);
  }
  return result;
}

/** How many pieces from `from` on carry the mark: the longer a mark runs, the further out it goes. */
function runLength(pieces: Piece[], from: number, mark: Mark): number {
  let end = from;
  while (end < pieces.length && mark.isInSet(pieces[end].marks)) end++;
  return end - from;
}

function delimiter(mark: Mark, open: boolean): string {
  switch (mark.type.name) {
    case 'strong':
      return '**';
    case 'em':
      return '*';
    case 'strikethrough':
      return '~~';
    case 'link':
      return open ? '[' : `](${destination(mark.attrs['href'] as string)}${titlePart(mark.attrs['title'] as string | null)})`;
    default:
      return '';
  }
}

/** A link or image address; one holding white space, parentheses or angle brackets goes inside "<…>". */
export function destination(href: string): string {
  if (/[\s()<>]/.test(href)) return '<' + href.replace(/[\\<>]/g, '\\$&').replace(/\n/g, '%0A') + '>';
  return href.replace(/\\/g, '\\\\');
}

export function titlePart(title: string | null): string {
  return title ? ` "${title.replace(/[\\"]/g, '\\$&')}"` : '';
}

/** Backticks around inline code: one, or n + 2 with a space inside when the text holds a run of n. */
export function codeSpan(text: string): string {
  const longest = Math.max(0, ...(text.match(/`+/g) ?? []).map((run) => run.length));
  // CommonMark strips one space from each end of a code span that has one at both; keep them.
  if (longest === 0 && !/^ .*[^ ].* $/s.test(text)) return '`' + text + '`';
  const ticks = '`'.repeat(longest > 0 ? longest + 2 : 1);
  return `${ticks} ${text} ${ticks}`;
}

function imageSyntax(node: Node): string {
  const { src, alt, title } = node.attrs as { src: string; alt: string | null; title: string | null };
  return `![${escapeInline(alt ?? '')}](${destination(src)}${titlePart(title)})`;
}

function tokensOf(pieces: Piece[]): Token[] {
  const tokens: Token[] = [];
  const open: Mark[] = [];
  const close = () => {
    const mark = open.pop() as Mark;
    tokens.push({ kind: 'close', value: delimiter(mark, false), mark });
  };
  pieces.forEach((piece, index) => {
    const keep = open.findIndex((mark) => !mark.isInSet(piece.marks));
    while (keep >= 0 && open.length > keep) close();
    const opening = piece.marks
      .filter((mark) => !mark.isInSet(open))
      .sort((a, b) => runLength(pieces, index, b) - runLength(pieces, index, a));
    for (const mark of opening) {
      open.push(mark);
      tokens.push({ kind: 'open', value: delimiter(mark, true), mark });
    }
    if (piece.kind === 'text') tokens.push({ kind: 'text', value: piece.text });
    else if (piece.kind === 'code') tokens.push({ kind: 'syntax', value: codeSpan(piece.text) });
    else if (piece.kind === 'image') tokens.push({ kind: 'syntax', value: imageSyntax(piece.node) });
    else tokens.push({ kind: 'break' });
  });
  while (open.length) close();
  return tokens;
}

/**
 * An opening "*" right after a closing "*" would join it into one run of delimiters, so that emphasis is
 * written with "_" instead, at both ends.
 */
function separateRuns(tokens: Token[]): void {
  const stack: Token[] = [];
  const closer = new Map<Token, Token>();
  for (const token of tokens) {
    if (token.kind === 'open') stack.push(token);
    else if (token.kind === 'close') closer.set(stack.pop() as Token, token);
  }
  tokens.forEach((token, i) => {
    const previous = tokens[i - 1];
    if (token.kind !== 'open' || !token.value.startsWith('*') || previous?.kind !== 'close' || !previous.value.endsWith('*')) return;
    const alternate = token.value.replace(/\*/g, '_');
    token.value = alternate;
    const end = closer.get(token);
    if (end?.kind === 'close') end.value = alternate;
  });
}

/** "!" followed by a link would be read as an image. */
function escapeBangBeforeLinks(tokens: Token[]): void {
  tokens.forEach((token, i) => {
    if (token.kind !== 'open' || token.mark.type.name !== 'link') return;
    const before = charBefore(tokens, i);
    if (before.char === '!' && before.token?.kind === 'text') before.token.value = before.token.value.slice(0, -1) + '\\!';
  });
}

/** The written form of the text tokens, before the flanking repairs. */
function escapeTexts(tokens: Token[], context: InlineContext): void {
  let lineStart = true;
  for (const token of tokens) {
    if (token.kind === 'break') {
      lineStart = true;
    } else if (token.kind === 'text') {
      const escaped = escapeInline(token.value);
      token.value = lineStart ? (context.heading ? protectLeadingSpace(escaped) : escapeLineStart(escaped)) : escaped;
      if (token.value) lineStart = false;
    } else if (token.value) {
      lineStart = false;
    }
  }
}

const kindOf = (char: string) => (char === '' || WHITE_SPACE.test(char) ? 'space' : PUNCTUATION.test(char) ? 'punct' : 'word');

function reference(char: string): string {
  return `&#${char.codePointAt(0)};`;
}

/**
 * Makes each run of emphasis delimiters open or close as intended. A run fails to when a letter stands on
 * its outer side and punctuation on its inner side; a run with letters on both sides could do either, which
 * CommonMark's rule of three turns against us once "*" and "**" meet in one paragraph, and which "_" never
 * allows. In those cases the outer letter is written as a character reference, which counts as punctuation.
 */
function repairFlanking(tokens: Token[]): void {
  const runs = delimiterRuns(tokens);
  const starLengths = new Set(runs.filter((run) => run.char === '*').map((run) => run.length));
  for (const { start, end, char, kind } of runs) {
    const before = charBefore(tokens, start);
    const after = charAfter(tokens, end);
    const strict = char === '_' || (char === '*' && starLengths.size > 1);
    if (kind === 'open') {
      if (kindOf(before.char) === 'word' && (strict || kindOf(after.char) === 'punct')) encodeAt(before);
    } else if (kindOf(after.char) === 'word' && (strict || kindOf(before.char) === 'punct')) {
      encodeAt(after);
    }
  }
}

interface DelimiterRun {
  start: number;
  end: number;
  char: string;
  kind: 'open' | 'close';
  length: number;
}

/** The runs CommonMark sees: emphasis delimiters of one character in a row, all opening or all closing. */
function delimiterRuns(tokens: Token[]): DelimiterRun[] {
  const runs: DelimiterRun[] = [];
  for (let i = 0; i < tokens.length; i++) {
    const first = tokens[i];
    if (!isDelimiter(first)) continue;
    let end = i;
    let length = first.value.length;
    while (end + 1 < tokens.length && sameRun(first, tokens[end + 1])) length += (tokens[++end] as { value: string }).value.length;
    runs.push({ start: i, end, char: first.value[0], kind: first.kind, length });
    i = end;
  }
  return runs;
}

function isDelimiter(token: Token): token is Extract<Token, { kind: 'open' | 'close' }> {
  return (token.kind === 'open' || token.kind === 'close') && isEmphasis(token.mark);
}

function sameRun(first: Extract<Token, { kind: 'open' | 'close' }>, next: Token): boolean {
  return isDelimiter(next) && next.kind === first.kind && next.value[0] === first.value[0];
}

interface CharAt {
  char: string;
  token?: Token;
  edge?: 'start' | 'end';
}

function charBefore(tokens: Token[], index: number): CharAt {
  for (let i = index - 1; i >= 0; i--) {
    const token = tokens[i];
    if (token.kind === 'break') return { char: '\n' };
    if (!token.value) continue;
    const chars = Array.from(token.value);
    return { char: chars[chars.length - 1], token, edge: 'end' };
  }
  return { char: '' };
}

function charAfter(tokens: Token[], index: number): CharAt {
  for (let i = index + 1; i < tokens.length; i++) {
    const token = tokens[i];
    if (token.kind === 'break') return { char: '\\' };
    if (!token.value) continue;
    return { char: Array.from(token.value)[0], token, edge: 'start' };
  }
  return { char: '' };
}

function encodeAt({ char, token, edge }: CharAt): void {
  if (token?.kind !== 'text') return;
  token.value = edge === 'end' ? token.value.slice(0, -char.length) + reference(char) : reference(char) + token.value.slice(char.length);
}

/** The Markdown of a textblock's inline content. */
export function inlineMarkdown(block: Node, context: InlineContext): string {
  const tokens = joinTexts(keepDelimitersOffBreaks(expelSpace(tokensOf(piecesOf(block, context)))));
  separateRuns(tokens);
  escapeTexts(tokens, context);
  escapeBangBeforeLinks(tokens);
  repairFlanking(tokens);
  const out = tokens.map((token) => (token.kind === 'break' ? '\\\n' : token.value)).join('');
  return protectTrailingSpace(out);
}
