import {
  chainCommands,
  deleteSelection,
  exitCode,
  joinBackward,
  joinForward,
  lift,
  selectNodeBackward,
  selectNodeForward,
  setBlockType,
} from 'prosemirror-commands';
import { redo, undo } from 'prosemirror-history';
import { keymap } from 'prosemirror-keymap';
import type { NodeType } from 'prosemirror-model';
import { liftListItem, sinkListItem, splitListItem } from 'prosemirror-schema-list';
import { type Command, type Plugin, TextSelection } from 'prosemirror-state';

import {
  toggleCode,
  toggleEm,
  toggleList,
  toggleStrikethrough,
  toggleStrong,
  toggleTaskList,
} from './block-commands';
import { noteSchema } from './note-schema';

const { nodes } = noteSchema;

/** Enter on the empty last line of a code block: the line goes and a paragraph follows the block. */
const leaveCodeBlock: Command = (state, dispatch) => {
  const { $from, empty } = state.selection;
  const block = $from.parent;
  if (!empty || block.type !== nodes['code_block'] || $from.parentOffset !== block.content.size) return false;
  if (!block.textContent.endsWith('\n')) return false;
  if (dispatch) {
    const after = $from.after();
    const tr = state.tr.delete($from.pos - 1, $from.pos);
    const at = tr.mapping.map(after);
    tr.insert(at, nodes['paragraph'].create());
    dispatch(tr.setSelection(TextSelection.create(tr.doc, at + 1)).scrollIntoView());
  }
  return true;
};

const emptyHeadingToParagraph: Command = (state, dispatch) => {
  const { $from, empty } = state.selection;
  if (!empty || $from.parent.type !== nodes['heading'] || $from.parent.content.size > 0) return false;
  return setBlockType(nodes['paragraph'])(state, dispatch);
};

const liftEmptyFromQuote: Command = (state, dispatch) => {
  const { $from, empty } = state.selection;
  if (!empty || $from.parent.content.size > 0 || $from.depth < 1 || $from.node(-1).type !== nodes['blockquote']) return false;
  return lift(state, dispatch);
};

/**
 * Enter in a list item: an empty block ends the list there, any other splits the item. The nearest item
 * decides, so Enter in a bullet list nested in a task item acts on the bullet item.
 */
function itemEnter(itemType: NodeType, newItemAttrs?: Record<string, unknown>): Command {
  return (state, dispatch) => {
    const { $from } = state.selection;
    for (let depth = $from.depth; depth > 0; depth--) {
      const type = $from.node(depth).type;
      if (type !== nodes['list_item'] && type !== nodes['task_item']) continue;
      if (type !== itemType) return false;
      if ($from.parent.content.size === 0) return liftListItem(itemType)(state, dispatch);
      return splitListItem(itemType, newItemAttrs)(state, dispatch);
    }
    return false;
  };
}

const atBlockStart = (command: Command): Command => (state, dispatch, view) => {
  const { $from, empty } = state.selection;
  return empty && $from.parentOffset === 0 ? command(state, dispatch, view) : false;
};

const headingToParagraph: Command = atBlockStart((state, dispatch) =>
  state.selection.$from.parent.type === nodes['heading'] ? setBlockType(nodes['paragraph'])(state, dispatch) : false,
);

const liftFromQuote: Command = atBlockStart((state, dispatch) => {
  const { $from } = state.selection;
  return $from.depth > 0 && $from.node(-1).type === nodes['blockquote'] ? lift(state, dispatch) : false;
});

const insertHardBreak: Command = (state, dispatch) => {
  if (dispatch) dispatch(state.tr.replaceSelectionWith(nodes['hard_break'].create()).scrollIntoView());
  return true;
};

/** The editor's own bindings; placed before the base keymap, which gets every key these decline. */
export function editorKeymap(): Plugin {
  return keymap({
    'Mod-b': toggleStrong,
    'Mod-i': toggleEm,
    'Mod-Shift-x': toggleStrikethrough,
    'Mod-e': toggleCode,
    'Mod-Shift-7': toggleList(nodes['ordered_list'], nodes['list_item']),
    'Mod-Shift-8': toggleList(nodes['bullet_list'], nodes['list_item']),
    'Mod-Shift-9': toggleTaskList,
    Tab: sinkListItem(nodes['list_item']),
    'Shift-Tab': liftListItem(nodes['list_item']),
    Enter: chainCommands(
      leaveCodeBlock,
      emptyHeadingToParagraph,
      liftEmptyFromQuote,
      itemEnter(nodes['task_item'], { checked: false }),
      itemEnter(nodes['list_item']),
    ),
    Backspace: chainCommands(deleteSelection, headingToParagraph, liftFromQuote, joinBackward, selectNodeBackward),
    Delete: chainCommands(deleteSelection, joinForward, selectNodeForward),
    'Shift-Enter': chainCommands(exitCode, insertHardBreak),
    'Mod-z': undo,
    'Mod-Shift-z': redo,
    'Mod-y': redo,
  });
}
