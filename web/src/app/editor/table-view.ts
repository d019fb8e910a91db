import type { Node } from 'prosemirror-model';
import type { EditorView, NodeView } from 'prosemirror-view';

import { noteSchema } from './note-schema';

/** A table in a wrapper that scrolls sideways, and that the wide-table mode can widen. */
export class TableView implements NodeView {
  readonly dom: HTMLElement;
  readonly contentDOM: HTMLElement;

  constructor(view: EditorView) {
    const doc = view.dom.ownerDocument;
    this.dom = doc.createElement('div');
    this.dom.className = 'tableWrapper table-view-wrapper';
    const table = doc.createElement('table');
    this.contentDOM = doc.createElement('tbody');
    table.appendChild(this.contentDOM);
    this.dom.appendChild(table);
  }

  update(node: Node): boolean {
    return node.type === noteSchema.nodes['table'];
  }

  ignoreMutation(mutation: MutationRecord | { type: 'selection'; target: globalThis.Node }): boolean {
    return mutation.type === 'attributes' && (mutation.target === this.dom || mutation.target === this.dom.firstChild);
  }
}
