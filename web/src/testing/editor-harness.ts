import { signal } from '@angular/core';
import type { Node } from 'prosemirror-model';
import { EditorState, type Plugin, TextSelection } from 'prosemirror-state';
import { EditorView } from 'prosemirror-view';

// Helpers for editor tests in jsdom: a view on a document, typing through the input-rule road, key presses
// through the keymaps, and the layout calls jsdom lacks.

/** jsdom has no layout: ranges get empty boxes so that scrolling and coordinates do not throw. */
export function stubLayout(): void {
  const empty = () => new DOMRect(0, 0, 0, 0);
  const noRects = () => Object.assign([] as DOMRect[], { item: () => null }) as unknown as DOMRectList;
  Range.prototype.getBoundingClientRect ??= empty;
  Range.prototype.getClientRects ??= noRects;
  Element.prototype.scrollIntoView ??= () => undefined;
  document.elementFromPoint ??= () => null;
}

/** A view on `doc` with the cursor at `cursor` (a document position), or at the end of the first textblock. */
export function viewOf(doc: Node, plugins: Plugin[], cursor?: number, extra: Partial<ConstructorParameters<typeof EditorView>[1]> = {}): EditorView {
  stubLayout();
  let state = EditorState.create({ doc, plugins });
  if (cursor !== undefined) state = state.apply(state.tr.setSelection(TextSelection.create(state.doc, cursor)));
  const place = document.createElement('div');
  document.body.appendChild(place);
  return new EditorView(place, { state, ...extra });
}

/** Types `text` one character at a time, as the browser would: input rules first, else plain insertion. */
export function type(view: EditorView, text: string): void {
  for (const ch of text) {
    const { from, to } = view.state.selection;
    const handled = view.someProp('handleTextInput', (f) => f(view, from, to, ch, () => view.state.tr.insertText(ch, from, to)));
    if (!handled) view.dispatch(view.state.tr.insertText(ch, from, to));
  }
}

/** Presses a key ("Enter", "Mod-b", "Shift-Tab") through the view's key handlers; true when one took it. */
export function press(view: EditorView, key: string): boolean {
  const parts = key.split('-');
  const name = parts.pop() ?? key;
  const mods = new Set(parts);
  const event = new KeyboardEvent('keydown', {
    key: name,
    ctrlKey: mods.has('Mod') || mods.has('Ctrl'),
    shiftKey: mods.has('Shift'),
    altKey: mods.has('Alt'),
    cancelable: true,
    bubbles: true,
  });
  return view.someProp('handleKeyDown', (f) => f(view, event)) ?? false;
}

/** The cursor position just after the first occurrence of `text` in the document. */
export function after(doc: Node, text: string): number {
  let found = -1;
  doc.descendants((node, pos) => {
    if (found >= 0 || !node.isText) return found < 0;
    const at = (node.text ?? '').indexOf(text);
    if (at >= 0) found = pos + at + text.length;
    return false;
  });
  if (found < 0) throw new Error(`"${text}" is not in the document`);
  return found;
}

/** A stand-in preferences store with the fields the editor reads. */
export function fakePreferences() {
  return {
    editorFontSize: signal(17),
    contentMaxWidth: signal('720px'),
    readingFont: signal<'sans' | 'serif'>('sans'),
    showLineNumbers: signal(false),
    wideTables: signal(false),
    setWideTables: vi.fn(),
  };
}
