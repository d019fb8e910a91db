import { type EditorView } from 'prosemirror-view';

import { cursorCoords } from './cursor-coords';
import { noteSchema } from './note-schema';

const PANEL_CLASS = 'image-insert-panel';
const PANEL_ROOM = 148;

// The one open panel on the page and the function that closes it, whichever editor opened it.
let closeOpenPanel: (() => void) | null = null;

function field(doc: Document, type: string, placeholder: string): HTMLInputElement {
  const input = doc.createElement('input');
  input.type = type;
  input.placeholder = placeholder;
  input.className = 'image-insert-input';
  return input;
}

function button(doc: Document, text: string, variant: 'cancel' | 'insert'): HTMLButtonElement {
  const element = doc.createElement('button');
  element.type = 'button';
  element.className = `image-insert-btn image-insert-btn-${variant}`;
  element.textContent = text;
  return element;
}

/** Opens the small panel that inserts an image by address at the editor's selection. */
export function openImagePanel(view: EditorView): void {
  closeOpenPanel?.();
  const doc = view.dom.ownerDocument;
  const win = doc.defaultView ?? window;
  const panel = doc.createElement('div');
  panel.className = PANEL_CLASS;
  const url = field(doc, 'url', 'Image URL (required)');
  const alt = field(doc, 'text', 'Alt text (optional)');
  const buttons = doc.createElement('div');
  buttons.className = 'image-insert-buttons';
  const cancel = button(doc, 'Cancel', 'cancel');
  const insert = button(doc, 'Insert', 'insert');
  buttons.append(cancel, insert);
  panel.append(url, alt, buttons);
  doc.body.appendChild(panel);

  const coords = cursorCoords(view, view.state.selection.from);
  const roomBelow = win.innerHeight - coords.bottom;
  const top = roomBelow < PANEL_ROOM && coords.top > PANEL_ROOM ? coords.top - 144 : coords.bottom + 4;
  panel.style.top = `${top}px`;
  panel.style.left = `${Math.min(coords.left, win.innerWidth - 280)}px`;
  url.focus();

  let outsideTimer: ReturnType<typeof setTimeout> | null = null;
  const onOutsidePress = (event: MouseEvent) => {
    if (!panel.contains(event.target as globalThis.Node)) close();
  };
  const close = () => {
    if (closeOpenPanel !== close) return;
    closeOpenPanel = null;
    if (outsideTimer !== null) clearTimeout(outsideTimer);
    doc.removeEventListener('mousedown', onOutsidePress, true);
    panel.remove();
    view.focus();
  };
  const submit = () => {
    const src = url.value.trim();
    if (!src) {
      url.style.outline = '2px solid hsl(0 72% 51%)';
      url.focus();
      return;
    }
    const image = noteSchema.nodes['image'].create({ src, alt: alt.value.trim() || null });
    close();
    if (view.editable) view.dispatch(view.state.tr.replaceSelectionWith(image).scrollIntoView());
  };
  const onKey = (event: KeyboardEvent) => {
    if (event.key !== 'Enter' && event.key !== 'Escape') return;
    event.preventDefault();
    event.stopPropagation();
    if (event.key === 'Enter') submit();
    else close();
  };
  url.addEventListener('keydown', onKey);
  alt.addEventListener('keydown', onKey);
  cancel.addEventListener('click', close);
  insert.addEventListener('click', submit);
  // The press that opened the panel must not close it again.
  outsideTimer = setTimeout(() => {
    outsideTimer = null;
    doc.addEventListener('mousedown', onOutsidePress, true);
  });
  closeOpenPanel = close;
}
