import type { EditorState } from 'prosemirror-state';

import { noteSchema } from './note-schema';

/** Which formatting applies at the selection, as the format bar shows it. */
export interface FormatState {
  readonly bold: boolean;
  readonly italic: boolean;
  readonly strikethrough: boolean;
  readonly code: boolean;
  readonly link: boolean;
  /** 0 outside a heading. */
  readonly headingLevel: number;
  readonly inBulletList: boolean;
  readonly inOrderedList: boolean;
  readonly inTaskList: boolean;
  readonly inBlockquote: boolean;
  readonly inCodeBlock: boolean;
}

export const NO_FORMAT: FormatState = Object.freeze({
  bold: false,
  italic: false,
  strikethrough: false,
  code: false,
  link: false,
  headingLevel: 0,
  inBulletList: false,
  inOrderedList: false,
  inTaskList: false,
  inBlockquote: false,
  inCodeBlock: false,
});

/** The marks are the stored marks, else those at the selection's start; the blocks are its ancestors. */
export function formatStateOf(state: EditorState | null): FormatState {
  if (!state) return NO_FORMAT;
  const { $from } = state.selection;
  const marks = state.storedMarks ?? $from.marks();
  const has = (name: string) => marks.some((mark) => mark.type === noteSchema.marks[name]);
  const ancestors = new Set<string>();
  let headingLevel = 0;
  for (let depth = $from.depth; depth > 0; depth--) {
    const node = $from.node(depth);
    ancestors.add(node.type.name);
    if (node.type.name === 'heading' && headingLevel === 0) headingLevel = node.attrs['level'] as number;
  }
  return {
    bold: has('strong'),
    italic: has('em'),
    strikethrough: has('strikethrough'),
    code: has('code'),
    link: has('link'),
    headingLevel,
    inBulletList: ancestors.has('bullet_list'),
    inOrderedList: ancestors.has('ordered_list'),
    inTaskList: ancestors.has('task_list'),
    inBlockquote: ancestors.has('blockquote'),
    inCodeBlock: ancestors.has('code_block'),
  };
}
