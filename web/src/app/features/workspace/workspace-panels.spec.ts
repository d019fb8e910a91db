import { provideHttpClient } from '@angular/common/http';
import { HttpTestingController, provideHttpClientTesting } from '@angular/common/http/testing';
import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { describe, expect, it, vi } from 'vitest';

import { AuthService } from '../../auth/auth.service';
import { SERVICE_CONFIG } from '../../config/service-config';
import { I18n } from '../../i18n/i18n';
import { NoteStore } from '../../stores/note-store';
import { ProjectStore } from '../../stores/project.store';
import type { Note, Project } from '../../stores/records';
import { ImportDialog } from './import-dialog.component';
import { NoteInfoPanel } from './note-info-panel.component';

const file = (name: string, size = 10) => new File(['x'.repeat(size)], name);

describe('ImportDialog', () => {
  function setup(importFiles: (files: unknown[], folder: string | null) => Promise<number>) {
    TestBed.configureTestingModule({
      providers: [
        { provide: NoteStore, useValue: { importFiles: vi.fn(importFiles) } },
        { provide: ProjectStore, useValue: { selectedFolderId: signal('f1') } },
      ],
    });
    TestBed.inject(I18n).setLocale('en');
    const fixture = TestBed.createComponent(ImportDialog);
    fixture.componentInstance.open();
    fixture.detectChanges();
    const text = (id: string) => fixture.nativeElement.querySelector(`[data-testid="${id}"]`)?.textContent.trim();
    return { fixture, dialog: fixture.componentInstance, text, notes: TestBed.inject(NoteStore) };
  }

  it('keeps the first 20 Markdown and text files and says why', () => {
    const { fixture, dialog, text } = setup(async () => 0);
    dialog.choose([...Array.from({ length: 25 }, (_, i) => file(`n${i}.md`)), file('a.png')]);
    fixture.detectChanges();
    expect(text('import-error')).toBe('Maximum 20 files allowed');
    expect(text('import-submit')).toBe('Import files (20)');
    dialog.choose([file('one.TXT', 1536), file('b.png')]);
    fixture.detectChanges();
    expect(text('import-error')).toBeUndefined();
    expect(text('import-submit')).toBe('Import file (1)');
    expect(text('import-files')).toContain('2KB');
  });

  it('imports into the selected folder and closes, or stays open with the files on failure', async () => {
    let fail = true;
    const { fixture, dialog, text, notes } = setup(async () => {
      if (fail) throw new Error('500');
      return 1;
    });
    const closed = vi.fn();
    dialog.closed.subscribe(closed);
    dialog.choose([file('a.md')]);
    await dialog.submit();
    fixture.detectChanges();
    expect(text('import-error')).toBe('Import failed. Please try again.');
    expect(text('import-files')).toContain('a.md');
    expect(closed).not.toHaveBeenCalled();
    fail = false;
    await dialog.submit();
    expect(notes.importFiles).toHaveBeenLastCalledWith([{ filename: 'a.md', content: 'xxxxxxxxxx' }], 'f1');
    expect(dialog.isOpen()).toBe(false);
    expect(closed).toHaveBeenCalledTimes(1);
  });
});

describe('NoteInfoPanel', () => {
  const note = (patch: Partial<Note> = {}): Note => ({
    id: 'n1', title: 'T', content: '', wordCount: 0, isPinned: false, isTrashed: false, folderId: 'f', projectId: 'p1',
    createdAt: '2026-01-01T00:00:00Z', updatedAt: '2026-01-01T00:00:00Z', tags: ['ops'], ...patch,
  });

  function setup(current: Note, project: Partial<Project>) {
    const currentNote = signal<Note | null>(current);
    const notes = { currentNote, updateMetadata: vi.fn(async () => undefined), setCurationStatus: vi.fn() };
    TestBed.configureTestingModule({
      providers: [
        provideHttpClient(),
        provideHttpClientTesting(),
        { provide: SERVICE_CONFIG, useValue: { apiBaseUrl: '/api' } },
        { provide: NoteStore, useValue: notes },
        { provide: ProjectStore, useValue: { projects: signal([{ id: 'p1', name: 'P', color: null, description: null, folders: [], ...project }]) } },
        { provide: AuthService, useValue: { user: signal({ id: 'me', firstName: 'Ada', email: 'a@x' }) } },
      ],
    });
    TestBed.inject(I18n).setLocale('en');
    const fixture = TestBed.createComponent(NoteInfoPanel);
    fixture.detectChanges();
    return { fixture, notes, currentNote, http: TestBed.inject(HttpTestingController), q: (s: string) => fixture.nativeElement.querySelector(s) };
  }

  it('asks for team engagement only for owners and admins, and never twice for a note that failed', () => {
    const editor = setup(note({ id: 'e1' }), { permission: 'shared', role: 'editor' });
    editor.http.expectNone('/api/notes/e1/team-engagement');
    TestBed.resetTestingModule();

    const owner = setup(note({ id: 'o1' }), {});
    owner.http.expectOne('/api/notes/o1/team-engagement').flush('no', { status: 500, statusText: 'Server Error' });
    owner.fixture.destroy();
    TestBed.resetTestingModule();
    const again = setup(note({ id: 'o1' }), {});
    again.http.expectNone('/api/notes/o1/team-engagement');
    expect(again.q('[data-testid="team-engagement"]')).toBeNull();
  });

  it('shows a minute of reading for an empty note and adds tags trimmed and lower-cased, once', async () => {
    const { fixture, notes, q } = setup(note(), { permission: 'shared', role: 'viewer' });
    expect(q('[data-testid="reading-time"]').textContent.trim()).toBe('1 min read');
    q('[data-testid="add-tag"]').click();
    fixture.detectChanges();
    const input = q('[data-testid="tag-input"]') as HTMLInputElement;
    input.value = '  Foo ';
    input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter' }));
    expect(notes.updateMetadata).toHaveBeenCalledWith('n1', { tags: ['ops', 'foo'] });
    fixture.detectChanges();
    q('[data-testid="add-tag"]').click();
    fixture.detectChanges();
    const again = q('[data-testid="tag-input"]') as HTMLInputElement;
    again.value = 'OPS';
    again.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter' }));
    expect(notes.updateMetadata).toHaveBeenCalledTimes(1);
  });

  it('hides the tag controls and stills the curation for a note shared for viewing', () => {
    const { q, fixture } = setup(note({ sharedPermission: 'view' }), { permission: 'shared' });
    fixture.detectChanges();
    expect(q('[data-testid="add-tag"]')).toBeNull();
    expect((q('[data-testid="curation"]') as HTMLButtonElement).disabled).toBe(true);
  });
});
