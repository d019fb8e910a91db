import { lift, setBlockType, toggleMark, wrapIn } from 'prosemirror-commands';
import type { Attrs, Node, NodeType } from 'prosemirror-model';
import { liftListItem, wrapInList } from 'prosemirror-schema-list';
import type { Command, EditorState } from 'prosemirror-state';

import { noteSchema } from './note-schema';

const { paragraph, code_block, hard_break, blockquote, task_list, task_item } = noteSchema.nodes;

function sameAttrs(node: Node, attrs: Attrs | undefined): boolean {
  return !attrs || Object.entries(attrs).every(([name, value]) => node.attrs[name] === value);
}

/** Where the line ends of the textblocks between `from` and `to` sit, for blocks that change to or from code. */
function lineEnds(doc: Node, from: number, to: number, type: NodeType): number[] {
  const toCode = type === code_block;
  const found: number[] = [];
  doc.nodesBetween(from, to, (node, pos) => {
    if (!node.isTextblock) return true;
    if (node.type === type || toCode === (node.type === code_block)) return false;
    node.forEach((child, offset) => {
      const start = pos + 1 + offset;
      if (toCode && child.type === hard_break) found.push(start);
      const text = !toCode && child.isText ? (child.text ?? '') : '';
      for (let i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', i + 1)) found.push(start + i);
    });
    return false;
  });
  return found;
}

/**
 * Sets the blocks of the selection to `type`. Code keeps its lines as "\n" and other text as hard breaks; the
 * plain block-type change would drop the breaks or turn the line ends into spaces, so they are rewritten.
 */
function setBlockTypeKeepingLines(type: NodeType, attrs?: Attrs): Command {
  return (state, dispatch) => {
    if (!setBlockType(type, attrs)(state)) return false;
    if (!dispatch) return true;
    const tr = state.tr;
    for (const range of state.selection.ranges) {
      const from = tr.mapping.map(range.$from.pos);
      const to = tr.mapping.map(range.$to.pos);
      const ends = lineEnds(tr.doc, from, to, type);
      const mapFrom = tr.steps.length;
      if (type === code_block) for (const pos of ends) tr.replaceWith(pos, pos + 1, noteSchema.text('\n'));
      tr.setBlockType(tr.mapping.slice(mapFrom).map(from), tr.mapping.slice(mapFrom).map(to), type, attrs);
      if (type !== code_block) {
        for (const pos of ends) {
          const at = tr.mapping.slice(mapFrom).map(pos, -1);
          tr.replaceWith(at, at + 1, hard_break.create());
        }
      }
    }
    dispatch(tr.scrollIntoView());
    return true;
  };
}

/**
 * Gives the cursor's block `type` (with `attrs`), or makes it a paragraph when it already has that type and,
 * when `attrs` are given, those attributes.
 */
export function toggleBlockType(type: NodeType, attrs?: Attrs): Command {
  return (state, dispatch) => {
    const block = state.selection.$from.parent;
    const same = block.type === type && sameAttrs(block, attrs);
    return same ? setBlockTypeKeepingLines(paragraph)(state, dispatch) : setBlockTypeKeepingLines(type, attrs)(state, dispatch);
  };
}

/** Makes the blocks of the selection paragraphs. */
export const setParagraph: Command = (state, dispatch) => setBlockTypeKeepingLines(paragraph)(state, dispatch);

function inList(state: EditorState, listType: NodeType): boolean {
  const { $from } = state.selection;
  for (let depth = $from.depth; depth > 0; depth--) if ($from.node(depth).type === listType) return true;
  return false;
}

/** Lifts the item out of a surrounding `listType` list, or wraps the selection in one. */
export function toggleList(listType: NodeType, itemType: NodeType): Command {
  return (state, dispatch) =>
    inList(state, listType) ? liftListItem(itemType)(state, dispatch) : wrapInList(listType)(state, dispatch);
}

export const toggleTaskList: Command = toggleList(task_list, task_item);

/** Lifts the block out of its quote when in one, else wraps it in a quote. */
export const toggleBlockquote: Command = (state, dispatch) =>
  inList(state, blockquote) ? lift(state, dispatch) : wrapIn(blockquote)(state, dispatch);

export const toggleStrong = toggleMark(noteSchema.marks['strong']);
export const toggleEm = toggleMark(noteSchema.marks['em']);
export const toggleStrikethrough = toggleMark(noteSchema.marks['strikethrough']);
export const toggleCode = toggleMark(noteSchema.marks['code']);
