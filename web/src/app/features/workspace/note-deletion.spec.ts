import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { describe, expect, it, vi } from 'vitest';

import { Authz } from '../../auth/authz';
import { I18n } from '../../i18n/i18n';
import { DialogService, type ConfirmOptions } from '../../shell/dialog.service';
import { NoteStore } from '../../stores/note-store';
import { ProjectStore } from '../../stores/project.store';
import { NoteDeletion } from './note-deletion';

function setup(opts: { view?: string; selected?: string[]; current?: string | null; granted?: string[]; answer?: boolean; dialogOpen?: boolean }) {
  const asked: ConfirmOptions[] = [];
  const notes = {
    selectedNoteIds: signal(opts.selected ?? []),
    currentNoteId: signal(opts.current ?? null),
    deleteNote: vi.fn(async () => undefined),
    batchDeleteNotes: vi.fn(async () => undefined),
    destroyNote: vi.fn(async () => undefined),
    clearSelection: vi.fn(),
  };
  const dialogs = {
    confirm: vi.fn(async (o: ConfirmOptions) => {
      asked.push(o);
      return opts.answer ?? true;
    }),
    confirmOptions: () => (opts.dialogOpen ? { title: 'open' } : null),
    promptOptions: () => null,
  };
  const granted = new Set(opts.granted ?? ['wexly:notes.delete', 'wexly:notes.purge']);
  TestBed.configureTestingModule({
    providers: [
      { provide: NoteStore, useValue: notes },
      { provide: ProjectStore, useValue: { activeView: signal(opts.view ?? 'all') } },
      { provide: DialogService, useValue: dialogs },
      { provide: Authz, useValue: { can: (p: string) => granted.has(p) } },
    ],
  });
  TestBed.inject(I18n).setLocale('en');
  return { deletion: TestBed.inject(NoteDeletion), notes, asked };
}

describe('keyboard delete', () => {
  it('asks once for the selection and trashes it in one batch', async () => {
    const { deletion, notes, asked } = setup({ selected: ['a', 'b', 'a'], current: 'c' });
    await deletion.keyboardDelete();
    expect(asked.map((o) => [o.title, o.message, o.variant])).toEqual([['Move to trash', 'Move 2 notes to trash?', 'destructive']]);
    expect(notes.batchDeleteNotes).toHaveBeenCalledWith(['a', 'b']);
    expect(notes.deleteNote).not.toHaveBeenCalled();
  });

  it('falls back to the open note, moved alone', async () => {
    const { deletion, notes, asked } = setup({ current: 'c' });
    await deletion.keyboardDelete();
    expect(asked[0]!.message).toBe('Move 1 note to trash?');
    expect(notes.deleteNote).toHaveBeenCalledWith('c');
    expect(notes.clearSelection).toHaveBeenCalled();
  });

  it('deletes for good in the trash views, one note after another', async () => {
    const { deletion, notes, asked } = setup({ view: 'project-trash', selected: ['a', 'b'] });
    await deletion.keyboardDelete();
    expect(asked[0]).toMatchObject({ title: 'Delete permanently', confirmText: 'Delete permanently', message: 'Permanently delete this note? This cannot be undone.' });
    expect(notes.destroyNote.mock.calls).toEqual([['a'], ['b']]);
    expect(notes.batchDeleteNotes).not.toHaveBeenCalled();
  });

  it.each([
    ['the trash without the purge right', { view: 'trash', selected: ['a'], granted: ['wexly:notes.delete'] }],
    ['a list without the delete right', { selected: ['a'], granted: [] }],
    ['a dialog already shown', { selected: ['a'], dialogOpen: true }],
    ['nothing selected or open', {}],
  ])('does nothing in %s', async (_name, opts) => {
    const { deletion, notes, asked } = setup(opts);
    await deletion.keyboardDelete();
    expect(asked).toEqual([]);
    expect([notes.deleteNote, notes.batchDeleteNotes, notes.destroyNote].every((f) => f.mock.calls.length === 0)).toBe(true);
  });

  it('keeps the notes when the confirmation is declined', async () => {
    const { deletion, notes } = setup({ selected: ['a', 'b'], answer: false });
    await deletion.keyboardDelete();
    expect(notes.batchDeleteNotes).not.toHaveBeenCalled();
  });
});
