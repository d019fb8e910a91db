import { HttpClient } from '@angular/common/http';
import { inject, Injectable, signal } from '@angular/core';
import { firstValueFrom } from 'rxjs';

import { SERVICE_CONFIG } from '../config/service-config';
import { CachedNotesService } from '../data/sync/notes-cache';
import { NoteAutoSave } from './note-auto-save';
import { NoteState } from './note-state';
import { notePreview, wordCount, type Revision } from './records';

/** The revision browser of the open note: the list, the revision being previewed, and the restore. */
@Injectable({ providedIn: 'root' })
export class NoteRevisions {
  private readonly http = inject(HttpClient);
  private readonly api = inject(SERVICE_CONFIG).apiBaseUrl;
  private readonly cache = inject(CachedNotesService);
  private readonly state = inject(NoteState);
  private readonly autoSave = inject(NoteAutoSave);

  private readonly list = signal<Revision[]>([]);
  private readonly selectedId = signal<string | null>(null);
  private readonly loading = signal(false);
  private readonly failed = signal(false);
  private readonly previewing = signal<Revision | null>(null);
  private readonly noteId = signal<string | null>(null);
  /** Revision contents fetched before, by revision id. */
  private readonly memory = new Map<string, Revision>();

  readonly revisions = this.list.asReadonly();
  readonly selectedRevisionId = this.selectedId.asReadonly();
  readonly isLoadingRevisions = this.loading.asReadonly();
  /** The last list load failed: an empty list then says nothing about the note's history. */
  readonly revisionsLoadFailed = this.failed.asReadonly();
  readonly previewingRevision = this.previewing.asReadonly();
  readonly revisionsNoteId = this.noteId.asReadonly();

  async loadRevisions(noteId: string): Promise<void> {
    if (this.noteId() === noteId && this.list().length) return;
    this.noteId.set(noteId);
    this.loading.set(true);
    this.failed.set(false);
    try {
      const list = await firstValueFrom(this.http.get<Revision[]>(`${this.api}/notes/${encodeURIComponent(noteId)}/revisions`));
      if (this.noteId() === noteId) this.list.set(list ?? []);
    } catch (e) {
      this.state.fail('Failed to load revisions', e);
      if (this.noteId() === noteId) this.failed.set(true);
    } finally {
      this.loading.set(false);
    }
  }

  async loadRevisionContent(noteId: string, revisionId: string): Promise<void> {
    let rev = this.memory.get(revisionId);
    if (!rev) {
      try {
        rev = await firstValueFrom(
          this.http.get<Revision>(`${this.api}/notes/${encodeURIComponent(noteId)}/revisions/${encodeURIComponent(revisionId)}`),
        );
        this.memory.set(revisionId, rev);
      } catch (e) {
        this.state.fail('Failed to load revision content', e);
        return;
      }
    }
    this.previewing.set(rev);
    this.selectedId.set(revisionId);
  }

  clearPreview(): void {
    this.selectedId.set(null);
    this.previewing.set(null);
  }

  clearRevisionState(): void {
    this.memory.clear();
    this.list.set([]);
    this.selectedId.set(null);
    this.loading.set(false);
    this.failed.set(false);
    this.previewing.set(null);
    this.noteId.set(null);
  }

  /** Writes the pending edit first, then the revision, so a later save cannot bring the overwritten edit back. */
  async restoreRevision(noteId: string, content: string, title: string): Promise<boolean> {
    await this.autoSave.flushAutoSave(noteId);
    try {
      await firstValueFrom(this.http.put(`${this.api}/notes/${encodeURIComponent(noteId)}`, { title, content }));
    } catch (e) {
      this.state.fail('Failed to restore revision', e);
      return false;
    }
    await this.cache.applyLocal(noteId, { title, content });
    this.state.patchCurrent(noteId, { title, content, wordCount: wordCount(content) });
    if (this.state.currentNote()?.id === noteId) this.state.hasUnsavedChanges.set(false);
    this.state.patchList(noteId, { title, preview: notePreview(content), wordCount: wordCount(content) });
    this.clearRevisionState();
    return true;
  }
}
