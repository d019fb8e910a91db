import { inject, type Provider } from '@angular/core';

import { FOLDER_SELECTION } from '../shell/ports';
import { NOTE_WORKSPACE, type NoteWorkspace } from './note-store';
import { ProjectStore } from './project.store';

/** The project store in the places the frame and the note store read the workspace from. */
export function provideStores(): Provider[] {
  return [
    { provide: FOLDER_SELECTION, useExisting: ProjectStore },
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
