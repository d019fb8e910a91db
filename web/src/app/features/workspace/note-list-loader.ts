import { computed, inject, Injectable } from '@angular/core';

import { AuthService } from '../../auth/auth.service';
import { NoteStore } from '../../stores/note-store';
import { ProjectStore } from '../../stores/project.store';
import { filterAfterNavigation, navKey } from './list-rules';

/** The navigation the list last loaded for; shared by every list for the life of the page. */
let lastNavKey: string | null = null;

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

  /** Loads the view when the navigation changed; otherwise answers the load already made for it. */
  sync(): Promise<void> {
    const key = this.key();
    if (key === lastNavKey) return this.inflight;
    lastNavKey = key;
    this.notes.setNoteFilter(filterAfterNavigation(this.notes.noteFilter()));
    this.inflight = this.loadView().catch((e) => console.error('[NoteListPanel] load failed', e));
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
