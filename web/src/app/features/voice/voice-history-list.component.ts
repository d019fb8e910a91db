import { ChangeDetectionStrategy, Component, inject, input, output } from '@angular/core';

import { I18n } from '../../i18n/i18n';
import { UiIcon } from '../../ui/icon.component';
import type { TranscriptionJobSummary } from './transcription.service';
import { provideVoiceIcons } from './voice-icons';
import { formatShortDate } from './voice-rules';

/** Past transcription jobs, one row each, with paging and a retry for parked jobs. */
@Component({
  selector: 'app-voice-history-list',
  imports: [UiIcon],
  providers: [provideVoiceIcons()],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { class: 'flex flex-col gap-2' },
  template: `
    @if (loading() && items().length === 0) {
      <div class="flex justify-center py-16 text-muted-foreground" data-testid="history-loading"><ui-icon name="spinnerGap" [size]="22" class="animate-spin" /></div>
    } @else if (error() && items().length === 0) {
      <div class="flex flex-col items-center gap-3 py-16 text-center" data-testid="history-error">
        <p class="text-sm font-medium">{{ t('app.voiceNotes.history.loadError') }}</p>
        <button type="button" class="h-8 rounded-md border px-3 text-sm font-medium hover:bg-muted" (click)="retry.emit()">{{ t('app.voiceNotes.history.retry') }}</button>
      </div>
    } @else if (items().length === 0) {
      <div class="flex flex-col items-center gap-1 py-16 text-center" data-testid="history-empty">
        <span class="mb-2 flex size-12 items-center justify-center rounded-full bg-muted text-muted-foreground"><ui-icon name="vnMic" [size]="22" /></span>
        <p class="text-sm font-medium">{{ t('app.voiceNotes.history.empty') }}</p>
        <p class="text-sm text-muted-foreground">{{ t('app.voiceNotes.history.emptyHint') }}</p>
      </div>
    } @else {
      @for (item of items(); track item.jobId) {
        <button type="button" class="flex w-full items-center gap-3 rounded-xl border bg-card p-3 text-left transition-colors hover:bg-muted/60" data-testid="history-row" [attr.data-status]="item.status" (click)="press(item)">
          <span class="flex size-10 shrink-0 items-center justify-center rounded-lg" [class]="item.mode === 'meeting' ? 'bg-primary/10 text-primary' : 'bg-muted text-muted-foreground'">
            <ui-icon [name]="item.mode === 'meeting' ? 'vnUsers' : 'vnMic'" [size]="18" />
          </span>
          <span class="flex min-w-0 flex-1 flex-col gap-0.5">
            <span class="flex flex-wrap items-center gap-x-2 gap-y-0.5 text-sm">
              <span class="font-medium">{{ item.mode === 'meeting' ? t('app.voiceNotes.history.modeMeeting') : t('app.voiceNotes.history.modeNote') }}</span>
              @switch (badge(item.status)) {
                @case ('failed') { <span class="rounded-full bg-red-500/10 px-2 text-xs font-medium text-red-600 dark:text-red-400">{{ t('app.voiceNotes.history.statusFailed') }}</span> }
                @case ('parked') { <span class="rounded-full bg-sky-500/10 px-2 text-xs font-medium text-sky-700 dark:text-sky-300">{{ t('app.voiceNotes.history.statusAwaitingCredit') }}</span> }
                @case ('processing') { <span class="rounded-full bg-amber-500/10 px-2 text-xs font-medium text-amber-700 dark:text-amber-300">{{ t('app.voiceNotes.history.statusProcessing') }}</span> }
              }
              <span class="text-xs text-muted-foreground">{{ date(item.createdAt) }}</span>
              @if (duration(item.durationSeconds); as d) { <span class="text-xs text-muted-foreground">· {{ d }}</span> }
            </span>
            @if (item.snippet) { <span class="truncate text-sm text-muted-foreground">{{ item.snippet }}</span> }
            <span class="flex flex-wrap gap-x-3 text-xs text-muted-foreground">
              @if (item.mode === 'meeting' && item.participantCount > 0) { <span>{{ t('app.voiceNotes.history.speakersCount', { count: item.participantCount }) }}</span> }
              @if (item.noteId) { <span class="text-primary">{{ t('app.voiceNotes.history.noteCreated') }}</span> }
              @if (item.status === 'awaiting_credit' && retained(item.retainedUntil); as r) { <span>{{ t('app.voiceNotes.history.retainedUntil', { date: r }) }}</span> }
            </span>
          </span>
          @if (item.status === 'awaiting_credit') {
            <span class="inline-flex h-8 shrink-0 items-center gap-1.5 rounded-md bg-primary px-3 text-xs font-medium text-primary-foreground" data-testid="history-retry">
              @if (retryingJobId() === item.jobId) { <ui-icon name="spinnerGap" [size]="12" class="animate-spin" /> }
              {{ t('app.voiceNotes.history.retryNow') }}
            </span>
          } @else {
            <ui-icon name="vnChevron" [size]="16" class="shrink-0 text-muted-foreground" />
          }
        </button>
      }
      @if (hasMore()) {
        <button type="button" class="mx-auto mt-2 inline-flex h-9 items-center gap-2 rounded-md border px-4 text-sm font-medium hover:bg-muted disabled:opacity-60" data-testid="history-load-more" [disabled]="loading()" (click)="loadMore.emit()">
          @if (loading()) { <ui-icon name="spinnerGap" [size]="14" class="animate-spin" /> }
          {{ t('app.voiceNotes.history.loadMore') }}
        </button>
      }
    }
  `,
})
export class VoiceHistoryList {
  private readonly i18n = inject(I18n);

  readonly items = input<readonly TranscriptionJobSummary[]>([]);
  readonly loading = input(false);
  readonly error = input(false);
  readonly hasMore = input(false);
  readonly retryingJobId = input<string | null>(null);

  readonly select = output<TranscriptionJobSummary>();
  readonly loadMore = output<void>();
  readonly retry = output<void>();
  readonly retryJob = output<TranscriptionJobSummary>();

  protected t(key: string, params?: Record<string, string | number>): string {
    return this.i18n.t(key, params);
  }
  protected badge(status: string): 'none' | 'failed' | 'parked' | 'processing' {
    return status === 'completed' ? 'none' : status === 'failed' ? 'failed' : status === 'awaiting_credit' ? 'parked' : 'processing';
  }
  protected date(iso: string): string {
    return formatShortDate(iso, this.i18n.locale()) ?? iso;
  }
  protected retained(iso: string | null): string | null {
    return formatShortDate(iso, this.i18n.locale(), true);
  }
  protected duration(s: number | null): string | null {
    if (typeof s !== 'number' || !Number.isFinite(s)) return null;
    return s >= 60 ? this.t('app.voiceNotes.history.durationMinutes', { min: Math.round(s / 60) }) : this.t('app.voiceNotes.history.durationSeconds', { sec: Math.round(s) });
  }
  protected press(item: TranscriptionJobSummary): void {
    if (item.status === 'awaiting_credit') {
      if (this.retryingJobId() === null) this.retryJob.emit(item);
      return;
    }
    this.select.emit(item);
  }
}
