import { ChangeDetectionStrategy, Component, inject, type OnInit } from '@angular/core';
import { ActivatedRoute } from '@angular/router';

import { NoteListPanel } from '../../features/workspace/note-list-panel.component';
import { NoteListLoader } from '../../features/workspace/note-list-loader';
import { NotesShell } from '../../features/workspace/notes-shell.component';
import { I18n } from '../../i18n/i18n';
import { ToastService } from '../../shell/toast.service';
import { NoteStore } from '../../stores/note-store';
import { ClaimService } from '../../features/sharing/access.store';

/** The notes workspace at /dashboard; `noteId` in the address opens that note. */
@Component({
  selector: 'app-dashboard-page',
  imports: [NotesShell],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { class: 'block h-dvh' },
  template: `<app-notes-shell />`,
})
export class DashboardPage implements OnInit {
  private readonly route = inject(ActivatedRoute);
  private readonly notes = inject(NoteStore);
  private readonly loader = inject(NoteListLoader);
  private readonly claims = inject(ClaimService);
  private readonly toast = inject(ToastService);
  private readonly i18n = inject(I18n);

  constructor() {
    // Coming back to the workspace shows the view it was left in, loaded afresh.
    NoteListPanel.resetNavKey();
  }

  async ngOnInit(): Promise<void> {
    const noteId = this.route.snapshot.queryParamMap.get('noteId');
    await this.claimPendingShares();
    await this.loader.sync();
    if (!noteId) return;
    await this.notes.loadNote(noteId);
    if (this.notes.currentNoteId() === noteId) return;
    const status = this.notes.loadNoteErrorStatus();
    this.toast.error(this.i18n.t(status === 403 || status === 404 ? 'app.noteList.noteNotSharedWithYou' : 'app.noteList.noteLoadFailed'));
  }

  /** Notes shared with the user's address before they had an account become theirs now. */
  private async claimPendingShares(): Promise<void> {
    // One claim per page life, shared with the shared-notes page; a failure is logged there and never blocks.
    await this.claims.claimPendingShares();
  }
}
