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

/** Whether two entry lists are the same headings at the same places: an edit elsewhere leaves the contents alone. */
export function sameEntries(a: readonly TocEntry[], b: readonly TocEntry[]): boolean {
  return a.length === b.length && a.every((e, i) => e.id === b[i].id && e.text === b[i].text && e.level === b[i].level);
}

/** Document positions of every heading, empty ones too, in document order: the order of their elements on the page. */
export function headingPositions(doc: Node): number[] {
  const positions: number[] = [];
  // Text blocks and tables (whose cells hold text only) cannot hold a heading: they are stepped over whole.
  const walk = (parent: Node, start: number) =>
    parent.forEach((node, offset) => {
      if (node.type.name === 'heading') positions.push(start + offset);
      else if (!node.isTextblock && !node.isLeaf && !node.type.spec['tableRole']) walk(node, start + offset + 1);
    });
  walk(doc, 0);
  return positions;
}

/**
 * `activeEntryIndex` for headings stacked down the page, whose tops never decrease: the headings within `offset`
 * px form a leading run, found by halving, so a long note has only a dozen of its headings measured.
 */
export function activeEntryIndexStacked(topAt: (index: number) => number, count: number, offset = 200): number {
  let lo = 0;
  let hi = count;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (topAt(mid) <= offset) lo = mid + 1;
    else hi = mid;
  }
  return lo - 1;
}

/** The index of the active entry: the last of the first `count` headings whose top is within `offset` px. */
export function activeEntryIndex(tops: readonly number[], count: number, offset = 200): number {
  let active = -1;
  tops.slice(0, count).forEach((top, index) => {
    if (top <= offset) active = index;
  });
  return active;
}
