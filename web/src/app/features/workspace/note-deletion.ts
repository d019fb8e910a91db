import { inject, Injectable } from '@angular/core';

import { Authz } from '../../auth/authz';
import { I18n } from '../../i18n/i18n';
import { DialogService } from '../../shell/dialog.service';
import { NoteStore } from '../../stores/note-store';
import { ProjectStore } from '../../stores/project.store';
import { deleteTargets, isTrashView } from './list-rules';

/** Moving notes to the trash and deleting them for good, with the confirmations and permissions they need. */
@Injectable({ providedIn: 'root' })
export class NoteDeletion {
  private readonly notes = inject(NoteStore);
  private readonly projects = inject(ProjectStore);
  private readonly dialogs = inject(DialogService);
  private readonly authz = inject(Authz);
  private readonly i18n = inject(I18n);

  /** Moves notes to the trash: one at a time, several in one batch. Answers whether it went ahead. */
  async trashMany(ids: readonly string[], ask: boolean): Promise<boolean> {
    if (!ids.length || !this.authz.can('wexly:notes.delete')) return false;
    if (ask) {
      const ok = await this.dialogs.confirm({
        title: this.i18n.t('app.noteList.moveToTrash'),
        message: this.i18n.t('app.noteList.confirmMoveToTrash', { count: ids.length, plural: ids.length > 1 ? 's' : '' }),
        confirmText: this.i18n.t('app.noteList.moveToTrash'),
        cancelText: this.i18n.t('app.moveDialog.cancel'),
        variant: 'destructive',
      });
      if (!ok) return false;
    }
    if (ids.length === 1) {
      await this.notes.deleteNote(ids[0]!);
      this.notes.clearSelection();
    } else {
      await this.notes.batchDeleteNotes(ids);
    }
    return true;
  }

  /** Deletes notes for good, one after another, after one confirmation. */
  async destroyMany(ids: readonly string[]): Promise<boolean> {
    if (!ids.length || !this.authz.can('wexly:notes.purge')) return false;
    const title = this.i18n.t('app.noteList.deletePermanently');
    const ok = await this.dialogs.confirm({
      title,
      message: this.i18n.t('app.noteList.confirmDeletePermanent'),
      confirmText: title,
      cancelText: this.i18n.t('app.moveDialog.cancel'),
      variant: 'destructive',
    });
    if (!ok) return false;
    for (const id of ids) await this.notes.destroyNote(id);
    this.notes.clearSelection();
    return true;
  }

  /** Backspace or Delete in the workspace: the selection, else the open note; nothing while a dialog is shown. */
  async keyboardDelete(): Promise<void> {
    if (this.dialogs.confirmOptions() || this.dialogs.promptOptions()) return;
    const ids = deleteTargets(this.notes.selectedNoteIds(), this.notes.currentNoteId());
    if (!ids.length) return;
    if (isTrashView(this.projects.activeView())) await this.destroyMany(ids);
    else await this.trashMany(ids, true);
  }
}
