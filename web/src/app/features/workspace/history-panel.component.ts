import { ChangeDetectionStrategy, Component, computed, inject } from '@angular/core';

import { I18n } from '../../i18n/i18n';
import { UiStore } from '../../shell/ui.store';
import { NoteStore } from '../../stores/note-store';
import { HlmButton } from '../../ui/button.directive';
import { UiIcon } from '../../ui/icon.component';
import { HistoryTimeline } from './history-timeline.component';
import { provideWorkspaceIcons } from './workspace-icons';

/** The open note's versions; choosing one shows it in the content column. */
@Component({
  selector: 'app-history-panel',
  imports: [HlmButton, UiIcon, HistoryTimeline],
  providers: [provideWorkspaceIcons()],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { class: 'flex h-full flex-col', 'data-testid': 'history-panel' },
  template: `
    <header class="flex h-12 shrink-0 items-center gap-2 border-b px-3">
      @if (mobile()) {
        <button hlmBtn variant="ghost" size="icon-sm" type="button" [attr.aria-label]="t('app.revisionBanner.back')" (click)="close()"><ui-icon name="back" /></button>
      }
      <ui-icon name="history" [size]="16" class="text-muted-foreground" />
      <h2 class="flex-1 truncate text-sm font-semibold">{{ t('app.versionHistory.title') }}</h2>
      @if (count()) {
        <span class="text-xs text-muted-foreground" data-testid="version-count">{{ count() }}</span>
      }
      @if (!mobile()) {
        <button hlmBtn variant="ghost" size="icon-sm" type="button" data-testid="close-history" [attr.aria-label]="t('app.revisionBanner.back')" (click)="close()"><ui-icon name="x" /></button>
      }
    </header>
    <div class="min-h-0 flex-1 overflow-y-auto">
      <app-history-timeline
        [revisions]="notes.revisions()"
        [selectedId]="notes.selectedRevisionId()"
        [isLoading]="notes.isLoadingRevisions()"
        [failedText]="notes.revisionsLoadFailed() ? t('app.versionHistory.loadFailed') : null"
        (revisionSelected)="choose($event)"
      />
    </div>
  `,
})
export class HistoryPanel {
  protected readonly notes = inject(NoteStore);
  private readonly ui = inject(UiStore);
  private readonly i18n = inject(I18n);
  protected readonly mobile = this.ui.isMobile;

  protected readonly count = computed(() => {
    const n = this.notes.revisions().length;
    if (this.notes.isLoadingRevisions() || n === 0) return '';
    return `${n} ${this.t(n === 1 ? 'app.versionHistory.versionOne' : 'app.versionHistory.versionMany')}`;
  });

  protected t(key: string): string {
    return this.i18n.t(key);
  }

  protected choose(revisionId: string): void {
    const id = this.notes.currentNoteId();
    if (id) void this.notes.loadRevisionContent(id, revisionId);
  }

  protected close(): void {
    closeHistory(this.ui, this.notes);
  }
}

/**
 * Puts the version history away. On a phone the history is a sheet over the note, and the version chosen there
 * is shown behind it: that preview stays until its own Back or a restore. Everywhere else closing ends it.
 */
export function closeHistory(ui: UiStore, notes: NoteStore): void {
  ui.closeHistoryPanel();
  if (!(ui.isMobile() && notes.previewingRevision())) notes.clearRevisionState();
}
