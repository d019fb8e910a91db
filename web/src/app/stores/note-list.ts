import { HttpClient, HttpErrorResponse } from '@angular/common/http';
import { inject, Injectable, signal } from '@angular/core';
import { firstValueFrom } from 'rxjs';

import { SERVICE_CONFIG } from '../config/service-config';
import { OfflineStore } from '../data/sync/drafts-store';
import { CachedNotesService } from '../data/sync/notes-cache';
import { ToastService } from '../shell/toast.service';
import { UiStore } from '../shell/ui.store';
import { trackEvent } from '../telemetry/telemetry';
import { NoteAutoSave } from './note-auto-save';
import { NoteRevisions } from './note-revisions';
import { NoteState } from './note-state';
import { wordCount, type Note, type NoteSummary } from './records';

export const JOURNAL_TITLE_MAX = 120;

const iso = (ms: number) => new Date(ms).toISOString();

/** Loading the note lists and the open note, local copies first, and making new notes through the notes cache. */
@Injectable({ providedIn: 'root' })
export class NoteList {
  private readonly http = inject(HttpClient);
  private readonly api = inject(SERVICE_CONFIG).apiBaseUrl;
  private readonly cache = inject(CachedNotesService);
  private readonly drafts = inject(OfflineStore);
  private readonly toast = inject(ToastService);
  private readonly ui = inject(UiStore, { optional: true });
  private readonly state = inject(NoteState);
  private readonly autoSave = inject(NoteAutoSave);
  private readonly revisions = inject(NoteRevisions);

  private readonly loadingList = signal(false);
  private readonly loadingNote = signal(false);
  private readonly noteErrorStatus = signal<number | null>(null);
  readonly isLoading = this.loadingList.asReadonly();
  readonly isLoadingNote = this.loadingNote.asReadonly();
  readonly loadNoteErrorStatus = this.noteErrorStatus.asReadonly();
  readonly sortBy = signal<'updated'>('updated').asReadonly();

  private lastAnswerIds: Set<string> | null = null;
  private welcomeDone = false;

  async loadNotes(folderId?: string | null): Promise<void> {
    // The first use starts the pull from the service; the local copies show without waiting for it.
    void this.cache.ensureSynced().catch(() => undefined);
    await this.cache.reload();
    const me = this.state.me();
    const local = this.cache
      .notesSignal()
      .filter((n) => !n.isTrashed && (!folderId || n.folderId === folderId))
      .map((n) => this.state.localSummary(n, me));
    this.state.notes.set(local);
    this.loadingList.set(true);
    this.state.selectedNoteIds.set([]);
    this.state.keepCurrentIfIn(local);
    const firstLoad = !this.welcomeDone;
    this.welcomeDone = true;
    if (this.state.offline()) {
      this.loadingList.set(false);
      return;
    }
    let answer: NoteSummary[];
    try {
      answer = await this.fetchList(folderId);
    } catch (e) {
      this.state.fail('Failed to load notes', e);
      this.loadingList.set(false);
      return;
    }
    const held = new Set(answer.map((n) => n.id));
    const next = [...local.filter((n) => !held.has(n.id)), ...answer];
    this.state.notes.set(next);
    this.state.keepCurrentIfIn(next);
    this.loadingList.set(false);
    this.announce(answer);
    if (firstLoad && !folderId && answer.length === 0) await this.welcome();
  }

  loadNotesByProject(projectId: string): Promise<void> {
    return this.replaceList('Failed to load notes by project', () =>
      firstValueFrom(this.http.get<NoteSummary[]>(`${this.api}/notes`, { params: { sort: this.sortBy(), projectId } })),
    );
  }

  loadTrash(projectId?: string | null): Promise<void> {
    const params: Record<string, string> = { trashed: 'true' };
    if (projectId) params['projectId'] = projectId;
    return this.replaceList('Failed to load trash', () => firstValueFrom(this.http.get<NoteSummary[]>(`${this.api}/notes`, { params })));
  }

  loadSharedWithMe(): Promise<void> {
    return this.replaceList('Failed to load shared notes', () => firstValueFrom(this.http.get<NoteSummary[]>(`${this.api}/shares`)));
  }

  async loadNote(id: string): Promise<void> {
    this.autoSave.rearmSaveReport(id);
    if (this.ui?.historyPanelOpen()) this.ui.closeHistoryPanel();
    if (this.ui?.infoPanelOpen()) this.ui.closeInfoPanel();
    this.revisions.clearRevisionState();
    this.loadingNote.set(true);
    this.noteErrorStatus.set(null);
    const cached = await this.cache.getById(id).catch(() => null);
    const usable = cached && cached.deletedAt === null ? cached : null;
    if (usable) {
      this.state.currentNote.set(this.state.localNote(usable));
      this.state.hasUnsavedChanges.set(false);
      this.loadingNote.set(false);
    }
    if (this.state.offline()) {
      if (!usable) console.warn(`[NoteStore] loadNote(${id}): offline and not in local cache`);
      this.loadingNote.set(false);
      return;
    }
    const draft = await this.drafts.getDraft(id).catch(() => null);
    let note: Note;
    try {
      note = await firstValueFrom(this.http.get<Note>(`${this.api}/notes/${encodeURIComponent(id)}`));
    } catch (e) {
      this.noteErrorStatus.set(e instanceof HttpErrorResponse ? e.status : 0);
      this.loadingNote.set(false);
      if (e instanceof HttpErrorResponse && e.status === 403 && this.toast.handlePermissionError(e)) return;
      if (usable) return;
      console.error('Failed to load note from server', e);
      if (draft) {
        const at = iso(draft.updatedAt);
        this.state.currentNote.set({
          id: draft.noteId, title: draft.title, content: draft.content, wordCount: wordCount(draft.content), isPinned: false,
          isTrashed: false, folderId: null, createdAt: at, updatedAt: at, lastEditedByUserId: null, lastEditedByName: null,
        });
      }
      return;
    }
    // Another note was opened meanwhile.
    const open = this.state.currentNote();
    if (open && open.id !== id) {
      this.loadingNote.set(false);
      return;
    }
    if (draft && !draft.synced && draft.updatedAt > Date.parse(note.updatedAt)) {
      this.state.currentNote.set({ ...note, title: draft.title, content: draft.content, wordCount: wordCount(draft.content) });
      this.state.hasUnsavedChanges.set(true);
    } else if (usable && (await this.cache.hasUnsettled(id))) {
      // Local edits not yet pushed are newer than the service copy.
      this.state.currentNote.set({ ...note, title: usable.title, content: usable.content, wordCount: wordCount(usable.content) });
      this.state.hasUnsavedChanges.set(false);
    } else {
      this.state.currentNote.set(note);
      this.state.hasUnsavedChanges.set(false);
      if (draft?.synced) void this.drafts.deleteDraft(id);
    }
    this.loadingNote.set(false);
  }

  async createNote(folderId?: string | null): Promise<Note | null> {
    try {
      const local = await this.cache.create({ title: '', content: '', folderId: folderId ?? null });
      if (!local) {
        this.createFailed();
        return null;
      }
      const me = this.state.me();
      const base = this.state.localSummary(local);
      const summary: NoteSummary = {
        ...base, preview: '', wordCount: 0, lastEditedByUserId: me.id, lastEditedByName: me.name, readState: 'unread',
        origin: 'manual', priority: undefined, isCompiledTruth: false,
      };
      this.state.notes.update((list) => [summary, ...list.filter((n) => n.id !== summary.id)]);
      const { preview: _p, ownerUserId: _o, ownerName: _on, isShared: _s, owner: _ow, projectName: _pn, ...fields } = summary;
      const note: Note = { ...fields, content: '' };
      this.state.currentNote.set(note);
      this.state.hasUnsavedChanges.set(false);
      this.state.pendingFocusNoteId.set(note.id);
      if (['shared', 'skimmed', 'read'].includes(this.state.noteFilter())) this.state.noteFilter.set('all');
      trackEvent('note_created', { source: 'ui' });
      return note;
    } catch (e) {
      console.error('Failed to create note', e);
      this.createFailed();
      return null;
    }
  }

  async createJournalEntry(text: string, folderId: string | null): Promise<string | null> {
    if (!folderId) return null;
    const content = text.trim();
    const title = (content.split('\n')[0] ?? '').trim().slice(0, JOURNAL_TITLE_MAX);
    try {
      const local = await this.cache.create({ title, content, folderId });
      if (!local) {
        this.createFailed();
        return null;
      }
      const summary: NoteSummary = { ...this.state.localSummary(local), isPinned: false, readState: 'read', origin: 'manual', tags: undefined };
      this.state.notes.update((list) => [summary, ...list]);
      this.state.pendingFocusNoteId.set(local.id);
      trackEvent('note_created', { source: 'ui' });
      return local.id;
    } catch (e) {
      console.error('Failed to create journal entry', e);
      this.createFailed();
      return null;
    }
  }

  consumePendingFocus(id: string): void {
    if (this.state.pendingFocusNoteId() === id) this.state.pendingFocusNoteId.set(null);
  }

  /** Puts a note the service just made (a copy) first in the list. */
  prepend(summary: NoteSummary): void {
    this.state.notes.update((list) => [summary, ...list.filter((n) => n.id !== summary.id)]);
  }

  private createFailed(): void {
    this.toast.error('Something went wrong. Please try again.', "Couldn't create note");
  }

  private fetchList(folderId?: string | null): Promise<NoteSummary[]> {
    const params: Record<string, string> = { sort: this.sortBy() };
    if (folderId) params['folderId'] = folderId;
    return firstValueFrom(this.http.get<NoteSummary[]>(`${this.api}/notes`, { params }));
  }

  private announce(answer: NoteSummary[]): void {
    const seen = this.lastAnswerIds;
    if (seen) {
      for (const n of answer) {
        if (seen.has(n.id) || !n.origin || n.origin === 'manual') continue;
        this.toast.info(`"${n.title || 'Untitled'}"`, `New note from ${n.origin}`);
      }
    }
    this.lastAnswerIds = new Set(answer.map((n) => n.id));
  }

  private async welcome(): Promise<void> {
    try {
      const res = await firstValueFrom(this.http.post<{ created?: boolean }>(`${this.api}/notes/welcome`, {}));
      if (!res?.created) return;
      const [list] = await Promise.all([this.fetchList(), this.state.workspace.loadProjects()]);
      this.state.notes.set(list);
      this.lastAnswerIds = new Set(list.map((n) => n.id));
    } catch {
      // The welcome notes are a courtesy.
    }
  }

  private async replaceList(text: string, request: () => Promise<NoteSummary[]>): Promise<void> {
    this.state.notes.set([]);
    this.state.currentNote.set(null);
    this.state.selectedNoteIds.set([]);
    this.loadingList.set(true);
    try {
      this.state.notes.set(await request());
    } catch (e) {
      this.state.fail(text, e);
    } finally {
      this.loadingList.set(false);
    }
  }
}
