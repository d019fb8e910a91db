import { ChangeDetectionStrategy, Component, inject } from '@angular/core';

import { NoteListPanel } from '../../features/workspace/note-list-panel.component';
import { NotesShell } from '../../features/workspace/notes-shell.component';
import { ProjectStore } from '../../stores/project.store';

/** The notes workspace opened on the inbox. */
@Component({
  selector: 'app-inbox-page',
  imports: [NotesShell],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { class: 'block h-dvh' },
  template: `<app-notes-shell />`,
})
export class InboxPage {
  constructor() {
    inject(ProjectStore).selectView('inbox');
    NoteListPanel.resetNavKey();
  }
}
