import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { Router } from '@angular/router';

import { Authz } from '../../auth/authz';
import { I18n } from '../../i18n/i18n';
import { Haptics } from '../../native/haptics';
import { UiStore } from '../../shell/ui.store';
import { NoteStore } from '../../stores/note-store';
import { ProjectStore } from '../../stores/project.store';
import { NoteDeletion } from '../workspace/note-deletion';
import { JournalPanel } from './journal-panel.component';

function setup(journal: { id: string; folders: { id: string }[] } | null, fallbackFolder: string | null = null) {
  let release!: () => void;
  const gate = new Promise<void>((r) => (release = r));
  const projects = {
    activeView: signal('journal'),
    ensureJournalProject: vi.fn(async () => {
      await gate;
      return journal;
    }),
    journalFolderId: signal(fallbackFolder),
  };
  const notes = {
    journalEntries: signal([]), isLoading: signal(false), currentNoteId: signal(null),
    loadNotesByProject: vi.fn(async () => undefined), createJournalEntry: vi.fn(async () => 'new1'),
    clearSelection: vi.fn(), loadNote: vi.fn(async () => undefined),
  };
  TestBed.configureTestingModule({
    providers: [
      { provide: ProjectStore, useValue: projects },
      { provide: NoteStore, useValue: notes },
      { provide: UiStore, useValue: { isMobile: signal(false), setMobilePanel: vi.fn() } },
      { provide: I18n, useValue: { t: (k: string) => k, locale: () => 'en-US' } },
      { provide: Haptics, useValue: { light: async () => undefined, select: async () => undefined } },
      { provide: Router, useValue: { navigate: vi.fn(async () => true) } },
      { provide: Authz, useValue: { can: () => true } },
      { provide: NoteDeletion, useValue: {} },
    ],
  });
  const fixture = TestBed.createComponent(JournalPanel);
  fixture.detectChanges();
  return { fixture, projects, notes, release, el: fixture.nativeElement as HTMLElement };
}

describe('journal panel', () => {
  afterEach(() => TestBed.resetTestingModule());

  it('sets the journal up once while shown, then loads its notes', async () => {
    const { fixture, projects, notes, release } = setup({ id: 'j1', folders: [{ id: 'f1' }] });
    projects.activeView.set('all');
    fixture.detectChanges();
    projects.activeView.set('journal');
    fixture.detectChanges();
    release();
    await vi.waitFor(() => expect(notes.loadNotesByProject).toHaveBeenCalledWith('j1'));
    expect(projects.ensureJournalProject).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['the journal project folder', { id: 'j1', folders: [{ id: 'f1' }] }, null, 'f1'],
    ['the store journal folder', { id: 'j1', folders: [] }, 'f9', 'f9'],
    ['no folder at all', null, null, null],
  ])('a new entry goes to %s', async (_name, journal, fallback, folder) => {
    const { notes, projects, release, el } = setup(journal, fallback);
    release();
    el.querySelector<HTMLButtonElement>('[data-testid="journal-new"]')!.click();
    await vi.waitFor(() => expect(projects.ensureJournalProject).toHaveBeenCalledTimes(2));
    await Promise.all(projects.ensureJournalProject.mock.results.map((r) => r.value));
    await new Promise((r) => setTimeout(r));
    if (folder) {
      expect(notes.createJournalEntry).toHaveBeenCalledWith('', folder);
      await vi.waitFor(() => expect(notes.loadNote).toHaveBeenCalledWith('new1'));
    } else {
      expect(notes.createJournalEntry).not.toHaveBeenCalled();
    }
  });
});
