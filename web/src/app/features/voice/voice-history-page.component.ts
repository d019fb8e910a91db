import { ChangeDetectionStrategy, Component, DestroyRef, inject, signal } from '@angular/core';
import { Router, RouterLink } from '@angular/router';
import type { Subscription } from 'rxjs';

import { I18n } from '../../i18n/i18n';
import { ToastService } from '../../shell/toast.service';
import { UiStore } from '../../shell/ui.store';
import { UiIcon } from '../../ui/icon.component';
import { SidebarFrame } from '../sidebar/sidebar-frame.component';
import { QuotaExceededError, Transcription, type TranscriptionJobSummary, type TranscriptionResult } from './transcription.service';
import { VoiceHistoryList } from './voice-history-list.component';
import { provideVoiceIcons } from './voice-icons';
import { VoiceResult } from './voice-result.component';
import { formatShortDate } from './voice-rules';

export const HISTORY_PAGE_SIZE = 20;

/** Past transcriptions: a paged list, a read-only view of a finished one, and a retry of parked ones. */
@Component({
  selector: 'app-voice-history-page',
  imports: [UiIcon, RouterLink, SidebarFrame, VoiceHistoryList, VoiceResult],
  providers: [Transcription, provideVoiceIcons()],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { class: 'block' },
  template: `
    <app-sidebar-frame [heading]="t('app.voiceNotes.history.title')" menuTestId="voice-menu">
      @if (view() === 'detail') {
        @if (detail(); as r) {
          <app-voice-result
            [mode]="r.mode"
            [noteResult]="r.note ?? null"
            [transcript]="r.transcript"
            [meeting]="r.meeting ?? null"
            [segments]="r.segments ?? []"
            [participants]="r.participants ?? []"
            [declaredParticipants]="r.expectedParticipants ?? []"
            [summaryDegraded]="r.summaryDegraded"
            [readOnly]="true"
            [noteId]="detailNoteId()"
            [viewCreatedAt]="detailDate()"
            (recordAnother)="backToList()"
            (openNote)="openNote()"
          />
        } @else if (detailError()) {
          <div class="flex flex-1 flex-col items-center justify-center gap-3 p-6 text-center" data-testid="history-detail-error">
            <p class="text-sm font-medium">{{ t('app.voiceNotes.history.detailLoadError') }}</p>
            <button type="button" class="h-9 rounded-md border px-4 text-sm font-medium hover:bg-muted" (click)="backToList()">{{ t('app.voiceNotes.history.backToList') }}</button>
          </div>
        } @else {
          <div class="flex flex-1 items-center justify-center text-muted-foreground"><ui-icon name="spinnerGap" [size]="22" class="animate-spin" /></div>
        }
      } @else {
        <div class="min-h-0 flex-1 overflow-y-auto" data-testid="voice-history">
          <div class="mx-auto flex max-w-2xl flex-col gap-5 px-4 py-6 sm:px-8 sm:py-10">
            <header class="flex items-center gap-3">
              <a routerLink="/voice-notes" class="flex size-9 shrink-0 items-center justify-center rounded-md border hover:bg-muted" data-testid="history-back" [attr.aria-label]="t('app.voiceNotes.history.backToCapture')"><ui-icon name="vnBack" [size]="18" /></a>
              <div>
                <h1 class="text-xl font-semibold tracking-tight">{{ t('app.voiceNotes.history.title') }}</h1>
                <p class="text-sm text-muted-foreground">{{ t('app.voiceNotes.history.subtitle') }}</p>
              </div>
            </header>
            <app-voice-history-list
              [items]="items()"
              [loading]="loading()"
              [error]="error()"
              [hasMore]="cursor() !== null"
              [retryingJobId]="retrying()"
              (select)="openDetail($event)"
              (loadMore)="loadMore()"
              (retry)="reload()"
              (retryJob)="retryJob($event)"
            />
          </div>
        </div>
      }
    </app-sidebar-frame>
  `,
})
export class VoiceHistoryPage {
  private readonly transcription = inject(Transcription);
  private readonly i18n = inject(I18n);
  private readonly toast = inject(ToastService);
  private readonly router = inject(Router);

  protected readonly view = signal<'list' | 'detail'>('list');
  protected readonly items = signal<readonly TranscriptionJobSummary[]>([]);
  protected readonly cursor = signal<string | null>(null);
  protected readonly loading = signal(false);
  protected readonly error = signal(false);
  protected readonly retrying = signal<string | null>(null);
  protected readonly detail = signal<TranscriptionResult | null>(null);
  protected readonly detailError = signal(false);
  protected readonly detailNoteId = signal<string | null>(null);
  protected readonly detailDate = signal('');

  private readonly subs = new Set<Subscription>();
  private pageSub: Subscription | null = null;

  constructor() {
    inject(UiStore).initializeFromStorage();
    inject(DestroyRef).onDestroy(() => {
      for (const s of this.subs) s.unsubscribe();
      this.pageSub?.unsubscribe();
    });
    this.reload();
  }

  protected t(key: string, params?: Record<string, string | number>): string {
    return this.i18n.t(key, params);
  }

  private track(sub: Subscription): void {
    this.subs.add(sub);
    sub.add(() => this.subs.delete(sub));
  }

  protected reload(): void {
    this.pageSub?.unsubscribe();
    this.items.set([]);
    this.cursor.set(null);
    this.fetch(null);
  }

  protected loadMore(): void {
    const cursor = this.cursor();
    if (this.loading() || cursor === null) return;
    this.fetch(cursor);
  }

  private fetch(cursor: string | null): void {
    this.loading.set(true);
    this.error.set(false);
    this.pageSub = this.transcription.getJobs(HISTORY_PAGE_SIZE, cursor).subscribe({
      next: (page) => {
        this.items.update((list) => [...list, ...(Array.isArray(page?.items) ? page.items : [])]);
        this.cursor.set(typeof page?.nextCursor === 'string' ? page.nextCursor : null);
        this.loading.set(false);
      },
      error: () => {
        this.error.set(true);
        this.loading.set(false);
      },
    });
  }

  protected openDetail(item: TranscriptionJobSummary): void {
    this.view.set('detail');
    this.detail.set(null);
    this.detailError.set(false);
    this.detailNoteId.set(item.noteId ?? null);
    this.detailDate.set(formatShortDate(item.createdAt, this.i18n.locale(), true) ?? '');
    if (item.status !== 'completed') {
      this.detailError.set(true);
      return;
    }
    this.track(
      this.transcription.getJob(item.jobId, item.mode).subscribe({
        next: (r) => this.detail.set(r),
        error: () => this.detailError.set(true),
      }),
    );
  }

  protected backToList(): void {
    this.view.set('list');
    this.detail.set(null);
    this.detailError.set(false);
  }

  protected openNote(): void {
    const id = this.detailNoteId();
    if (id) void this.router.navigate(['/dashboard'], { queryParams: { noteId: id } });
  }

  protected retryJob(item: TranscriptionJobSummary): void {
    if (this.retrying() !== null) return;
    this.retrying.set(item.jobId);
    this.track(
      this.transcription.retryTranscription(item.jobId, item.mode).subscribe({
        next: (o) => {
          this.retrying.set(null);
          if (o.kind === 'completed') {
            this.toast.success(this.t('app.voiceNotes.history.retryCompleted'));
            this.reload();
          } else {
            this.toast.error(this.t('app.voiceNotes.quotaBody'));
          }
        },
        error: (e: unknown) => {
          this.retrying.set(null);
          if (e instanceof QuotaExceededError) this.toast.error(this.t('app.voiceNotes.quotaBody'), this.t('app.voiceNotes.quotaTitle'));
          else this.toast.error(this.t('app.voiceNotes.errorBody'));
        },
      }),
    );
  }
}
