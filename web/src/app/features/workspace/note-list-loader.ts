import { computed, inject, Injectable } from '@angular/core';

import { AuthService } from '../../auth/auth.service';
import { NoteStore, type NoteFilter } from '../../stores/note-store';
import { ProjectStore } from '../../stores/project.store';
import { filterAfterNavigation, navKey } from './list-rules';

/** The navigation the list last loaded for; shared by every list for the life of the page. */
let lastNavKey: string | null = null;
/**
 * The filter as the list last left or chose it. A different filter at the next navigation was asked for from
 * outside the list (the analytics page's read-state cards) and is kept rather than reset.
 */
let listFilter: NoteFilter = 'all';

/** Loads the note list of the sidebar's current view, once per navigation. */
@Injectable({ providedIn: 'root' })
export class NoteListLoader {
  private readonly auth = inject(AuthService);
  private readonly notes = inject(NoteStore);
  private readonly projects = inject(ProjectStore);
  private inflight: Promise<void> = Promise.resolve();

  readonly key = computed(() =>
    navKey(
      this.auth.user()?.id ?? null,
      this.projects.activeView(),
      this.projects.selectedFolderId(),
      this.projects.selectedProjectId(),
      this.auth.offlineMode(),
    ),
  );

  /** The next `sync` loads again, even for the same view. */
  static resetNavKey(): void {
    lastNavKey = null;
  }

  /** The list's own tabs record their choice, so that the next navigation resets it as usual. */
  chooseFilter(filter: NoteFilter): void {
    listFilter = filter;
    this.notes.setNoteFilter(filter);
  }

  /** Loads the view when the navigation changed; otherwise answers the load already made for it. */
  sync(): Promise<void> {
    const key = this.key();
    if (key === lastNavKey) return this.inflight;
    lastNavKey = key;
    const filter = this.notes.noteFilter();
    if (filter === listFilter) this.notes.setNoteFilter(filterAfterNavigation(filter));
    this.inflight = this.loadView()
      .catch((e) => console.error('[NoteListPanel] load failed', e))
      .finally(() => (listFilter = this.notes.noteFilter()));
    return this.inflight;
  }

  /** Loads the current view's notes, as a navigation does (pull to refresh, reconnection). */
  loadView(): Promise<void> {
    const view = this.projects.activeView();
    const folderId = this.projects.selectedFolderId();
    const projectId = this.projects.selectedProjectId();
    switch (view) {
      case 'folder':
        return folderId ? this.notes.loadNotes(folderId) : this.notes.loadNotes();
      case 'project':
        return projectId ? this.notes.loadNotesByProject(projectId) : this.notes.loadNotes();
      case 'project-trash':
        return projectId ? this.notes.loadTrash(projectId) : this.notes.loadTrash();
      case 'inbox':
        this.notes.setNoteFilter('inbox');
        return this.notes.loadNotes();
      case 'trash':
        return this.notes.loadTrash();
      case 'shared':
        return this.notes.loadSharedWithMe();
      default:
        return this.notes.loadNotes();
    }
  }
}
