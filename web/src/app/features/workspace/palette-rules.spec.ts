import { describe, expect, it } from 'vitest';

import { paletteItems, plainSnippet, type PaletteItem } from './palette-rules';

const item = (id: string, label: string, category: 'note' | 'action', subtitle?: string): PaletteItem => ({
  id, label, subtitle, category, icon: '', run: () => undefined,
});
const notes = Array.from({ length: 12 }, (_, i) => item(`note-${i}`, i % 2 ? `Plan ${i}` : `Idea ${i}`, 'note'));
const actions = [item('new-note', 'New note', 'action'), item('toggle-theme', 'Toggle dark mode', 'action'), item('open-preferences', 'Preferences', 'action')];

describe('paletteItems', () => {
  it('shows five notes and every action for an empty query', () => {
    const out = paletteItems('  ', notes, actions);
    expect(out.map((i) => i.id)).toEqual(['note-0', 'note-1', 'note-2', 'note-3', 'note-4', 'new-note', 'toggle-theme', 'open-preferences']);
  });

  it('filters notes by label for one character and keeps searched notes for two', () => {
    expect(paletteItems('p', notes, actions).map((i) => i.id)).toEqual([
      'note-1', 'note-3', 'note-5', 'note-7', 'note-9', 'note-11', 'open-preferences',
    ]);
    const searched = paletteItems('zz', notes.slice(0, 3), actions);
    expect(searched.map((i) => i.id)).toEqual(['note-0', 'note-1', 'note-2']);
  });

  it('never lists more than ten', () => {
    expect(paletteItems('no', notes, actions)).toHaveLength(10);
  });

  it('removes the match marks from snippets', () => {
    expect(plainSnippet('a «plan» here')).toBe('a plan here');
  });
});
