import type { EditorView } from 'prosemirror-view';

export interface CursorCoords {
  readonly left: number;
  readonly top: number;
  readonly bottom: number;
}

/** The screen box of a document position; a page without layout (or a stale position) gives the origin. */
export function cursorCoords(view: EditorView, pos: number): CursorCoords {
  try {
    const { left, top, bottom } = view.coordsAtPos(pos);
    return { left, top, bottom };
  } catch {
    return { left: 0, top: 0, bottom: 0 };
  }
}
