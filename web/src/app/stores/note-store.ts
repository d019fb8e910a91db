import { HttpClient, HttpErrorResponse } from '@angular/common/http';
import { computed, inject, Injectable, InjectionToken, signal } from '@angular/core';
import { firstValueFrom } from 'rxjs';

import { AuthService } from '../auth/auth.service';
import { SERVICE_CONFIG } from '../config/service-config';
import { OfflineStore } from '../data/sync/drafts-store';
import { CachedNotesService, type LocalNote } from '../data/sync/notes-cache';
import { I18n } from '../i18n/i18n';
import { NetworkService } from '../native/network.service';
import { ToastService } from '../shell/toast.service';
import { UiStore } from '../shell/ui.store';
import { trackEvent } from '../telemetry/telemetry';
import {
  displayName, notePreview, wordCount, type CurationStatus, type Note, type NotePriority, type NoteSummary, type ReadState,
  type Revision,
} from './records';

export const AUTO_SAVE_MS = 2_000;
export const SEARCH_REPORT_MS = 1_200;
export const JOURNAL_TITLE_MAX = 120;

export type NoteFilter = 'all' | 'inbox' | 'mine' | 'shared' | 'unread' | 'skimmed' | 'read';
export type SearchStatus = 'idle' | 'loading' | 'ready' | 'error';
export type NoteFields = Partial<Pick<Note, 'title' | 'content'>>;
export type MetadataPatch = Partial<Pick<Note, 'priority' | 'tags' | 'isCompiledTruth' | 'actionRequired' | 'actionDue'>>;

/** What the note store needs to know of the workspace (projects, folders, the journal, the active view). */
export interface NoteWorkspace {
  journalProjectId(): string | null;
  journalFolderIds(): readonly string[];
  activeView(): string;
  selectedFolderId(): string | null;
  selectedProjectId(): string | null;
  projectName(projectId: string): string | null;
  loadProjects(): Promise<void>;
}

export const NOTE_WORKSPACE = new InjectionToken<NoteWorkspace>('NOTE_WORKSPACE', {
  providedIn: 'root',
  factory: () => ({
    journalProjectId: () => null,
    journalFolderIds: () => [],
    activeView: () => 'all',
    selectedFolderId: () => null,
    selectedProjectId: () => null,
    projectName: () => null,
    loadProjects: async () => undefined,
  }),
});

const iso = (ms: number) => new Date(ms).toISOString();
const isRead = (n: { readState?: ReadState | null }) => (n.readState ?? 'read') === 'read';

/** The page's notes: the list, the open note with its pending save, filters, selection and revisions. */
@Injectable({ providedIn: 'root' })
export class NoteStore {
  private readonly http = inject(HttpClient);
  private readonly api = inject(SERVICE_CONFIG).apiBaseUrl;
  private readonly cache = inject(CachedNotesService);
  private readonly drafts = inject(OfflineStore);
  private readonly auth = inject(AuthService);
  private readonly network = inject(NetworkService);
  private readonly toast = inject(ToastService);
  private readonly i18n = inject(I18n);
  private readonly ui = inject(UiStore, { optional: true });
  private readonly workspace = inject(NOTE_WORKSPACE);

  readonly notes = signal<NoteSummary[]>([]);
  readonly currentNote = signal<Note | null>(null);
  readonly isAutoSaving = signal(false);
  readonly hasUnsavedChanges = signal(false);
  readonly searchQuery = signal('');
  readonly searchStatus = signal<SearchStatus>('idle');
  readonly searchResults = signal<NoteSummary[]>([]);
  readonly searchTotal = signal(0);
  readonly searchTotalKnown = signal(false);
  readonly searchSource = signal<string | null>(null);
  readonly searchPartial = signal(false);
  readonly isLoadingMoreSearch = signal(false);
  readonly sortBy = signal<'updated'>('updated');
  readonly noteFilter = signal<NoteFilter>('all');
  readonly showArchived = signal(false);
  readonly isLoading = signal(false);
  readonly isLoadingNote = signal(false);
  readonly loadNoteErrorStatus = signal<number | null>(null);
  readonly selectedNoteIds = signal<string[]>([]);
  readonly revisions = signal<Revision[]>([]);
  readonly selectedRevisionId = signal<string | null>(null);
  readonly isLoadingRevisions = signal(false);
  readonly previewingRevision = signal<Revision | null>(null);
  readonly revisionsNoteId = signal<string | null>(null);
  readonly pendingFocusNoteId = signal<string | null>(null);

  readonly currentNoteId = computed(() => this.currentNote()?.id ?? null);
  readonly isMultiSelectActive = computed(() => this.selectedNoteIds().length > 1);
  readonly isSearchActive = computed(() => this.searchQuery().trim().length >= 2);
  readonly searchHasMore = computed(() => this.searchResults().length < this.searchTotal());
  readonly filteredNotes = computed(() => this.visible(this.notes()));
  readonly unreadCount = computed(() => this.notes().filter((n) => !isRead(n)).length);
  readonly inboxCount = computed(() => this.notes().filter((n) => this.isInbox(n)).length);
  readonly archivedCount = computed(
    () => this.notes().filter((n) => !n.isTrashed && n.curationStatus === 'archived' && !this.isJournal(n)).length,
  );
  readonly journalEntries = computed(() =>
    this.notes()
      .filter((n) => !n.isTrashed && this.isJournal(n))
      .sort((a, b) => Date.parse(b.createdAt) - Date.parse(a.createdAt)),
  );

  private pending: { id: string; fields: NoteFields } | null = null;
  private pendingTimer: ReturnType<typeof setTimeout> | null = null;
  private lastAnswerIds: Set<string> | null = null;
  private welcomeDone = false;
  private reportedSaves = new Set<string>();
  private revisionMemory = new Map<string, Revision>();
  private searchReportTimer: ReturnType<typeof setTimeout> | null = null;

  // ---- derived helpers -------------------------------------------------------------------------

  isJournal(n: Pick<NoteSummary, 'projectId' | 'folderId'>): boolean {
    const journal = this.workspace.journalProjectId();
    if (journal && n.projectId === journal) return true;
    return !!n.folderId && this.workspace.journalFolderIds().includes(n.folderId);
  }

  private isInbox(n: NoteSummary): boolean {
    return !n.folderId && !n.projectId && !n.projectName && !n.isTrashed;
  }

  private visible(list: NoteSummary[]): NoteSummary[] {
    const userId = this.auth.user()?.id ?? null;
    const q = this.searchQuery().trim().toLowerCase();
    let out = list.filter((n) => !this.isJournal(n));
    if (q.length === 1) {
      out = out.filter((n) => n.title.toLowerCase().includes(q) || (n.preview ?? '').toLowerCase().includes(q));
    }
    const filter = this.noteFilter();
    out = out.filter((n) => {
      switch (filter) {
        case 'inbox':
          return this.isInbox(n);
        case 'mine':
          return !n.ownerUserId || n.ownerUserId === userId;
        case 'shared':
          return !!n.ownerUserId && n.ownerUserId !== userId;
        case 'unread':
          return !isRead(n);
        case 'skimmed':
          return n.readState === 'skimmed';
        case 'read':
          return isRead(n);
        default:
          return true;
      }
    });
    if (!this.showArchived()) out = out.filter((n) => n.curationStatus !== 'archived');
    return out.sort((a, b) => Number(b.isPinned) - Number(a.isPinned) || Date.parse(b.updatedAt) - Date.parse(a.updatedAt));
  }

  private offline(): boolean {
    return !this.network.isOnline() || this.auth.offlineMode();
  }

  private me(): { id: string | null; name: string | null } {
    const u = this.auth.user();
    return u ? { id: u.id, name: displayName(u) } : { id: null, name: null };
  }

  /** A cached note as a list item. */
  private localSummary(n: LocalNote): NoteSummary {
    const me = this.me();
    return {
      id: n.id,
      title: n.title ?? '',
      preview: notePreview(n.content),
      wordCount: wordCount(n.content),
      isPinned: n.isPinned,
      isTrashed: n.isTrashed,
      folderId: n.folderId,
      createdAt: iso(n.createdAt),
      updatedAt: iso(n.updatedAt),
      lastEditedByUserId: me.id,
      lastEditedByName: me.name,
      ownerUserId: me.id,
      ownerName: me.name,
      editSource: 'ui',
      isShared: false,
      owner: undefined,
      projectName: null,
      readState: 'read',
      origin: undefined,
      priority: undefined,
      tags: n.tags ?? undefined,
      isCompiledTruth: false,
    };
  }

  private localNote(n: LocalNote): Note {
    return {
      id: n.id,
      title: n.title,
      content: n.content,
      wordCount: wordCount(n.content),
      isPinned: n.isPinned,
      isTrashed: n.isTrashed,
      folderId: n.folderId,
      createdAt: iso(n.createdAt),
      updatedAt: iso(n.updatedAt),
      lastEditedByUserId: null,
      lastEditedByName: null,
      editSource: 'ui',
      tags: n.tags ?? undefined,
    };
  }

  private fail(text: string, error: unknown): void {
    if (error instanceof HttpErrorResponse && error.status === 403 && this.toast.handlePermissionError(error)) return;
    console.error(text, error);
  }

  private patchList(id: string, patch: Partial<NoteSummary>): void {
    this.notes.update((list) => list.map((n) => (n.id === id ? { ...n, ...patch } : n)));
  }

  private patchCurrent(id: string, patch: Partial<Note>): void {
    const cur = this.currentNote();
    if (cur?.id === id) this.currentNote.set({ ...cur, ...patch });
  }

  private dropFromList(ids: readonly string[]): void {
    const gone = new Set(ids);
    this.notes.update((list) => list.filter((n) => !gone.has(n.id)));
    if (this.currentNote() && gone.has(this.currentNote()!.id)) this.currentNote.set(null);
  }

  // ---- loading ---------------------------------------------------------------------------------

  async loadNotes(folderId?: string | null): Promise<void> {
    // The first use starts the pull from the service; the local copies show without waiting for it.
    void this.cache.ensureSynced().catch(() => undefined);
    await this.cache.reload();
    const local = this.cache
      .notesSignal()
      .filter((n) => !n.isTrashed && (!folderId || n.folderId === folderId))
      .map((n) => this.localSummary(n));
    this.notes.set(local);
    this.isLoading.set(true);
    this.selectedNoteIds.set([]);
    this.keepCurrentIfIn(local);
    const firstLoad = !this.welcomeDone;
    this.welcomeDone = true;
    if (this.offline()) {
      this.isLoading.set(false);
      return;
    }
    let answer: NoteSummary[];
    try {
      answer = await this.fetchList(folderId);
    } catch (e) {
      this.fail('Failed to load notes', e);
      this.isLoading.set(false);
      return;
    }
    const held = new Set(answer.map((n) => n.id));
    const next = [...local.filter((n) => !held.has(n.id)), ...answer];
    this.notes.set(next);
    this.keepCurrentIfIn(next);
    this.isLoading.set(false);
    this.announce(answer);
    if (firstLoad && !folderId && answer.length === 0) await this.welcome();
  }

  private fetchList(folderId?: string | null): Promise<NoteSummary[]> {
    const params: Record<string, string> = { sort: this.sortBy() };
    if (folderId) params['folderId'] = folderId;
    return firstValueFrom(this.http.get<NoteSummary[]>(`${this.api}/notes`, { params }));
  }

  private keepCurrentIfIn(list: NoteSummary[]): void {
    const cur = this.currentNote();
    if (cur && !list.some((n) => n.id === cur.id)) this.currentNote.set(null);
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
      const [list] = await Promise.all([this.fetchList(), this.workspace.loadProjects()]);
      this.notes.set(list);
      this.lastAnswerIds = new Set(list.map((n) => n.id));
    } catch {
      // The welcome notes are a courtesy.
    }
  }

  private async replaceList(text: string, request: () => Promise<NoteSummary[]>): Promise<void> {
    this.notes.set([]);
    this.currentNote.set(null);
    this.selectedNoteIds.set([]);
    this.isLoading.set(true);
    try {
      this.notes.set(await request());
    } catch (e) {
      this.fail(text, e);
    } finally {
      this.isLoading.set(false);
    }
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
    this.reportedSaves.delete(id);
    this.ui?.historyPanelOpen.set(false);
    this.ui?.infoPanelOpen.set(false);
    this.clearRevisionState();
    this.isLoadingNote.set(true);
    this.loadNoteErrorStatus.set(null);
    const cached = await this.cache.getById(id).catch(() => null);
    const usable = cached && cached.deletedAt === null ? cached : null;
    if (usable) {
      this.currentNote.set(this.localNote(usable));
      this.hasUnsavedChanges.set(false);
      this.isLoadingNote.set(false);
    }
    if (this.offline()) {
      if (!usable) console.warn(`[NoteStore] loadNote(${id}): offline and not in local cache`);
      this.isLoadingNote.set(false);
      return;
    }
    const draft = await this.drafts.getDraft(id).catch(() => null);
    let note: Note;
    try {
      note = await firstValueFrom(this.http.get<Note>(`${this.api}/notes/${encodeURIComponent(id)}`));
    } catch (e) {
      this.loadNoteErrorStatus.set(e instanceof HttpErrorResponse ? e.status : 0);
      this.isLoadingNote.set(false);
      if (e instanceof HttpErrorResponse && e.status === 403 && this.toast.handlePermissionError(e)) return;
      if (usable) return;
      console.error('Failed to load note from server', e);
      if (draft) {
        const at = iso(draft.updatedAt);
        this.currentNote.set({
          id: draft.noteId, title: draft.title, content: draft.content, wordCount: wordCount(draft.content), isPinned: false,
          isTrashed: false, folderId: null, createdAt: at, updatedAt: at, lastEditedByUserId: null, lastEditedByName: null,
        });
      }
      return;
    }
    // Another note was opened meanwhile.
    if (this.currentNote() && this.currentNote()!.id !== id) {
      this.isLoadingNote.set(false);
      return;
    }
    if (draft && !draft.synced && draft.updatedAt > Date.parse(note.updatedAt)) {
      this.currentNote.set({ ...note, title: draft.title, content: draft.content, wordCount: wordCount(draft.content) });
      this.hasUnsavedChanges.set(true);
    } else if (usable && (await this.cache.hasUnsettled(id))) {
      // Local edits not yet pushed are newer than the service copy.
      this.currentNote.set({ ...note, title: usable.title, content: usable.content, wordCount: wordCount(usable.content) });
      this.hasUnsavedChanges.set(false);
    } else {
      this.currentNote.set(note);
      this.hasUnsavedChanges.set(false);
      if (draft?.synced) void this.drafts.deleteDraft(id);
    }
    this.isLoadingNote.set(false);
  }

  // ---- creation --------------------------------------------------------------------------------

  private createFailed(): void {
    this.toast.error('Something went wrong. Please try again.', "Couldn't create note");
  }

  async createNote(folderId?: string | null): Promise<Note | null> {
    try {
      const local = await this.cache.create({ title: '', content: '', folderId: folderId ?? null });
      if (!local) {
        this.createFailed();
        return null;
      }
      const me = this.me();
      const base = this.localSummary(local);
      const summary: NoteSummary = {
        ...base, preview: '', wordCount: 0, lastEditedByUserId: me.id, lastEditedByName: me.name, readState: 'unread',
        origin: 'manual', priority: undefined, isCompiledTruth: false,
      };
      this.notes.update((list) => [summary, ...list.filter((n) => n.id !== summary.id)]);
      const { preview: _p, ownerUserId: _o, ownerName: _on, isShared: _s, owner: _ow, projectName: _pn, ...fields } = summary;
      const note: Note = { ...fields, content: '' };
      this.currentNote.set(note);
      this.hasUnsavedChanges.set(false);
      this.pendingFocusNoteId.set(note.id);
      if (['shared', 'skimmed', 'read'].includes(this.noteFilter())) this.noteFilter.set('all');
      trackEvent('note_created', { source: 'ui', count: 1 });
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
      const summary: NoteSummary = { ...this.localSummary(local), isPinned: false, readState: 'read', origin: 'manual', tags: undefined };
      this.notes.update((list) => [summary, ...list]);
      this.pendingFocusNoteId.set(local.id);
      trackEvent('note_created', { source: 'ui', count: 1 });
      return local.id;
    } catch (e) {
      console.error('Failed to create journal entry', e);
      this.createFailed();
      return null;
    }
  }

  consumePendingFocus(id: string): void {
    if (this.pendingFocusNoteId() === id) this.pendingFocusNoteId.set(null);
  }

  // ---- auto-save -------------------------------------------------------------------------------

  updateNote(id: string, fields: NoteFields): void {
    const cur = this.currentNote();
    if (cur?.id === id) {
      const next = { ...cur, ...fields };
      if (fields.content !== undefined) next.wordCount = wordCount(fields.content);
      this.currentNote.set(next);
      this.hasUnsavedChanges.set(true);
      void this.drafts.saveDraft(id, next.title, next.content).catch(() => undefined);
    }
    const listPatch: Partial<NoteSummary> = {};
    if (fields.title !== undefined) listPatch.title = fields.title;
    if (fields.content !== undefined) {
      listPatch.preview = notePreview(fields.content);
      listPatch.wordCount = wordCount(fields.content);
    }
    this.patchList(id, listPatch);
    if (this.pending && this.pending.id !== id) {
      const handed = this.pending;
      void this.cache.update(handed.id, { ...handed.fields });
      this.pending = null;
    }
    this.pending = { id, fields: { ...(this.pending?.fields ?? {}), ...fields } };
    if (this.pendingTimer) clearTimeout(this.pendingTimer);
    this.pendingTimer = setTimeout(() => void this.runPendingSave(), AUTO_SAVE_MS);
    this.hasUnsavedChanges.set(true);
  }

  flushPendingSave(): void {
    void this.runPendingSave();
  }

  private async runPendingSave(): Promise<void> {
    if (this.pendingTimer) clearTimeout(this.pendingTimer);
    this.pendingTimer = null;
    const job = this.pending;
    this.pending = null;
    if (!job || Object.keys(job.fields).length === 0) return;
    if (!this.reportedSaves.has(job.id)) {
      this.reportedSaves.add(job.id);
      trackEvent('note_updated', {});
    }
    this.isAutoSaving.set(true);
    try {
      await this.cache.update(job.id, job.fields);
      await this.drafts.markSynced(job.id).catch(() => undefined);
      if (!this.pending) this.hasUnsavedChanges.set(false);
    } catch (e) {
      console.error('Failed to auto-save note', e);
      void this.drafts.queueMutation({ type: 'update', endpoint: `${this.api}/notes/${job.id}`, method: 'PUT', body: job.fields });
    } finally {
      this.isAutoSaving.set(false);
    }
  }

  /** Saves the open note now. A pending save of another note goes to the notes cache instead of being lost. */
  async flushAutoSave(id: string): Promise<void> {
    if (this.pendingTimer) clearTimeout(this.pendingTimer);
    this.pendingTimer = null;
    const pending = this.pending;
    this.pending = null;
    if (pending && pending.id !== id) void this.cache.update(pending.id, { ...pending.fields });
    const cur = this.currentNote();
    if (cur?.id !== id || !this.hasUnsavedChanges()) return;
    try {
      await firstValueFrom(this.http.put(`${this.api}/notes/${encodeURIComponent(id)}`, { title: cur.title, content: cur.content }));
      await this.cache.applyLocal(id, { title: cur.title, content: cur.content });
      this.isAutoSaving.set(false);
      this.hasUnsavedChanges.set(false);
      await this.drafts.markSynced(id).catch(() => undefined);
    } catch (e) {
      this.fail('Failed to flush auto-save', e);
    }
  }

  // ---- trash, delete, duplicate, pins ----------------------------------------------------------

  async deleteNote(id: string): Promise<void> {
    if (await this.setTrashed(id, true, 'Failed to delete note')) trackEvent('note_deleted', { permanently: false, count: 1 });
  }

  async restoreNote(id: string): Promise<void> {
    await this.setTrashed(id, false, 'Failed to restore note');
  }

  private async setTrashed(id: string, isTrashed: boolean, failure: string): Promise<boolean> {
    try {
      await this.cache.update(id, { isTrashed });
      this.dropFromList([id]);
      return true;
    } catch (e) {
      this.fail(failure, e);
      return false;
    }
  }

  async destroyNote(id: string): Promise<void> {
    try {
      await firstValueFrom(this.http.delete(`${this.api}/notes/${encodeURIComponent(id)}/destroy`));
      await this.cache.removeLocal(id);
      this.dropFromList([id]);
      trackEvent('note_deleted', { permanently: true, count: 1 });
    } catch (e) {
      this.fail('Failed to permanently delete note', e);
    }
  }

  async duplicateNote(id: string): Promise<void> {
    try {
      const copy = await firstValueFrom(this.http.post<Note>(`${this.api}/notes/${encodeURIComponent(id)}/duplicate`, {}));
      const summary: NoteSummary = {
        id: copy.id, title: copy.title, preview: notePreview(copy.content ?? ''), wordCount: wordCount(copy.content ?? ''),
        isPinned: copy.isPinned, isTrashed: copy.isTrashed, folderId: copy.folderId, createdAt: copy.createdAt,
        updatedAt: copy.updatedAt, lastEditedByUserId: copy.lastEditedByUserId, lastEditedByName: copy.lastEditedByName,
        editSource: copy.editSource,
      };
      this.notes.update((list) => [summary, ...list]);
      await this.loadNote(copy.id);
    } catch (e) {
      this.fail('Failed to duplicate note', e);
    }
  }

  async togglePin(id: string): Promise<void> {
    try {
      const note = await firstValueFrom(this.http.put<Note>(`${this.api}/notes/${encodeURIComponent(id)}/pin`, {}));
      const isPinned = !!note?.isPinned;
      this.patchList(id, { isPinned });
      this.patchCurrent(id, { isPinned });
      await this.cache.applyLocal(id, { isPinned });
    } catch (e) {
      this.fail('Failed to toggle pin', e);
    }
  }

  // ---- read state, metadata, curation ----------------------------------------------------------

  async updateReadState(id: string, readState: ReadState): Promise<void> {
    this.patchList(id, { readState });
    this.patchCurrent(id, { readState });
    try {
      await firstValueFrom(this.http.put(`${this.api}/notes/${encodeURIComponent(id)}/read-state`, { readState }));
    } catch (e) {
      this.fail('Failed to update read state', e);
    }
  }

  async toggleCompiledTruth(id: string): Promise<void> {
    const cur = this.currentNote();
    const previous = cur?.id === id ? !!cur.isCompiledTruth : false;
    this.patchList(id, { isCompiledTruth: !previous });
    this.patchCurrent(id, { isCompiledTruth: !previous });
    try {
      await firstValueFrom(this.http.put(`${this.api}/notes/${encodeURIComponent(id)}`, { isCompiledTruth: !previous }));
    } catch (e) {
      this.patchList(id, { isCompiledTruth: previous });
      this.patchCurrent(id, { isCompiledTruth: previous });
      this.fail('Failed to toggle compiled truth', e);
    }
  }

  async updateMetadata(id: string, patch: MetadataPatch): Promise<void> {
    const before = this.currentNote();
    this.patchCurrent(id, patch);
    const listPatch: Partial<NoteSummary> = {};
    if ('priority' in patch) listPatch.priority = patch.priority as NotePriority;
    if ('tags' in patch) listPatch.tags = patch.tags;
    if ('isCompiledTruth' in patch) listPatch.isCompiledTruth = patch.isCompiledTruth;
    this.patchList(id, listPatch);
    try {
      await firstValueFrom(this.http.put(`${this.api}/notes/${encodeURIComponent(id)}`, patch));
      if ('tags' in patch) await this.cache.applyLocal(id, { tags: patch.tags ?? null });
    } catch (e) {
      if (before?.id === id && this.currentNote()?.id === id) this.currentNote.set(before);
      this.fail('Failed to update note metadata', e);
    }
  }

  async setCurationStatus(id: string, status: CurationStatus): Promise<void> {
    const item = this.notes().find((n) => n.id === id);
    const cur = this.currentNote();
    const previous = item?.curationStatus ?? (cur?.id === id ? cur.curationStatus : undefined) ?? undefined;
    this.patchList(id, { curationStatus: status });
    this.patchCurrent(id, { curationStatus: status });
    try {
      await firstValueFrom(this.http.put(`${this.api}/notes/${encodeURIComponent(id)}`, { curationStatus: status }));
    } catch (e) {
      this.patchList(id, { curationStatus: previous });
      this.patchCurrent(id, { curationStatus: previous });
      this.fail('Failed to set curation status', e);
    }
  }

  // ---- batches ---------------------------------------------------------------------------------

  async markAllRead(ids: readonly string[]): Promise<void> {
    if (!ids.length) return;
    const set = new Set(ids);
    this.notes.update((list) => list.map((n) => (set.has(n.id) ? { ...n, readState: 'read' } : n)));
    const cur = this.currentNote();
    if (cur && set.has(cur.id)) this.currentNote.set({ ...cur, readState: 'read' });
    try {
      await firstValueFrom(this.http.put(`${this.api}/notes/batch-read`, { noteIds: ids, readState: 'read' }));
    } catch (e) {
      this.fail('Failed to mark all as read', e);
    }
  }

  async batchMoveNotes(ids: readonly string[], folderId: string | null, projectId: string | null): Promise<void> {
    try {
      await firstValueFrom(this.http.put(`${this.api}/notes/batch-move`, { noteIds: ids, folderId, projectId }));
    } catch (e) {
      this.fail('Failed to batch move notes', e);
      return;
    }
    for (const id of ids) await this.cache.applyLocal(id, { folderId });
    const view = this.workspace.activeView();
    const leaves =
      (view === 'folder' && folderId !== this.workspace.selectedFolderId()) ||
      ((view === 'project' || view === 'project-trash') && projectId !== this.workspace.selectedProjectId());
    if (leaves) {
      this.dropFromList(ids);
    } else {
      const projectName = projectId ? this.workspace.projectName(projectId) : null;
      const set = new Set(ids);
      this.notes.update((list) => list.map((n) => (set.has(n.id) ? { ...n, folderId, projectId, projectName } : n)));
    }
    this.selectedNoteIds.set([]);
    const text =
      ids.length === 1
        ? this.i18n.t('app.moveDialog.toastMovedOne')
        : this.i18n.t('app.moveDialog.toastMovedMany', { count: ids.length });
    this.toast.success(text);
  }

  async batchDeleteNotes(ids: readonly string[]): Promise<void> {
    try {
      await firstValueFrom(this.http.post(`${this.api}/notes/batch-delete`, { noteIds: ids }));
    } catch (e) {
      this.fail('Failed to batch delete notes', e);
      return;
    }
    for (const id of ids) await this.cache.applyLocal(id, { isTrashed: true });
    this.dropFromList(ids);
    this.selectedNoteIds.set([]);
    trackEvent('note_deleted', { permanently: false, count: ids.length });
  }

  async batchTogglePin(ids: readonly string[], isPinned: boolean): Promise<void> {
    try {
      await firstValueFrom(this.http.put(`${this.api}/notes/batch-pin`, { noteIds: ids, isPinned }));
    } catch (e) {
      this.fail('Failed to batch toggle pin', e);
      return;
    }
    for (const id of ids) await this.cache.applyLocal(id, { isPinned });
    const set = new Set(ids);
    this.notes.update((list) => list.map((n) => (set.has(n.id) ? { ...n, isPinned } : n)));
    this.selectedNoteIds.set([]);
  }

  // ---- selection, filters, search --------------------------------------------------------------

  toggleNoteSelection(id: string): void {
    const sel = this.selectedNoteIds();
    if (sel.includes(id)) {
      this.selectedNoteIds.set(sel.filter((s) => s !== id));
      return;
    }
    const cur = this.currentNoteId();
    const next = sel.length === 0 && cur ? [cur, id] : [...sel, id];
    this.selectedNoteIds.set([...new Set(next)]);
  }

  rangeSelectTo(id: string): void {
    const sel = this.selectedNoteIds();
    const anchor = sel.at(-1) ?? this.currentNoteId();
    const list = this.filteredNotes().map((n) => n.id);
    const a = anchor ? list.indexOf(anchor) : -1;
    const b = list.indexOf(id);
    if (a < 0 || b < 0) {
      this.selectedNoteIds.set([id]);
      return;
    }
    const span = list.slice(Math.min(a, b), Math.max(a, b) + 1);
    this.selectedNoteIds.set([...new Set([...sel, ...span])]);
  }

  selectAllNotes(): void {
    this.selectedNoteIds.set(this.filteredNotes().map((n) => n.id));
  }

  clearSelection(): void {
    this.selectedNoteIds.set([]);
  }

  setNoteFilter(filter: NoteFilter): void {
    this.noteFilter.set(filter);
  }

  toggleShowArchived(): void {
    this.showArchived.update((v) => !v);
  }

  setSearchQuery(text: string): void {
    this.searchQuery.set(text);
    this.isLoadingMoreSearch.set(false);
    if (this.searchReportTimer) clearTimeout(this.searchReportTimer);
    this.searchReportTimer = null;
    const q = text.trim();
    if (!q) {
      this.resetSearch();
      return;
    }
    this.searchReportTimer = setTimeout(() => {
      if (this.searchQuery().trim() !== q) return;
      const active = this.isSearchActive();
      trackEvent('search_performed', {
        result_count: active ? this.searchTotal() : this.filteredNotes().length,
        scope: active ? 'deep' : 'local',
        source: this.searchSource() ?? 'none',
      });
    }, SEARCH_REPORT_MS);
  }

  clearSearch(): void {
    this.searchQuery.set('');
    this.resetSearch();
  }

  private resetSearch(): void {
    this.searchStatus.set('idle');
    this.searchResults.set([]);
    this.searchTotal.set(0);
    this.searchTotalKnown.set(false);
    this.searchSource.set(null);
    this.searchPartial.set(false);
  }

  // ---- import and revisions --------------------------------------------------------------------

  async importFiles(files: { filename: string; content: string }[], folderId?: string | null): Promise<number> {
    try {
      const res = await firstValueFrom(this.http.post<{ count: number }>(`${this.api}/notes/import`, { files, folderId: folderId ?? null }));
      const count = Number(res?.count ?? 0);
      await this.loadNotes(folderId ?? undefined);
      trackEvent('note_created', { source: 'import', count });
      return count;
    } catch (e) {
      console.error('Import failed', e);
      throw e;
    }
  }

  async loadRevisions(noteId: string): Promise<void> {
    if (this.revisionsNoteId() === noteId && this.revisions().length) return;
    this.revisionsNoteId.set(noteId);
    this.isLoadingRevisions.set(true);
    try {
      const list = await firstValueFrom(this.http.get<Revision[]>(`${this.api}/notes/${encodeURIComponent(noteId)}/revisions`));
      if (this.revisionsNoteId() === noteId) this.revisions.set(list ?? []);
    } catch (e) {
      this.fail('Failed to load revisions', e);
    } finally {
      this.isLoadingRevisions.set(false);
    }
  }

  async loadRevisionContent(noteId: string, revisionId: string): Promise<void> {
    let rev = this.revisionMemory.get(revisionId);
    if (!rev) {
      try {
        rev = await firstValueFrom(
          this.http.get<Revision>(`${this.api}/notes/${encodeURIComponent(noteId)}/revisions/${encodeURIComponent(revisionId)}`),
        );
        this.revisionMemory.set(revisionId, rev);
      } catch (e) {
        this.fail('Failed to load revision content', e);
        return;
      }
    }
    this.previewingRevision.set(rev);
    this.selectedRevisionId.set(revisionId);
  }

  clearPreview(): void {
    this.selectedRevisionId.set(null);
    this.previewingRevision.set(null);
  }

  clearRevisionState(): void {
    this.revisionMemory.clear();
    this.revisions.set([]);
    this.selectedRevisionId.set(null);
    this.isLoadingRevisions.set(false);
    this.previewingRevision.set(null);
    this.revisionsNoteId.set(null);
  }

  async restoreRevision(noteId: string, content: string, title: string): Promise<boolean> {
    await this.flushAutoSave(noteId);
    try {
      await firstValueFrom(this.http.put(`${this.api}/notes/${encodeURIComponent(noteId)}`, { title, content }));
    } catch (e) {
      this.fail('Failed to restore revision', e);
      return false;
    }
    await this.cache.applyLocal(noteId, { title, content });
    this.patchCurrent(noteId, { title, content, wordCount: wordCount(content) });
    if (this.currentNote()?.id === noteId) this.hasUnsavedChanges.set(false);
    this.patchList(noteId, { title, preview: notePreview(content), wordCount: wordCount(content) });
    this.clearRevisionState();
    return true;
  }
}
