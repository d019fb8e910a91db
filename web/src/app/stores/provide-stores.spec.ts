import { TestBed } from '@angular/core/testing';
import { describe, expect, it, vi } from 'vitest';

import { NOTE_ACTIONS } from '../shell/ports';
import { NoteStore } from './note-store';
import { provideStores } from './provide-stores';

describe('provideStores', () => {
  it('hands the frame note actions that reach the note store', async () => {
    const store = { importFiles: vi.fn(async () => 3), createNote: vi.fn(async () => ({ id: 'n1' })) };
    TestBed.configureTestingModule({ providers: [...provideStores(), { provide: NoteStore, useValue: store }] });
    const actions = TestBed.inject(NOTE_ACTIONS);
    const files = [{ filename: 'a.md', content: '# a' }];
    expect(await actions.importNotes(files)).toBe(3);
    expect(store.importFiles).toHaveBeenCalledWith(files);
    await actions.createNote('f1');
    expect(store.createNote).toHaveBeenCalledWith('f1');
  });
});
