import { HttpErrorResponse } from '@angular/common/http';
import { computed, inject, Injectable, InjectionToken, signal } from '@angular/core';

import { AuthService } from '../auth/auth.service';
import type { LocalNote } from '../data/sync/notes-cache';
import { NetworkService } from '../native/network.service';
import { ToastService } from '../shell/toast.service';
import { isJournal, visibleNotes, type NoteFilter } from './note-filter';
import { displayName, notePreview, wordCount, type Note, type NoteSummary } from './records';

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

/**
 * The note store's own state, written only by the note store and its parts (list loading, selection, auto-save,
 * revisions, search); every other reader gets it read-only through the note store.
 */
@Injectable({ providedIn: 'root' })
export class NoteState {
  private readonly auth = inject(AuthService);
  private readonly network = inject(NetworkService);
  private readonly toast = inject(ToastService);
  readonly workspace = inject(NOTE_WORKSPACE);

  readonly notes = signal<NoteSummary[]>([]);
  readonly currentNote = signal<Note | null>(null);
  readonly hasUnsavedChanges = signal(false);
  readonly noteFilter = signal<NoteFilter>('all');
  readonly showArchived = signal(false);
  readonly searchQuery = signal('');
  readonly selectedNoteIds = signal<string[]>([]);
  readonly pendingFocusNoteId = signal<string | null>(null);

  readonly currentNoteId = computed(() => this.currentNote()?.id ?? null);
  readonly filteredNotes = computed(() =>
    visibleNotes(this.notes(), {
      filter: this.noteFilter(),
      query: this.searchQuery(),
      showArchived: this.showArchived(),
      userId: this.auth.user()?.id ?? null,
      journalProjectId: this.workspace.journalProjectId(),
      journalFolderIds: this.workspace.journalFolderIds(),
    }),
  );

  isJournal(n: Pick<NoteSummary, 'projectId' | 'folderId'>): boolean {
    return isJournal(n, { journalProjectId: this.workspace.journalProjectId(), journalFolderIds: this.workspace.journalFolderIds() });
  }

  /** Offline as the network service tells it. */
  offline(): boolean {
    return !this.network.isOnline();
  }

  me(): { id: string | null; name: string | null } {
    const u = this.auth.user();
    return u ? { id: u.id, name: displayName(u) } : { id: null, name: null };
  }

  /** A cached note as a list item; `me` is the signed-in user, when a whole list is mapped at once. */
  localSummary(n: LocalNote, me = this.me()): NoteSummary {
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

  localNote(n: LocalNote): Note {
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

  /** A 403 becomes the permission toast; anything else goes to the console with the operation's text. */
  fail(text: string, error: unknown): void {
    if (error instanceof HttpErrorResponse && error.status === 403 && this.toast.handlePermissionError(error)) return;
    console.error(text, error);
  }

  patchList(id: string, patch: Partial<NoteSummary>): void {
    this.notes.update((list) => list.map((n) => (n.id === id ? { ...n, ...patch } : n)));
  }

  patchListMany(ids: readonly string[], patch: Partial<NoteSummary>): void {
    const set = new Set(ids);
    this.notes.update((list) => list.map((n) => (set.has(n.id) ? { ...n, ...patch } : n)));
  }

  patchCurrent(id: string, patch: Partial<Note>): void {
    const cur = this.currentNote();
    if (cur?.id === id) this.currentNote.set({ ...cur, ...patch });
  }

  dropFromList(ids: readonly string[]): void {
    const gone = new Set(ids);
    this.notes.update((list) => list.filter((n) => !gone.has(n.id)));
    const cur = this.currentNote();
    if (cur && gone.has(cur.id)) this.currentNote.set(null);
  }

  /** The open note stays only while the list holds it. */
  keepCurrentIfIn(list: readonly NoteSummary[]): void {
    const cur = this.currentNote();
    if (cur && !list.some((n) => n.id === cur.id)) this.currentNote.set(null);
  }
}
