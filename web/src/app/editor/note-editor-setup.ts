import { baseKeymap, macBaseKeymap, pcBaseKeymap } from 'prosemirror-commands';
import { dropCursor } from 'prosemirror-dropcursor';
import { gapCursor } from 'prosemirror-gapcursor';
import { history } from 'prosemirror-history';
import { keymap } from 'prosemirror-keymap';
import type { Plugin } from 'prosemirror-state';
import { tableEditing } from 'prosemirror-tables';
import type { NodeViewConstructor } from 'prosemirror-view';

import { codeBlockNodeView, type CodeLanguageViews } from './code-block-view';
import { editorKeymap } from './editor-keymap';
import { noteInputRules } from './input-rules';
import { placeholderPlugin } from './placeholder';
import { slashCommandsPlugin } from './slash-commands';
import { tableMenuPlugin } from './table-toolbar';
import { TableView } from './table-view';
import { TaskItemView } from './task-item-view';
import { typewriterFocusPlugin } from './typewriter-focus';

export function isApplePlatform(): boolean {
  return typeof navigator !== 'undefined' && /Mac|iPhone|iPad/.test(navigator.platform);
}

/** The base keymap of the platform: the Mac variant on a Mac, iPhone or iPad. */
function platformBaseKeymap() {
  if (typeof navigator === 'undefined') return baseKeymap;
  return isApplePlatform() ? macBaseKeymap : pcBaseKeymap;
}

/**
 * The note editor's plugins in their order: the slash menu first (its keys win while it is open), then the
 * host's own view handlers (ahead of the table keys, which would take ArrowDown), then the input rules and
 * the editor's keys ahead of the base keymap.
 */
export function noteEditorPlugins(viewHandlers: readonly Plugin[] = []): Plugin[] {
  return [
    slashCommandsPlugin(),
    ...viewHandlers,
    noteInputRules(),
    editorKeymap(),
    keymap(platformBaseKeymap()),
    history(),
    dropCursor(),
    gapCursor(),
    placeholderPlugin('Start writing...'),
    tableEditing({ allowTableNodeSelection: false }),
    tableMenuPlugin(),
    typewriterFocusPlugin(),
  ];
}

/** The node views of the note editor; `codeLanguageViews` adds the views of particular code languages. */
export function noteNodeViews(codeLanguageViews: CodeLanguageViews = {}): Record<string, NodeViewConstructor> {
  return {
    code_block: codeBlockNodeView(codeLanguageViews),
    task_item: (node, view, getPos) => new TaskItemView(node, view, getPos),
    table: (_node, view) => new TableView(view),
  };
}
