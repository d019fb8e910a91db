import type { Mark } from 'prosemirror-model';
import type { EditorState } from 'prosemirror-state';
import type { EditorView } from 'prosemirror-view';

import { isWebUrl } from '../native/open-external-link';
import { noteSchema } from './note-schema';

const linkType = noteSchema.marks['link'];

/** Asks for an address; resolves to the typed text, or null when cancelled. */
export type AskForLink = () => Promise<string | null>;

/** The link mark active at the cursor: the stored marks, else the marks at the selection's start. */
export function activeLink(state: EditorState): Mark | undefined {
  const marks = state.storedMarks ?? state.selection.$from.marks();
  return linkType.isInSet(marks) ?? undefined;
}

/** The range of the link around `pos`: the neighbouring text that carries the same link. */
function linkRange(state: EditorState, pos: number, link: Mark): { from: number; to: number } {
  const $pos = state.doc.resolve(pos);
  const parent = $pos.parent;
  const start = $pos.start();
  let index = $pos.index();
  if (index >= parent.childCount || !link.isInSet(parent.child(index).marks)) index = Math.max(0, index - 1);
  let first = index;
  let last = index;
  while (first > 0 && link.isInSet(parent.child(first - 1).marks)) first--;
  while (last + 1 < parent.childCount && link.isInSet(parent.child(last + 1).marks)) last++;
  let from = start;
  for (let i = 0; i < first; i++) from += parent.child(i).nodeSize;
  let to = from;
  for (let i = first; i <= last; i++) to += parent.child(i).nodeSize;
  return { from, to };
}

/**
 * The address a typed answer stands for: an address without a scheme is taken as a web address; only http,
 * https and mailto addresses are accepted.
 */
export function linkTarget(answer: string): string | null {
  const text = answer.trim();
  if (!text) return null;
  const href = /^[a-z][a-z0-9+.-]*:/i.test(text) ? text : `https://${text}`;
  return isWebUrl(href) ? href : null;
}

/**
 * Removes the link at the cursor, or asks for an address and links the selection to it (an empty selection
 * gets the address itself as linked text). Gives the focus back to the editor.
 */
export async function toggleLink(view: EditorView, ask: AskForLink): Promise<void> {
  if (!view.editable) return;
  const link = activeLink(view.state);
  if (link) {
    const { from, to, empty } = view.state.selection;
    const range = empty ? linkRange(view.state, from, link) : { from, to };
    view.dispatch(view.state.tr.removeMark(range.from, range.to, linkType).removeStoredMark(linkType));
    view.focus();
    return;
  }
  const answer = await ask();
  const href = answer === null ? null : linkTarget(answer);
  if (href && view.editable && !view.isDestroyed) {
    const { from, to, empty } = view.state.selection;
    const mark = linkType.create({ href });
    const tr = empty
      ? view.state.tr.insert(from, noteSchema.text(href, [mark]))
      : view.state.tr.addMark(from, to, mark);
    view.dispatch(tr.scrollIntoView());
  }
  if (!view.isDestroyed) view.focus();
}
