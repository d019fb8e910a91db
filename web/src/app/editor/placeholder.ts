import { Plugin, PluginKey } from 'prosemirror-state';
import { Decoration, DecorationSet } from 'prosemirror-view';

export const placeholderKey = new PluginKey('placeholder');

/** Shows `text` in an empty note; the text is drawn beside the document, never part of it. */
export function placeholderPlugin(text = 'Start writing...'): Plugin {
  return new Plugin({
    key: placeholderKey,
    props: {
      decorations(state) {
        const { doc } = state;
        const only = doc.childCount === 1 ? doc.firstChild : null;
        if (!only?.isTextblock || only.content.size > 0) return null;
        const widget = Decoration.widget(
          1,
          (view) => {
            const span = view.dom.ownerDocument.createElement('span');
            span.className = 'prosemirror-placeholder';
            span.textContent = text;
            return span;
          },
          { key: 'placeholder', side: -1 },
        );
        return DecorationSet.create(doc, [widget]);
      },
    },
  });
}
