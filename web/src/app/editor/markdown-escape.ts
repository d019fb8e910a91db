// Escaping of document text for Markdown output. Each rule keeps a text from turning into syntax when it is
// read back; the tables of cases are in note-markdown.spec.ts.

/** The white space markdown-it trims from the edges of a paragraph, a heading or a table cell. */
const EDGE_SPACE = /[\s\uFEFF]/;

/** Inline syntax: code, emphasis, strikethrough, link brackets and the escape character itself. */
function escapeInlineSyntax(text: string): string {
  return text.replace(/[`*\\~[\]_]/g, (char, index: number) =>
    // An underscore between two word characters cannot start or end emphasis.
    char === '_' && index > 0 && /\w/.test(text[index - 1] ?? '') && /\w/.test(text[index + 1] ?? '') ? char : '\\' + char,
  );
}

// "&amp;", "&#35;", "&#x41;" read back as the character they name.
const CHARACTER_REFERENCE = /&(?=#[0-9]{1,7};|#[xX][0-9a-fA-F]{1,6};|[A-Za-z][A-Za-z0-9]{1,31};)/g;

// "<scheme:…>" and "<name@host>" read back as links.
const AUTOLINK =
  /<(?=[A-Za-z][A-Za-z0-9+.-]{1,31}:[^<>\u0000-\u0020]*>|[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?(?:\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*>)/g;

/** Escapes text for any inline position. */
export function escapeInline(text: string): string {
  return escapeInlineSyntax(text).replace(CHARACTER_REFERENCE, '\\&').replace(AUTOLINK, '\\<');
}

/** A numeric character reference for each character; used for white space that would be trimmed. */
function references(text: string): string {
  return Array.from(text, (char) => `&#${char.codePointAt(0)};`).join('');
}

/** Encodes white space at the start of a line or block, which markdown-it would drop. */
export function protectLeadingSpace(escaped: string): string {
  let end = 0;
  while (end < escaped.length && EDGE_SPACE.test(escaped[end])) end++;
  return end === 0 ? escaped : references(escaped.slice(0, end)) + escaped.slice(end);
}

/** Encodes white space at the end of a block, which markdown-it would drop. */
export function protectTrailingSpace(escaped: string): string {
  let start = escaped.length;
  while (start > 0 && EDGE_SPACE.test(escaped[start - 1]) && escaped[start - 1] !== '\n') start--;
  return start === escaped.length ? escaped : escaped.slice(0, start) + references(escaped.slice(start));
}

/**
 * Escapes what only means something at the start of a line: block markers, list numbers, setext underlines
 * and a line that could be read as the delimiter row of a table. `escaped` has been through escapeInline.
 */
export function escapeLineStart(escaped: string): string {
  if (/^[ \t]*(=+|:?-+:?(\s*\|\s*:?-+:?)*\s*\|?|\|(\s*:?-+:?\s*\|?)+)[ \t]*$/.test(escaped)) {
    return protectLeadingSpace(escaped).replace(/^((?:&#\d+;)*)([=:|-])/, '$1\\$2');
  }
  return protectLeadingSpace(
    escaped
      .replace(/^([->]|\+(?=\s|$))/, '\\$1')
      .replace(/^(#{1,6})(?=\s|$)/, '\\$1')
      .replace(/^(\d{1,9})([.)])(?=\s|$)/, '$1\\$2'),
  );
}

/** Escapes the plain text of a table cell. */
export function escapeCell(text: string): string {
  return protectTrailingSpace(protectLeadingSpace(escapeInline(text).replace(/\|/g, '\\|')));
}
