import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { beforeEach, describe, expect, it, vi } from 'vitest';

import { AuthService } from '../../auth/auth.service';
import { NoteStore, type NoteFilter } from '../../stores/note-store';
import { ProjectStore, type ProjectView } from '../../stores/project.store';
import { NoteListLoader } from './note-list-loader';

function setup() {
  const filter = signal<NoteFilter>('all');
  const calls: string[] = [];
  const record = (name: string) => vi.fn(async (arg?: string) => void calls.push(arg ? `${name}(${arg})` : name));
  const notes = {
    noteFilter: filter,
    setNoteFilter: (f: NoteFilter) => filter.set(f),
    loadNotes: record('loadNotes'),
    loadNotesByProject: record('loadNotesByProject'),
    loadTrash: record('loadTrash'),
    loadSharedWithMe: record('loadSharedWithMe'),
  };
  const projects = {
    activeView: signal<ProjectView>('all'),
    selectedFolderId: signal<string | null>(null),
    selectedProjectId: signal<string | null>(null),
  };
  TestBed.configureTestingModule({
    providers: [
      { provide: NoteStore, useValue: notes },
      { provide: ProjectStore, useValue: projects },
      { provide: AuthService, useValue: { user: signal({ id: 'u1' }), offlineMode: signal(false) } },
    ],
  });
  const go = (view: ProjectView, folder: string | null = null, project: string | null = null) => {
    projects.activeView.set(view);
    projects.selectedFolderId.set(folder);
    projects.selectedProjectId.set(project);
  };
  return { loader: TestBed.inject(NoteListLoader), filter, calls, go };
}

describe('NoteListLoader', () => {
  beforeEach(() => NoteListLoader.resetNavKey());

  it('loads each view its own way, once per navigation', async () => {
    const { loader, calls, go } = setup();
    const steps: [ProjectView, string | null, string | null][] = [
      ['folder', 'f1', 'p1'], ['project', null, 'p1'], ['project-trash', null, 'p1'], ['inbox', null, null],
      ['trash', null, null], ['shared', null, null], ['all', null, null],
    ];
    for (const [view, folder, project] of steps) {
      go(view, folder, project);
      await loader.sync();
      await loader.sync();
    }
    expect(calls).toEqual([
      'loadNotes(f1)', 'loadNotesByProject(p1)', 'loadTrash(p1)', 'loadNotes', 'loadTrash', 'loadSharedWithMe', 'loadNotes',
    ]);
  });

  it.each<[NoteFilter, NoteFilter]>([['unread', 'all'], ['skimmed', 'skimmed'], ['mine', 'all']])(
    'a move from a folder to all notes turns the tab %s into %s',
    async (before, after) => {
      const { loader, filter, go } = setup();
      go('folder', 'f1', 'p1');
      await loader.sync();
      loader.chooseFilter(before);
      go('all');
      await loader.sync();
      expect(filter()).toBe(after);
    },
  );

  it('keeps a filter asked for from outside the list, as the analytics page asks for unread notes', async () => {
    const { loader, filter, go } = setup();
    go('inbox');
    await loader.sync();
    filter.set('unread');
    go('all');
    NoteListLoader.resetNavKey();
    await loader.sync();
    expect(filter()).toBe('unread');
  });

  it('sets the inbox filter and loads again after a reset, as the dashboard does on return', async () => {
    const { loader, filter, calls, go } = setup();
    go('inbox');
    await loader.sync();
    expect(filter()).toBe('inbox');
    await loader.sync();
    NoteListLoader.resetNavKey();
    await loader.sync();
    expect(calls).toEqual(['loadNotes', 'loadNotes']);
  });
});
