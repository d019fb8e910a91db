import { Plugin, PluginKey } from 'prosemirror-state';
import { Decoration, DecorationSet } from 'prosemirror-view';

export const typewriterFocusKey = new PluginKey('typewriter-focus');

/** Marks the top-level block holding the selection's start with `is-active`; the style sheet dims the rest. */
export function typewriterFocusPlugin(): Plugin {
  return new Plugin({
    key: typewriterFocusKey,
    props: {
      decorations(state) {
        const { $from } = state.selection;
        if ($from.depth < 1) return null;
        const start = $from.before(1);
        const block = state.doc.child($from.index(0));
        return DecorationSet.create(state.doc, [Decoration.node(start, start + block.nodeSize, { class: 'is-active' })]);
      },
    },
  });
}
