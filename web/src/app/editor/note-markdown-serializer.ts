import type { Node } from 'prosemirror-model';
import { MarkdownSerializerState } from 'prosemirror-markdown';

import { inlineMarkdown } from './inline-markdown';
import { escapeCell } from './markdown-escape';

type NodeRule = (state: NoteSerializerState, node: Node, parent: Node, index: number) => void;

// The library's state is what its serializer builds internally; its constructor is left out of the typings.
const SerializerState = MarkdownSerializerState as unknown as new (
  nodes: Record<string, NodeRule>,
  marks: Record<string, never>,
  options: { tightLists: boolean },
) => MarkdownSerializerState;

/**
 * The library's serializer state, which handles block prefixes ("> ", list indentation) and blank lines.
 * The declared members exist on it (version pinned in package-lock.json) but are left out of its typings;
 * the list rules need them to decide where blank lines go. Inline content is written by inline-markdown.
 */
class NoteSerializerState extends SerializerState {
  declare out: string;
  declare closed: Node | null;
  declare inTightList: boolean;
  declare flushClose: (size?: number) => void;
  /** Written text moved out of `out`; see `render`. */
  private readonly spilled: string[] = [];
  spillAt = SPILL_AT;

  /**
   * The library appends to `out` and reads its last characters after every block, which copies the whole growing
   * text each time: quadratic on long notes. It never reads further back than two characters, so past a size the
   * text moves out of `out` and only its end stays behind.
   */
  override render(node: Node, parent: Node, index: number): void {
    super.render(node, parent, index);
    if (this.out.length > this.spillAt) {
      this.spilled.push(this.out.slice(0, -2));
      this.out = this.out.slice(-2);
    }
  }

  /** Everything written. */
  written(): string {
    return this.spilled.join('') + this.out;
  }
}

const SPILL_AT = 16 * 1024;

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
  for (let i = index - 1; i >= 0; i--) {
    const sibling = parent.child(i);
    if (writesNothing(sibling)) continue;
    if (!isList(sibling) || markerFamily(sibling) !== family) break;
    run++;
  }
  return run % 2 === 1;
}

/** A paragraph of nothing but breaks, which are not written. */
function writesNothing(node: Node | null | undefined): boolean {
  let nothing = node?.type.name === 'paragraph';
  node?.forEach((child) => (nothing &&= child.type.name === 'hard_break'));
  return nothing;
}

/** Whether the list may start on the line right after a paragraph, as CommonMark allows only some lists. */
function canInterruptParagraph(list: Node): boolean {
  if (list.type.name === 'task_list') return true;
  if (list.type.name === 'ordered_list' && list.attrs['order'] !== 1) return false;
  return !writesNothing(list.firstChild?.firstChild);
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

/**
 * Renders a container's blocks, leaving out paragraphs that write nothing: each would add a blank line,
 * and a list item may begin with one blank line at most. A task item keeps its first paragraph, which
 * follows the marker. When a list item's first line is left out, the marker stands alone on its line.
 */
function renderBlocks(state: NoteSerializerState, node: Node) {
  const keepFirst = node.type.name === 'task_item';
  const shown: [Node, number][] = [];
  node.forEach((child, _, i) => {
    if (!writesNothing(child) || (keepFirst && i === 0)) shown.push([child, i]);
  });
  if (node.type.name === 'list_item' && shown.length > 0 && shown[0][1] > 0) state.ensureNewLine();
  for (const [child, i] of shown) state.render(child, node, i);
}

/** The longest run of the fence character that starts a line of the code. */
function longestFenceRun(text: string, char: string): number {
  let longest = 0;
  for (const run of text.match(new RegExp(`^ {0,3}\\${char}+`, 'gm')) ?? []) longest = Math.max(longest, run.trim().length);
  return longest;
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
    state.wrapBlock('> ', null, node, () => renderBlocks(state, node));
  },
  code_block(state, node) {
    const text = node.textContent;
    const language = node.attrs['language'] as string;
    // A backtick fence cannot carry a language holding a backtick; a line of fence characters in the
    // code would end a fence that is not longer than it.
    const char = language.includes('`') ? '~' : '`';
    const fence = char.repeat(Math.max(3, longestFenceRun(text, char) + 1));
    // A language starting with the fence character would lengthen the fence.
    state.write(fence + (language.startsWith(char) ? ' ' : '') + language + '\n');
    state.text(text, false);
    // Always end the last line: the parser drops one line break, so a final empty line survives.
    if (text !== '') state.write('\n');
    state.write(fence);
    state.closeBlock(node);
  },
  heading(state, node) {
    state.write('#'.repeat(node.attrs['level'] as number) + ' ');
    // A run of "#" at the end would be read as the closing sequence.
    state.text(inlineMarkdown(node, { heading: true }).replace(/(^|[ \t])(#+)$/, '$1\\$2'), false);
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
    renderBlocks(state, node);
  },
  task_list(state, node, parent, index) {
    // The marker is the item's first-line prefix, so the item's own text follows it on the same line.
    const bullet = usesSecondMarker(parent, index) ? '*' : '-';
    renderList(state, node, '  ', (i) => `${bullet} [${node.child(i).attrs['checked'] ? 'x' : ' '}] `);
  },
  task_item(state, node) {
    renderBlocks(state, node);
  },
  table(state, node) {
    // Cells are written as their plain text, escaped; the first row is the header row.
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
    state.write();
    state.text(inlineMarkdown(node, { heading: false }), false);
    state.closeBlock(node);
  },
};

/**
 * The Markdown text of an editor document: tight lists, "- " bullets, fenced code. `spillAt` is how much written
 * text the library's buffer holds before it moves out (tests make it small to exercise the move).
 */
export function serializeNoteMarkdown(doc: Node, spillAt = SPILL_AT): string {
  const state = new NoteSerializerState(nodes, {}, { tightLists: true });
  state.spillAt = spillAt;
  renderBlocks(state, doc);
  return state.written();
}
