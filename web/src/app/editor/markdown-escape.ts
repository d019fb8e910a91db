// Escaping of document text for Markdown output. Each rule keeps a text from turning into syntax when it is
// read back; the tables of cases are in note-markdown.spec.ts.

/** The white space markdown-it trims from the edges of a paragraph, a heading or a table cell. */
const EDGE_SPACE = /[\s\uFEFF]/;

// The white space and punctuation of markdown-it's emphasis rules.
export const WHITE_SPACE = /[\t\n\v\f\r \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]/;
export const PUNCTUATION = /[\p{P}\p{S}]/u;

/** A character that is neither white space nor punctuation: an underscore between two cannot be emphasis. */
function isWordChar(char: string | undefined): boolean {
  return !!char && !WHITE_SPACE.test(char) && !PUNCTUATION.test(char);
}

/** Inline syntax: code, emphasis, strikethrough, link brackets and the escape character itself. */
function escapeInlineSyntax(text: string): string {
  const chars = Array.from(text);
  return chars
    .map((char, i) => {
      if (!/[`*\\~[\]_]/.test(char)) return char;
      return char === '_' && isWordChar(chars[i - 1]) && isWordChar(chars[i + 1]) ? char : '\\' + char;
    })
    .join('');
}

// "&amp;", "&#35;", "&#x41;" read back as the character they name.
const CHARACTER_REFERENCE = /&(?=#[0-9]{1,7};|#[xX][0-9a-fA-F]{1,6};|[A-Za-z][A-Za-z0-9]{1,31};)/g;

// "<scheme:…>" and "<name@host>" read back as links. The closing ">" may come in a later piece of text, so
// a "<" is escaped once what follows it could still begin such a link ("<b>" stays as it is).
const AUTOLINK = /<(?=[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]*(?:[:@]|$))/g;

/** Escapes text for any inline position. */
export function escapeInline(text: string): string {
  return escapeInlineSyntax(text)
    .replace(CHARACTER_REFERENCE, '\\&')
    .replace(AUTOLINK, '\\<')
    .replace(/[\n\r]/g, (char) => `&#${char.charCodeAt(0)};`);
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
