import { HttpClient } from '@angular/common/http';
import { computed, inject, Injectable } from '@angular/core';
import { firstValueFrom } from 'rxjs';

import { SERVICE_CONFIG } from '../config/service-config';
import { CachedNotesService } from '../data/sync/notes-cache';
import { I18n } from '../i18n/i18n';
import { ToastService } from '../shell/toast.service';
import { trackEvent } from '../telemetry/telemetry';
import { NoteAutoSave } from './note-auto-save';
import { isInbox, isRead, type NoteFilter } from './note-filter';
import { NoteList } from './note-list';
import { NoteRevisions } from './note-revisions';
import { NoteSearch } from './note-search';
import { NoteSelection } from './note-selection';
import { NoteState } from './note-state';
import { notePreview, wordCount, type CurationStatus, type Note, type NotePriority, type NoteSummary, type ReadState } from './records';

export { AUTO_SAVE_MS, type NoteFields } from './note-auto-save';
export { type NoteFilter } from './note-filter';
export { JOURNAL_TITLE_MAX } from './note-list';
export { SEARCH_REPORT_MS, type NoteSearchHit, type NoteSearchState, type SearchStatus } from './note-search';
export { NOTE_WORKSPACE, type NoteWorkspace } from './note-state';

export type MetadataPatch = Partial<Pick<Note, 'priority' | 'tags' | 'isCompiledTruth' | 'actionRequired' | 'actionDue'>>;

/**
 * The page's notes: the list, the open note with its pending save, filters, selection, search results and revisions.
 * Its state is read-only to everyone else; it changes only through the operations below.
 */
@Injectable({ providedIn: 'root' })
export class NoteStore {
  private readonly http = inject(HttpClient);
  private readonly api = inject(SERVICE_CONFIG).apiBaseUrl;
  private readonly cache = inject(CachedNotesService);
  private readonly toast = inject(ToastService);
  private readonly i18n = inject(I18n);
  private readonly state = inject(NoteState);
  private readonly list = inject(NoteList);
  private readonly autoSave = inject(NoteAutoSave);
  private readonly selection = inject(NoteSelection);
  private readonly search = inject(NoteSearch);
  private readonly history = inject(NoteRevisions);

  readonly notes = this.state.notes.asReadonly();
  readonly currentNote = this.state.currentNote.asReadonly();
  readonly isAutoSaving = this.autoSave.isAutoSaving;
  readonly hasUnsavedChanges = this.state.hasUnsavedChanges.asReadonly();
  readonly searchQuery = this.search.searchQuery;
  readonly searchStatus = this.search.searchStatus;
  readonly searchResults = this.search.searchResults;
  readonly searchTotal = this.search.searchTotal;
  readonly searchTotalKnown = this.search.searchTotalKnown;
  readonly searchSource = this.search.searchSource;
  readonly searchPartial = this.search.searchPartial;
  readonly isLoadingMoreSearch = this.search.isLoadingMoreSearch;
  readonly sortBy = this.list.sortBy;
  readonly noteFilter = this.state.noteFilter.asReadonly();
  readonly showArchived = this.state.showArchived.asReadonly();
  readonly isLoading = this.list.isLoading;
  readonly isLoadingNote = this.list.isLoadingNote;
  readonly loadNoteErrorStatus = this.list.loadNoteErrorStatus;
  readonly selectedNoteIds = this.selection.selectedNoteIds;
  readonly revisions = this.history.revisions;
  readonly selectedRevisionId = this.history.selectedRevisionId;
  readonly isLoadingRevisions = this.history.isLoadingRevisions;
  readonly revisionsLoadFailed = this.history.revisionsLoadFailed;
  readonly previewingRevision = this.history.previewingRevision;
  readonly revisionsNoteId = this.history.revisionsNoteId;
  readonly pendingFocusNoteId = this.state.pendingFocusNoteId.asReadonly();

  readonly currentNoteId = this.state.currentNoteId;
  readonly isMultiSelectActive = this.selection.isMultiSelectActive;
  readonly isSearchActive = this.search.isSearchActive;
  readonly searchHasMore = this.search.searchHasMore;
  readonly searchTokens = this.search.searchTokens;
  readonly filteredNotes = this.state.filteredNotes;
  readonly unreadCount = computed(() => this.state.notes().filter((n) => !isRead(n)).length);
  readonly inboxCount = computed(() => this.state.notes().filter((n) => isInbox(n)).length);
  readonly archivedCount = computed(
    () => this.state.notes().filter((n) => !n.isTrashed && n.curationStatus === 'archived' && !this.state.isJournal(n)).length,
  );
  readonly journalEntries = computed(() =>
    this.state
      .notes()
      .filter((n) => !n.isTrashed && this.state.isJournal(n))
      .sort((a, b) => Date.parse(b.createdAt) - Date.parse(a.createdAt)),
  );

  isJournal(n: Pick<NoteSummary, 'projectId' | 'folderId'>): boolean {
    return this.state.isJournal(n);
  }

  // ---- lists, the open note, creation ----------------------------------------------------------

  loadNotes(folderId?: string | null): Promise<void> {
    return this.list.loadNotes(folderId);
  }

  loadNotesByProject(projectId: string): Promise<void> {
    return this.list.loadNotesByProject(projectId);
  }

  loadTrash(projectId?: string | null): Promise<void> {
    return this.list.loadTrash(projectId);
  }

  loadSharedWithMe(): Promise<void> {
    return this.list.loadSharedWithMe();
  }

  loadNote(id: string): Promise<void> {
    return this.list.loadNote(id);
  }

  createNote(folderId?: string | null): Promise<Note | null> {
    return this.list.createNote(folderId);
  }

  createJournalEntry(text: string, folderId: string | null): Promise<string | null> {
    return this.list.createJournalEntry(text, folderId);
  }

  consumePendingFocus(id: string): void {
    this.list.consumePendingFocus(id);
  }

  // ---- auto-save -------------------------------------------------------------------------------

  updateNote(id: string, fields: { title?: string; content?: string }): void {
    this.autoSave.updateNote(id, fields);
  }

  flushPendingSave(): void {
    this.autoSave.flushPendingSave();
  }

  flushAutoSave(id: string): Promise<void> {
    return this.autoSave.flushAutoSave(id);
  }

  // ---- trash, delete, duplicate, pins ----------------------------------------------------------

  async deleteNote(id: string): Promise<void> {
    if (await this.setTrashed(id, true, 'Failed to delete note')) trackEvent('note_deleted', { permanently: false });
  }

  async restoreNote(id: string): Promise<void> {
    await this.setTrashed(id, false, 'Failed to restore note');
  }

  private async setTrashed(id: string, isTrashed: boolean, failure: string): Promise<boolean> {
    try {
      await this.cache.update(id, { isTrashed });
      this.state.dropFromList([id]);
      return true;
    } catch (e) {
      this.state.fail(failure, e);
      return false;
    }
  }

  async destroyNote(id: string): Promise<void> {
    try {
      await firstValueFrom(this.http.delete(`${this.api}/notes/${encodeURIComponent(id)}/destroy`));
      await this.cache.removeLocal(id);
      this.state.dropFromList([id]);
      trackEvent('note_deleted', { permanently: true });
    } catch (e) {
      this.state.fail('Failed to permanently delete note', e);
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
      this.list.prepend(summary);
      await this.loadNote(copy.id);
    } catch (e) {
      this.state.fail('Failed to duplicate note', e);
    }
  }

  async togglePin(id: string): Promise<void> {
    try {
      const note = await firstValueFrom(this.http.put<Note>(`${this.api}/notes/${encodeURIComponent(id)}/pin`, {}));
      const isPinned = !!note?.isPinned;
      this.state.patchList(id, { isPinned });
      this.state.patchCurrent(id, { isPinned });
      await this.cache.applyLocal(id, { isPinned });
    } catch (e) {
      this.state.fail('Failed to toggle pin', e);
    }
  }

  // ---- read state, metadata, curation ----------------------------------------------------------

  async updateReadState(id: string, readState: ReadState): Promise<void> {
    this.state.patchList(id, { readState });
    this.state.patchCurrent(id, { readState });
    try {
      await firstValueFrom(this.http.put(`${this.api}/notes/${encodeURIComponent(id)}/read-state`, { readState }));
    } catch (e) {
      this.state.fail('Failed to update read state', e);
    }
  }

  async toggleCompiledTruth(id: string): Promise<void> {
    const cur = this.state.currentNote();
    const previous = cur?.id === id ? !!cur.isCompiledTruth : false;
    this.state.patchList(id, { isCompiledTruth: !previous });
    this.state.patchCurrent(id, { isCompiledTruth: !previous });
    try {
      await firstValueFrom(this.http.put(`${this.api}/notes/${encodeURIComponent(id)}`, { isCompiledTruth: !previous }));
    } catch (e) {
      this.state.patchList(id, { isCompiledTruth: previous });
      this.state.patchCurrent(id, { isCompiledTruth: previous });
      this.state.fail('Failed to toggle compiled truth', e);
    }
  }

  async updateMetadata(id: string, patch: MetadataPatch): Promise<void> {
    const before = this.state.currentNote();
    this.state.patchCurrent(id, patch);
    const listPatch: Partial<NoteSummary> = {};
    if ('priority' in patch) listPatch.priority = patch.priority as NotePriority;
    if ('tags' in patch) listPatch.tags = patch.tags;
    if ('isCompiledTruth' in patch) listPatch.isCompiledTruth = patch.isCompiledTruth;
    this.state.patchList(id, listPatch);
    try {
      await firstValueFrom(this.http.put(`${this.api}/notes/${encodeURIComponent(id)}`, patch));
      if ('tags' in patch) await this.cache.applyLocal(id, { tags: patch.tags ?? null });
    } catch (e) {
      if (before?.id === id && this.state.currentNote()?.id === id) this.state.currentNote.set(before);
      this.state.fail('Failed to update note metadata', e);
    }
  }

  async setCurationStatus(id: string, status: CurationStatus): Promise<void> {
    const item = this.state.notes().find((n) => n.id === id);
    const cur = this.state.currentNote();
    const previous = item?.curationStatus ?? (cur?.id === id ? cur.curationStatus : undefined) ?? undefined;
    this.state.patchList(id, { curationStatus: status });
    this.state.patchCurrent(id, { curationStatus: status });
    try {
      await firstValueFrom(this.http.put(`${this.api}/notes/${encodeURIComponent(id)}`, { curationStatus: status }));
    } catch (e) {
      this.state.patchList(id, { curationStatus: previous });
      this.state.patchCurrent(id, { curationStatus: previous });
      this.state.fail('Failed to set curation status', e);
    }
  }

  // ---- batches ---------------------------------------------------------------------------------

  async markAllRead(ids: readonly string[]): Promise<void> {
    if (!ids.length) return;
    const set = new Set(ids);
    this.state.notes.update((list) => list.map((n) => (set.has(n.id) ? { ...n, readState: 'read' } : n)));
    const cur = this.state.currentNote();
    if (cur && set.has(cur.id)) this.state.currentNote.set({ ...cur, readState: 'read' });
    try {
      await firstValueFrom(this.http.put(`${this.api}/notes/batch-read`, { noteIds: ids, readState: 'read' }));
    } catch (e) {
      this.state.fail('Failed to mark all as read', e);
    }
  }

  async batchMoveNotes(ids: readonly string[], folderId: string | null, projectId: string | null): Promise<void> {
    try {
      await firstValueFrom(this.http.put(`${this.api}/notes/batch-move`, { noteIds: ids, folderId, projectId }));
    } catch (e) {
      this.state.fail('Failed to batch move notes', e);
      return;
    }
    for (const id of ids) await this.cache.applyLocal(id, { folderId });
    const view = this.state.workspace.activeView();
    const leaves =
      (view === 'folder' && folderId !== this.state.workspace.selectedFolderId()) ||
      ((view === 'project' || view === 'project-trash') && projectId !== this.state.workspace.selectedProjectId());
    if (leaves) {
      this.state.dropFromList(ids);
    } else {
      const projectName = projectId ? this.state.workspace.projectName(projectId) : null;
      const set = new Set(ids);
      this.state.notes.update((list) => list.map((n) => (set.has(n.id) ? { ...n, folderId, projectId, projectName } : n)));
    }
    this.state.selectedNoteIds.set([]);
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
      this.state.fail('Failed to batch delete notes', e);
      return;
    }
    for (const id of ids) await this.cache.applyLocal(id, { isTrashed: true });
    this.state.dropFromList(ids);
    this.state.selectedNoteIds.set([]);
    trackEvent('note_deleted', { permanently: false, count: ids.length });
  }

  async batchTogglePin(ids: readonly string[], isPinned: boolean): Promise<void> {
    try {
      await firstValueFrom(this.http.put(`${this.api}/notes/batch-pin`, { noteIds: ids, isPinned }));
    } catch (e) {
      this.state.fail('Failed to batch toggle pin', e);
      return;
    }
    for (const id of ids) await this.cache.applyLocal(id, { isPinned });
    const set = new Set(ids);
    this.state.notes.update((list) => list.map((n) => (set.has(n.id) ? { ...n, isPinned } : n)));
    this.state.selectedNoteIds.set([]);
  }

  // ---- selection, filters, search --------------------------------------------------------------

  toggleNoteSelection(id: string): void {
    this.selection.toggleNoteSelection(id);
  }

  rangeSelectTo(id: string): void {
    this.selection.rangeSelectTo(id);
  }

  selectAllNotes(): void {
    this.selection.selectAllNotes();
  }

  clearSelection(): void {
    this.selection.clearSelection();
  }

  setNoteFilter(filter: NoteFilter): void {
    this.state.noteFilter.set(filter);
  }

  toggleShowArchived(): void {
    this.state.showArchived.update((v) => !v);
  }

  setSearchQuery(text: string): void {
    this.search.setSearchQuery(text);
  }

  clearSearch(): void {
    this.search.clearSearch();
  }

  /** A state of the debounced search; dropped unless it was made for the current query. */
  applySearchState(state: Parameters<NoteSearch['applySearchState']>[0]): boolean {
    return this.search.applySearchState(state);
  }

  beginLoadMoreSearch(): boolean {
    return this.search.beginLoadMore();
  }

  appendSearchPage(...args: Parameters<NoteSearch['appendSearchPage']>): void {
    this.search.appendSearchPage(...args);
  }

  loadMoreSearchResults(): Promise<void> {
    return this.search.loadMoreSearchResults();
  }

  endLoadMoreSearch(): void {
    this.search.endLoadMore();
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

  loadRevisions(noteId: string): Promise<void> {
    return this.history.loadRevisions(noteId);
  }

  loadRevisionContent(noteId: string, revisionId: string): Promise<void> {
    return this.history.loadRevisionContent(noteId, revisionId);
  }

  clearPreview(): void {
    this.history.clearPreview();
  }

  clearRevisionState(): void {
    this.history.clearRevisionState();
  }

  restoreRevision(noteId: string, content: string, title: string): Promise<boolean> {
    return this.history.restoreRevision(noteId, content, title);
  }
}
