import { inject, type Provider } from '@angular/core';

import { FOLDER_SELECTION, NOTE_ACTIONS, type NoteActions } from '../shell/ports';
import { NOTE_WORKSPACE, NoteStore, type NoteWorkspace } from './note-store';
import { ProjectStore } from './project.store';

/**
 * The stores in the places the frame reads them from: the project store as the folder selection and the
 * note store's workspace, the note store as the frame's note actions (menu, shortcut and file import).
 */
export function provideStores(): Provider[] {
  return [
    { provide: FOLDER_SELECTION, useExisting: ProjectStore },
    {
      provide: NOTE_ACTIONS,
      useFactory: (): NoteActions => {
        const notes = inject(NoteStore);
        return {
          importNotes: (files) => notes.importFiles([...files]),
          createNote: (folderId) => notes.createNote(folderId),
        };
      },
    },
    {
      provide: NOTE_WORKSPACE,
      useFactory: (): NoteWorkspace => {
        const projects = inject(ProjectStore);
        return {
          journalProjectId: () => projects.journalProjectId(),
          journalFolderIds: () => [...projects.journalFolderIds()],
          activeView: () => projects.activeView(),
          selectedFolderId: () => projects.selectedFolderId(),
          selectedProjectId: () => projects.selectedProjectId(),
          projectName: (projectId) => projects.projects().find((p) => p.id === projectId)?.name ?? null,
          loadProjects: async () => void (await projects.loadProjects()),
        };
      },
    },
  ];
}
