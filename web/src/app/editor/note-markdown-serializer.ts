import { type Mark, type MarkSpec, Node, Schema } from 'prosemirror-model';
import { MarkdownSerializerState } from 'prosemirror-markdown';

import {
  escapeCell,
  escapeInline,
  escapeLineStart,
  protectLeadingSpace,
  protectTrailingSpace,
} from './markdown-escape';
import { noteSchema } from './note-schema';

type NodeRule = (state: NoteSerializerState, node: Node, parent: Node, index: number) => void;
type MarkDelimiter = string | ((state: NoteSerializerState, mark: Mark, parent: Node, index: number) => string);
interface MarkRule {
  open: MarkDelimiter;
  close: MarkDelimiter;
  mixable?: boolean;
  expelEnclosingWhitespace?: boolean;
  escape?: boolean;
}

// The library's state is what its serializer builds internally; its constructor is left out of the typings.
const SerializerState = MarkdownSerializerState as unknown as new (
  nodes: Record<string, NodeRule>,
  marks: Record<string, MarkRule>,
  options: { tightLists: boolean },
) => MarkdownSerializerState;

/**
 * The serializer state with our text escaping. The declared members exist on the library's state (pinned
 * in package-lock.json) but are left out of its typings; the list and block rules below need them to
 * decide where blank lines go.
 */
class NoteSerializerState extends SerializerState {
  declare out: string;
  declare delim: string;
  declare closed: Node | null;
  declare inTightList: boolean;
  declare flushClose: (size?: number) => void;
  /** Where the inline content of the heading being written starts in `out`. */
  headingStart = -1;

  override esc(text: string, startOfLine = false): string {
    const escaped = escapeInline(text);
    if (startOfLine || this.out.endsWith('\n' + this.delim)) return escapeLineStart(escaped);
    if (this.out.length === this.headingStart) return protectLeadingSpace(escaped);
    return escaped;
  }
}

// The library writes marks in schema order and treats only the innermost mark as code. The note schema
// puts `link` after `code`, which would put the brackets inside the backticks, so documents are written
// from a copy whose schema ranks `link` before `code`.
const writingSchema = new Schema({
  nodes: noteSchema.spec.nodes,
  marks: (() => {
    const marks: Record<string, MarkSpec> = {};
    for (const name of ['strong', 'em', 'strikethrough', 'link', 'code']) marks[name] = noteSchema.marks[name].spec;
    return marks;
  })(),
});

function isList(node: Node | null): boolean {
  return !!node && ['bullet_list', 'ordered_list', 'task_list'].includes(node.type.name);
}

function markerFamily(node: Node): string {
  return node.type.name === 'ordered_list' ? 'ordered' : 'bullet';
}

/**
 * CommonMark reads two lists in a row as one list when their markers match, so a list that follows a list
 * of the same family switches to the other marker ("-" and "*", "." and ")").
 */
function usesSecondMarker(parent: Node, index: number): boolean {
  const family = markerFamily(parent.child(index));
  let run = 0;
  for (let i = index - 1; i >= 0 && isList(parent.child(i)) && markerFamily(parent.child(i)) === family; i--) run++;
  return run % 2 === 1;
}

/** Whether the list may start on the line right after a paragraph, as CommonMark allows only some lists. */
function canInterruptParagraph(list: Node): boolean {
  if (list.type.name === 'task_list') return true;
  if (list.type.name === 'ordered_list' && list.attrs['order'] !== 1) return false;
  return list.firstChild?.firstChild?.content.size !== 0;
}

function renderList(state: NoteSerializerState, list: Node, delim: string, firstDelim: (index: number) => string) {
  // Inside a tight list a list goes straight under the paragraph it follows, where CommonMark lets it.
  if (state.inTightList || isList(state.closed)) {
    const under = state.inTightList && state.closed?.type.name === 'paragraph' && canInterruptParagraph(list);
    state.flushClose(under ? 1 : 2);
  }
  const outerTight = state.inTightList;
  state.inTightList = true;
  list.forEach((item, _, i) => {
    if (i) state.flushClose(1);
    state.wrapBlock(delim, firstDelim(i), list, () => state.render(item, list, i));
  });
  state.inTightList = outerTight;
}

/** Renders the item's blocks; an empty first line leaves the marker alone on its line. */
function renderItem(state: NoteSerializerState, item: Node) {
  const first = item.firstChild;
  if (item.childCount > 1 && first?.type.name === 'paragraph' && first.content.size === 0) {
    state.ensureNewLine();
    item.forEach((child, _, i) => {
      if (i > 0) state.render(child, item, i);
    });
  } else {
    state.renderContent(item);
  }
}

function longestRun(text: string, char: string): number {
  let longest = 0;
  for (const run of text.match(new RegExp(`^ {0,3}${char === '`' ? '`' : '~'}+`, 'gm')) ?? []) {
    longest = Math.max(longest, run.trim().length);
  }
  return longest;
}

/** Writes the inline content of a textblock and encodes white space at its end, which would be trimmed. */
function renderTextblock(state: NoteSerializerState, node: Node, fromBlockStart: boolean) {
  state.write();
  const start = state.out.length;
  state.renderInline(node, fromBlockStart);
  state.out = state.out.slice(0, start) + protectTrailingSpace(state.out.slice(start));
  return start;
}

function cellText(cell: Node): string {
  let text = '';
  cell.forEach((child) => {
    if (child.isText) text += child.text;
  });
  return escapeCell(text);
}

const nodes: Record<string, NodeRule> = {
  blockquote(state, node) {
    state.wrapBlock('> ', null, node, () => state.renderContent(node));
  },
  code_block(state, node) {
    const text = node.textContent;
    const language = node.attrs['language'] as string;
    // A backtick fence cannot carry a language holding a backtick; a line of fence characters in the
    // code would end a fence that is not longer than it.
    const char = language.includes('`') ? '~' : '`';
    const fence = char.repeat(Math.max(3, longestRun(text, char) + 1));
    state.write(fence + language + '\n');
    state.text(text, false);
    // Always end the last line: the parser drops one line break, so a final empty line survives.
    if (text !== '') state.write('\n');
    state.write(fence);
    state.closeBlock(node);
  },
  heading(state, node) {
    state.write('#'.repeat(node.attrs['level'] as number) + ' ');
    state.headingStart = state.out.length;
    const start = renderTextblock(state, node, false);
    state.headingStart = -1;
    // A run of "#" at the end would be read as the closing sequence.
    state.out = state.out.slice(0, start) + state.out.slice(start).replace(/(^|[ \t])(#+)$/, '$1\\$2');
    state.closeBlock(node);
  },
  horizontal_rule(state, node) {
    state.write('---');
    state.closeBlock(node);
  },
  bullet_list(state, node, parent, index) {
    const marker = usesSecondMarker(parent, index) ? '* ' : '- ';
    renderList(state, node, '  ', () => marker);
  },
  ordered_list(state, node, parent, index) {
    const start = node.attrs['order'] as number;
    const width = String(start + node.childCount - 1).length;
    const dot = usesSecondMarker(parent, index) ? ') ' : '. ';
    renderList(state, node, ' '.repeat(width + 2), (i) => String(start + i).padStart(width) + dot);
  },
  list_item(state, node) {
    renderItem(state, node);
  },
  task_list(state, node, parent, index) {
    const bullet = usesSecondMarker(parent, index) ? '*' : '-';
    renderList(state, node, '  ', (i) => `${bullet} [${node.child(i).attrs['checked'] ? 'x' : ' '}] `);
  },
  task_item(state, node) {
    state.renderContent(node);
  },
  table(state, node) {
    const rows: string[][] = [];
    node.forEach((row) => {
      const cells: string[] = [];
      row.forEach((cell) => cells.push(cellText(cell)));
      rows.push(cells);
    });
    const widths: number[] = [];
    for (const cells of rows) cells.forEach((text, c) => (widths[c] = Math.max(widths[c] ?? 3, text.length)));
    rows.forEach((cells, r) => {
      state.write('|' + cells.map((text, c) => ` ${text.padEnd(widths[c])} `).join('|') + '|');
      state.ensureNewLine();
      if (r === 0) {
        state.write('|' + cells.map((_, c) => '-'.repeat(widths[c] + 2)).join('|') + '|');
        state.ensureNewLine();
      }
    });
    state.closeBlock(node);
  },
  paragraph(state, node) {
    renderTextblock(state, node, true);
    state.closeBlock(node);
  },
  image(state, node) {
    const { src, alt, title } = node.attrs as { src: string; alt: string | null; title: string | null };
    state.write(`![${escapeInline(alt ?? '')}](${destination(src)}${titlePart(title)})`);
  },
  hard_break(state, node, parent, index) {
    for (let i = index + 1; i < parent.childCount; i++) {
      if (parent.child(i).type !== node.type) {
        // A heading is one line: its breaks become spaces.
        state.write(parent.type.name === 'heading' ? ' ' : '\\\n');
        return;
      }
    }
  },
  text(state, node) {
    state.text(node.text ?? '');
  },
};

/** A link or image address; one holding white space, parentheses or angle brackets goes inside "<…>". */
function destination(href: string): string {
  if (/[\s()<>]/.test(href)) return '<' + href.replace(/[\\<>]/g, '\\$&').replace(/\n/g, '%0A') + '>';
  return href.replace(/\\/g, '\\\\');
}

function titlePart(title: string | null): string {
  return title ? ` "${title.replace(/[\\"]/g, '\\$&')}"` : '';
}

/** Backticks around inline code: one, or n + 2 with a space inside when the text holds a run of n. */
function codeDelimiter(text: string, open: boolean): string {
  const longest = Math.max(0, ...(text.match(/`+/g) ?? []).map((run) => run.length));
  // CommonMark strips one space from each end of a code span that has one at both; keep them.
  const padded = longest > 0 || /^ .*[^ ].* $/.test(text);
  const ticks = '`'.repeat(longest > 0 ? longest + 2 : 1);
  if (!padded) return ticks;
  return open ? ticks + ' ' : ' ' + ticks;
}

const emphasis = { mixable: true, expelEnclosingWhitespace: true };

const marks: Record<string, MarkRule> = {
  strong: { open: '**', close: '**', ...emphasis },
  em: { open: '*', close: '*', ...emphasis },
  strikethrough: { open: '~~', close: '~~', ...emphasis },
  link: {
    open: '[',
    close: (_state, mark) => `](${destination(mark.attrs['href'] as string)}${titlePart(mark.attrs['title'] as string | null)})`,
  },
  code: {
    open: (_state, _mark, parent, index) => codeDelimiter(parent.child(index).text ?? '', true),
    close: (_state, _mark, parent, index) => codeDelimiter(parent.child(index - 1).text ?? '', false),
    escape: false,
  },
};

/** The Markdown text of an editor document: tight lists, "- " bullets, fenced code. */
export function serializeNoteMarkdown(doc: Node): string {
  const state = new NoteSerializerState(nodes, marks, { tightLists: true });
  state.renderContent(Node.fromJSON(writingSchema, doc.toJSON()));
  return state.out;
}
