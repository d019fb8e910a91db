// What the command palette lists for a query.

export const PALETTE_LIMIT = 10;
export const PALETTE_EMPTY_NOTES = 5;

export interface PaletteItem {
  readonly id: string;
  readonly label: string;
  readonly subtitle?: string;
  readonly icon: string;
  readonly category: 'note' | 'action';
  readonly run: () => void;
}

/**
 * An empty query shows five notes and every action. Otherwise the notes (already searched for two or more
 * characters, filtered by label here for one) and the actions whose label or subtitle holds the query; ten at most.
 */
export function paletteItems(query: string, notes: readonly PaletteItem[], actions: readonly PaletteItem[]): PaletteItem[] {
  const q = query.trim().toLowerCase();
  if (!q) return [...notes.slice(0, PALETTE_EMPTY_NOTES), ...actions].slice(0, PALETTE_LIMIT);
  const holds = (i: PaletteItem) => i.label.toLowerCase().includes(q) || (i.subtitle ?? '').toLowerCase().includes(q);
  const shownNotes = q.length >= 2 ? notes : notes.filter((n) => n.label.toLowerCase().includes(q));
  return [...shownNotes, ...actions.filter(holds)].slice(0, PALETTE_LIMIT);
}

/** A search snippet without its match marks, as a subtitle. */
export function plainSnippet(snippet: string): string {
  return snippet.replace(/[«»]/g, '');
}
