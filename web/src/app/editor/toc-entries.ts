import type { Node } from 'prosemirror-model';

/** One heading of the note, as the table of contents lists it. */
export interface TocEntry {
  /** "heading-" and the heading's document position. */
  readonly id: string;
  readonly text: string;
  readonly level: number;
  readonly pos: number;
}

/** Every heading with text, in document order. */
export function tocEntries(doc: Node | null): TocEntry[] {
  const entries: TocEntry[] = [];
  doc?.descendants((node, pos) => {
    if (node.type.name !== 'heading') return !node.isTextblock;
    const text = node.textContent.trim();
    if (text) entries.push({ id: `heading-${pos}`, text, level: node.attrs['level'] as number, pos });
    return false;
  });
  return entries;
}

/** The index of the active entry: the last of the first `count` headings whose top is within `offset` px. */
export function activeEntryIndex(tops: readonly number[], count: number, offset = 200): number {
  let active = -1;
  tops.slice(0, count).forEach((top, index) => {
    if (top <= offset) active = index;
  });
  return active;
}
