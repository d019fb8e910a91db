import { HttpClient } from '@angular/common/http';
import { inject, Injectable, signal } from '@angular/core';
import { firstValueFrom } from 'rxjs';

import { SERVICE_CONFIG } from '../config/service-config';
import { OfflineStore } from '../data/sync/drafts-store';
import { CachedNotesService } from '../data/sync/notes-cache';
import { trackEvent } from '../telemetry/telemetry';
import { NoteState } from './note-state';
import { notePreview, wordCount, type Note, type NoteSummary } from './records';

export const AUTO_SAVE_MS = 2_000;

export type NoteFields = Partial<Pick<Note, 'title' | 'content'>>;

/**
 * Title and content edits: shown at once, kept as a draft, and written through the notes cache 2 s after the
 * last change. Only one note has pending fields; an edit of another note hands them to the cache first.
 */
@Injectable({ providedIn: 'root' })
export class NoteAutoSave {
  private readonly http = inject(HttpClient);
  private readonly api = inject(SERVICE_CONFIG).apiBaseUrl;
  private readonly cache = inject(CachedNotesService);
  private readonly drafts = inject(OfflineStore);
  private readonly state = inject(NoteState);

  private readonly savingState = signal(false);
  readonly isAutoSaving = this.savingState.asReadonly();

  private pending: { id: string; fields: NoteFields } | null = null;
  private pendingTimer: ReturnType<typeof setTimeout> | null = null;
  private readonly reportedSaves = new Set<string>();

  /** The first save after the note is opened again is reported again. */
  rearmSaveReport(id: string): void {
    this.reportedSaves.delete(id);
  }

  updateNote(id: string, fields: NoteFields): void {
    const cur = this.state.currentNote();
    if (cur?.id === id) {
      const next = { ...cur, ...fields };
      if (fields.content !== undefined) next.wordCount = wordCount(fields.content);
      this.state.currentNote.set(next);
      this.state.hasUnsavedChanges.set(true);
      void this.drafts.saveDraft(id, next.title, next.content).catch(() => undefined);
    }
    const listPatch: Partial<NoteSummary> = {};
    if (fields.title !== undefined) listPatch.title = fields.title;
    if (fields.content !== undefined) {
      listPatch.preview = notePreview(fields.content);
      listPatch.wordCount = wordCount(fields.content);
    }
    this.state.patchList(id, listPatch);
    if (this.pending && this.pending.id !== id) this.handOver();
    this.pending = { id, fields: { ...(this.pending?.fields ?? {}), ...fields } };
    this.stopTimer();
    this.pendingTimer = setTimeout(() => void this.runPendingSave(), AUTO_SAVE_MS);
    this.state.hasUnsavedChanges.set(true);
  }

  flushPendingSave(): void {
    void this.runPendingSave();
  }

  /** Saves the open note now. A pending save of another note goes to the notes cache instead of being lost. */
  async flushAutoSave(id: string): Promise<void> {
    this.stopTimer();
    if (this.pending && this.pending.id !== id) this.handOver();
    this.pending = null;
    const cur = this.state.currentNote();
    if (cur?.id !== id || !this.state.hasUnsavedChanges()) return;
    try {
      await firstValueFrom(this.http.put(`${this.api}/notes/${encodeURIComponent(id)}`, { title: cur.title, content: cur.content }));
      await this.cache.applyLocal(id, { title: cur.title, content: cur.content });
      this.savingState.set(false);
      this.state.hasUnsavedChanges.set(false);
      await this.drafts.markSynced(id).catch(() => undefined);
    } catch (e) {
      this.state.fail('Failed to flush auto-save', e);
    }
  }

  private handOver(): void {
    const handed = this.pending;
    this.pending = null;
    if (handed) void this.cache.update(handed.id, { ...handed.fields });
  }

  private stopTimer(): void {
    if (this.pendingTimer) clearTimeout(this.pendingTimer);
    this.pendingTimer = null;
  }

  private async runPendingSave(): Promise<void> {
    this.stopTimer();
    const job = this.pending;
    this.pending = null;
    if (!job || Object.keys(job.fields).length === 0) return;
    if (!this.reportedSaves.has(job.id)) {
      this.reportedSaves.add(job.id);
      trackEvent('note_updated', {});
    }
    this.savingState.set(true);
    try {
      await this.cache.update(job.id, job.fields);
      await this.drafts.markSynced(job.id).catch(() => undefined);
      if (!this.pending) this.state.hasUnsavedChanges.set(false);
    } catch (e) {
      console.error('Failed to auto-save note', e);
      void this.drafts.queueMutation({ type: 'update', endpoint: `${this.api}/notes/${encodeURIComponent(job.id)}`, method: 'PUT', body: job.fields });
    } finally {
      this.savingState.set(false);
    }
  }
}
