import DiffMatchPatch from 'diff-match-patch';
import { Marked, type Tokens } from 'marked';

export type DiffSide = 'before' | 'after';

const MARK_CLASS: Record<DiffSide, string> = { before: 'diff-del', after: 'diff-ins' };
const DELETE = -1;
const INSERT = 1;

/**
 * The Markdown block markers kept outside a change mark, so that a changed heading stays a heading and a changed
 * list item stays an item: headings, quotes, bullets (with an optional task box) and numbered items, indented or not.
 */
const BLOCK_PREFIX = /^([ \t]*(?:#{1,6}\s|>\s?|[-*+]\s(?:\[[ xX]\]\s)?|\d+[.)]\s))/;

/** The only raw HTML that survives rendering: the change marks this module writes itself. */
const OWN_TAGS = /(<mark class="diff-del">|<mark class="diff-ins">|<\/mark>)/;

function escapeHtml(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

/** Splits off the block marker a line starts with; the marker is "" when there is none. */
export function splitBlockPrefix(line: string): [prefix: string, rest: string] {
  const m = BLOCK_PREFIX.exec(line);
  return m ? [m[1], line.slice(m[1].length)] : ['', line];
}

/** A changed piece with every non-empty line in its own mark; `atLineStart` says whether the piece begins a line. */
function markPiece(piece: string, side: DiffSide, atLineStart: boolean): string {
  const open = `<mark class="${MARK_CLASS[side]}">`;
  return piece
    .split('\n')
    .map((line, i) => {
      const [prefix, rest] = i > 0 || atLineStart ? splitBlockPrefix(line) : ['', line];
      return rest === '' ? prefix : `${prefix}${open}${escapeHtml(rest)}</mark>`;
    })
    .join('\n');
}

/** Both sides of the comparison as Markdown with change marks: the revision (`before`) and the current text. */
export function diffSides(before: string, after: string): Record<DiffSide, string> {
  const dmp = new DiffMatchPatch();
  const diffs = dmp.diff_main(before, after);
  dmp.diff_cleanupSemantic(diffs);
  const out: Record<DiffSide, string> = { before: '', after: '' };
  for (const [op, text] of diffs) {
    for (const side of ['before', 'after'] as const) {
      const skip = side === 'before' ? op === INSERT : op === DELETE;
      if (skip) continue;
      const current = out[side];
      out[side] += op === 0 ? text : markPiece(text, side, current === '' || current.endsWith('\n'));
    }
  }
  return out;
}

/** Any raw HTML in a note is shown as text; only this module's marks stay tags. */
function escapeForeignHtml(html: string): string {
  return html
    .split(OWN_TAGS)
    // The separators (odd places of a split on a capturing pattern) are the marks themselves.
    .map((part, i) => (i % 2 === 1 ? part : escapeHtml(part)))
    .join('');
}

// A private instance: other pages configure marked for their own rendering.
const renderer = new Marked({ gfm: true, breaks: true, async: false });
renderer.use({
  renderer: {
    html(token: Tokens.HTML | Tokens.Tag): string {
      return escapeForeignHtml(token.text);
    },
  },
});

/** One side of the comparison as HTML, with raw HTML of the note shown as text; still to be sanitised. */
export function renderDiffSide(markdown: string): string {
  return renderer.parse(markdown) as string;
}
