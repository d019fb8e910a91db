import type { Node } from 'prosemirror-model';
import type { EditorView, NodeView } from 'prosemirror-view';

import { noteSchema } from './note-schema';

/** A task item with a working checkbox; ticking it is an ordinary, undoable edit. */
export class TaskItemView implements NodeView {
  readonly dom: HTMLElement;
  readonly contentDOM: HTMLElement;
  private readonly control: HTMLElement;
  private readonly checkbox: HTMLInputElement;

  constructor(
    private node: Node,
    private readonly view: EditorView,
    private readonly getPos: () => number | undefined,
  ) {
    const doc = view.dom.ownerDocument;
    this.dom = doc.createElement('li');
    this.control = doc.createElement('span');
    this.control.className = 'task-checkbox-control';
    this.control.contentEditable = 'false';
    this.checkbox = doc.createElement('input');
    this.checkbox.type = 'checkbox';
    this.checkbox.className = 'task-checkbox';
    const check = doc.createElement('span');
    check.className = 'task-checkbox-check';
    check.setAttribute('aria-hidden', 'true');
    this.control.append(this.checkbox, check);
    this.contentDOM = doc.createElement('div');
    this.contentDOM.className = 'task-content';
    this.dom.append(this.control, this.contentDOM);
    this.checkbox.addEventListener('mousedown', (event) => event.preventDefault());
    this.checkbox.addEventListener('click', (event) => this.toggle(event));
    this.render();
  }

  update(node: Node): boolean {
    if (node.type !== noteSchema.nodes['task_item']) return false;
    this.node = node;
    this.render();
    return true;
  }

  ignoreMutation(mutation: MutationRecord | { type: 'selection'; target: globalThis.Node }): boolean {
    return mutation.type !== 'selection' && this.control.contains(mutation.target);
  }

  stopEvent(event: Event): boolean {
    return this.control.contains(event.target as globalThis.Node | null);
  }

  private render(): void {
    const checked = this.node.attrs['checked'] === true;
    this.dom.className = checked ? 'task-item task-checked' : 'task-item';
    this.checkbox.checked = checked;
  }

  private toggle(event: MouseEvent): void {
    const pos = this.getPos();
    if (pos === undefined || !this.view.editable) {
      // The box shows the document's state, never its own.
      event.preventDefault();
      return;
    }
    // The box's own toggle already shows the new state; a cancelled click would put the old one back
    // after the update drew the new one.
    const checked = this.node.attrs['checked'] !== true;
    this.view.dispatch(this.view.state.tr.setNodeMarkup(pos, undefined, { ...this.node.attrs, checked }));
    this.render();
  }
}
