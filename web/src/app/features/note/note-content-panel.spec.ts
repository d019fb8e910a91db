import { Component, input, output, signal, type Provider } from '@angular/core';
import { TestBed, type ComponentFixture } from '@angular/core/testing';
import { By } from '@angular/platform-browser';
import { beforeEach, describe, expect, it, vi } from 'vitest';

import { Authz } from '../../auth/authz';
import { ProsemirrorEditorComponent } from '../../editor/prosemirror-editor.component';
import { I18n } from '../../i18n/i18n';
import { NetworkService } from '../../native/network.service';
import { ToastService } from '../../shell/toast.service';
import { UiStore } from '../../shell/ui.store';
import { AuthStore } from '../../stores/auth.store';
import { NoteStore } from '../../stores/note-store';
import { PreferencesStore } from '../../stores/preferences.store';
import type { Note, Revision } from '../../stores/records';
import { EngagementTracker } from './engagement-tracker';
import { SHARE_DIALOG } from './note-actions';
import { NoteContentPanel } from './note-content-panel.component';
import { PdfExport } from './pdf-export';

/** Stands in for the editor: what the panel gives it, and a way to report an edit. */
@Component({ selector: 'app-prosemirror-editor', template: '' })
class FakeEditor {
  readonly content = input.required<string>();
  readonly readonly = input(false);
  readonly noteId = input<string | null>(null);
  readonly contentChange = output<string>();
}

const NOTE: Note = {
  id: 'n1', title: 'Plan', content: 'Current text', updatedAt: new Date().toISOString(), wordCount: 2,
} as Note;
const REVISION: Revision = { id: 'r1', createdAt: '2026-03-05T15:07:00Z', editedByName: 'Grace', title: 'Old plan', content: 'Old text' };

function fakeNotes() {
  const currentNote = signal<Note | null>(NOTE);
  const previewingRevision = signal<Revision | null>(null);
  let answer = true;
  return {
    currentNote,
    currentNoteId: signal<string | null>(NOTE.id),
    isLoadingNote: signal(false),
    isAutoSaving: signal(false),
    hasUnsavedChanges: signal(false),
    previewingRevision,
    pendingFocusNoteId: signal<string | null>(null),
    consumePendingFocus: vi.fn(),
    updateNote: vi.fn(),
    flushPendingSave: vi.fn(),
    loadRevisions: vi.fn(async () => undefined),
    clearPreview: vi.fn(() => previewingRevision.set(null)),
    updateReadState: vi.fn(async () => undefined),
    toggleCompiledTruth: vi.fn(async () => undefined),
    deleteNote: vi.fn(async () => undefined),
    /** As the store does: on success the note takes the revision and the preview ends; on failure nothing changes. */
    restoreRevision: vi.fn(async (id: string, content: string, title: string) => {
      if (!answer) return false;
      currentNote.set({ ...currentNote()!, id, content, title });
      previewingRevision.set(null);
      return true;
    }),
    failRestores: () => (answer = false),
  };
}

let notes: ReturnType<typeof fakeNotes>;
let fixture: ComponentFixture<NoteContentPanel>;

const editor = () => fixture.debugElement.query(By.directive(FakeEditor)).componentInstance as FakeEditor;
const testId = (id: string) => fixture.nativeElement.querySelector(`[data-testid="${id}"]`) as HTMLElement | null;
const toasts = () => TestBed.inject(ToastService).toasts().map((t) => `${t.severity}: ${t.message}`);

async function settle(): Promise<void> {
  fixture.detectChanges();
  await fixture.whenStable();
  fixture.detectChanges();
}

async function mount(extra: Provider[] = []): Promise<void> {
  notes = fakeNotes();
  TestBed.configureTestingModule({
    providers: [
      ...extra,
      { provide: NoteStore, useValue: notes },
      { provide: Authz, useValue: { canSignal: () => signal(true) } },
      { provide: AuthStore, useValue: { user: signal({ id: 'me' }) } },
      { provide: EngagementTracker, useValue: { startTracking: vi.fn(), stopTracking: vi.fn(), reportScrollDepth: vi.fn() } },
      { provide: PdfExport, useValue: { exportNoteToPdf: vi.fn(async () => 'saved') } },
      { provide: NetworkService, useValue: { isOnline: signal(true) } },
      { provide: PreferencesStore, useValue: { contentMaxWidth: signal('720px') } },
    ],
  });
  TestBed.overrideComponent(NoteContentPanel, {
    remove: { imports: [ProsemirrorEditorComponent] },
    add: { imports: [FakeEditor] },
  });
  TestBed.inject(I18n).setLocale('en');
  fixture = TestBed.createComponent(NoteContentPanel);
  await settle();
}

beforeEach(() => mount());

async function preview(): Promise<void> {
  notes.previewingRevision.set(REVISION);
  await settle();
}

describe('NoteContentPanel revisions', () => {
  it('shows a revision read-only and saves nothing typed then; Back brings the note back untouched', async () => {
    expect(editor().content()).toBe('Current text');
    await preview();
    expect(editor().content()).toBe('Old text');
    expect(editor().readonly()).toBe(true);
    expect(testId('revision-preview')?.textContent).toContain('Mar 5');
    editor().contentChange.emit('typed into the revision');
    testId('revision-back')!.click();
    await settle();
    expect(notes.clearPreview).toHaveBeenCalled();
    expect(editor().content()).toBe('Current text');
    expect(editor().readonly()).toBe(false);
    expect(notes.updateNote).not.toHaveBeenCalled();
  });

  it('a panel made while a revision is previewed (a narrow screen coming back from the history sheet) shows it', async () => {
    await preview();
    fixture.destroy();
    fixture = TestBed.createComponent(NoteContentPanel);
    await settle();
    expect(notes.clearPreview).not.toHaveBeenCalled();
    expect(editor().content()).toBe('Old text');
    expect(testId('revision-preview')).not.toBeNull();
    testId('revision-back')!.click();
    await settle();
    expect(editor().content()).toBe('Current text');
  });

  it('compares the revision with the text the note had when the preview began', async () => {
    await preview();
    testId('revision-compare')!.click();
    await settle();
    expect(testId('compare-pane-before')?.querySelector('mark.diff-del')?.textContent).toBe('Old');
    expect(testId('compare-pane-after')?.querySelector('mark.diff-ins')?.textContent).toBe('Current');
    testId('compare-back')!.click();
    await settle();
    expect(testId('compare-view')).toBeNull();
    expect(editor().content()).toBe('Old text');
  });

  it('restores: the revision becomes the note, the history closes and "Version restored" shows for 3 s', async () => {
    vi.useFakeTimers();
    try {
      const close = vi.spyOn(TestBed.inject(UiStore), 'closeHistoryPanel');
      await preview();
      testId('revision-restore')!.click();
      await settle();
      testId('revision-restore-confirm')!.click();
      await vi.waitFor(() => expect(notes.restoreRevision).toHaveBeenCalledWith('n1', 'Old text', 'Old plan'));
      await settle();
      expect(editor().content()).toBe('Old text');
      expect(editor().readonly()).toBe(false);
      expect(close).toHaveBeenCalled();
      expect(testId('version-restored')?.textContent).toContain('Version restored');
      vi.advanceTimersByTime(3_000);
      await settle();
      expect(testId('version-restored')).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });

  it('a refused restore puts the note\'s own text back, editable, with an error, and never saves the revision', async () => {
    notes.failRestores();
    await preview();
    testId('revision-compare')!.click();
    await settle();
    testId('compare-restore')!.click();
    await vi.waitFor(() => expect(notes.restoreRevision).toHaveBeenCalled());
    await settle();
    expect(editor().content()).toBe('Current text');
    expect(editor().readonly()).toBe(false);
    expect(testId('revision-preview')).toBeNull();
    expect(testId('version-restored')).toBeNull();
    expect(toasts()).toEqual(['error: Could not restore this version']);
    expect(notes.updateNote).not.toHaveBeenCalled();
  });

  it('an edit reported for another note than the open one is dropped', async () => {
    editor().contentChange.emit('mine');
    expect(notes.updateNote).toHaveBeenCalledWith('n1', { content: 'mine' });
    notes.currentNote.set({ ...NOTE, id: 'n2', content: 'Second' });
    await settle();
    expect(notes.flushPendingSave).toHaveBeenCalled();
    notes.updateNote.mockClear();
    // A late report from the editor of the note just left.
    (fixture.componentInstance as unknown as { edited(id: string, md: string): void }).edited('n1', 'late');
    expect(notes.updateNote).not.toHaveBeenCalled();
    expect(editor().content()).toBe('Second');
  });
});

describe('NoteContentPanel menu', () => {
  it('lists the entries in order, without Share until a share dialog is provided, and asks before deleting', async () => {
    testId('note-menu')!.click();
    await settle();
    const items = [...fixture.nativeElement.querySelectorAll('[role=menuitem]')].map((el: Element) => el.getAttribute('data-testid'));
    expect(items).toEqual([
      'menu-download-md', 'menu-export-pdf', 'menu-copy-link', 'menu-version-history', 'menu-note-info',
      'menu-read-state', 'menu-living-document', 'menu-delete',
    ]);
    testId('menu-delete')!.click();
    await settle();
    expect(testId('menu-delete')?.textContent).toContain('Confirm delete?');
    expect(notes.deleteNote).not.toHaveBeenCalled();
    testId('menu-delete')!.click();
    await settle();
    expect(notes.deleteNote).toHaveBeenCalledWith('n1');
    expect(testId('note-menu-list')).toBeNull();
  });

  it('with a share dialog, "Share" follows "Export PDF" and asks it to open for this note', async () => {
    const open = vi.fn();
    TestBed.resetTestingModule();
    await mount([{ provide: SHARE_DIALOG, useValue: { open } }]);
    testId('note-menu')!.click();
    await settle();
    const items = [...fixture.nativeElement.querySelectorAll('[role=menuitem]')].map((el: Element) => el.getAttribute('data-testid'));
    expect(items.slice(0, 3)).toEqual(['menu-download-md', 'menu-export-pdf', 'menu-share']);
    testId('menu-share')!.click();
    expect(open).toHaveBeenCalledWith('n1');
  });

  it('a note shared for viewing shows the read-only bar and its editor is locked', async () => {
    notes.currentNote.set({ ...NOTE, sharedPermission: 'view' });
    await settle();
    expect(testId('read-only-bar')?.textContent).toContain('Read-only');
    expect(editor().readonly()).toBe(true);
    editor().contentChange.emit('nope');
    expect(notes.updateNote).not.toHaveBeenCalled();
  });
});
