import { ChangeDetectionStrategy, Component, computed, DestroyRef, effect, inject, signal, untracked } from '@angular/core';
import { Router, RouterLink } from '@angular/router';
import type { Subscription } from 'rxjs';

import { I18n } from '../../i18n/i18n';
import { NetworkService } from '../../native/network.service';
import { ToastService } from '../../shell/toast.service';
import { UiStore } from '../../shell/ui.store';
import { UiIcon } from '../../ui/icon.component';
import { SidebarFrame } from '../sidebar/sidebar-frame.component';
import { Recorder } from './recorder';
import { withMerge, withRename } from './speakers';
import {
  type ParkedTranscription,
  QuotaExceededError,
  RateLimitedError,
  Transcription,
  TranscriptionFailedError,
  type TranscriptionOutcome,
} from './transcription.service';
import { provideVoiceIcons } from './voice-icons';
import { VoiceRecordButton, type VoicePhase } from './voice-record-button.component';
import { type SaveState, VoiceResult } from './voice-result.component';
import {
  creditState,
  formatLongDate,
  MAX_NAME_LENGTH,
  MAX_PARTICIPANTS,
  type MeetingMinutes,
  type NoteResult,
  normaliseNames,
  remainingCredit,
  type SpeakerEntry,
  type TranscriptionUsage,
  type TranscriptSegment,
  type VoiceLanguage,
  type VoiceMode,
} from './voice-rules';

export type ErrorKind = 'quota' | 'rateLimit' | 'tooShort' | 'offline' | 'interrupted' | 'generic';

export const EXPECTED_PARTICIPANTS_KEY = 'wexly:voiceExpectedParticipants';
/** Below this an interrupted recording holds nothing worth sending. */
export const MIN_INTERRUPTED_BYTES = 2048;

export function classifyError(e: unknown): ErrorKind {
  if (e instanceof QuotaExceededError) return 'quota';
  if (e instanceof RateLimitedError) return 'rateLimit';
  if (e instanceof TranscriptionFailedError && e.message === 'EMPTY_AUDIO') return 'tooShort';
  return 'generic';
}

const ERROR_CARDS: Record<ErrorKind, { title: string; body: string; retry: boolean }> = {
  quota: { title: 'quotaTitle', body: 'quotaBody', retry: false },
  rateLimit: { title: 'rateLimitTitle', body: 'rateLimitBody', retry: false },
  tooShort: { title: 'tooShortTitle', body: 'tooShortBody', retry: false },
  offline: { title: 'offlineTitle', body: 'offlineBody', retry: false },
  interrupted: { title: 'interruptedTitle', body: 'interruptedBody', retry: true },
  generic: { title: 'errorTitle', body: 'errorBody', retry: true },
};

function readStoredNames(): string[] {
  try {
    const raw = localStorage.getItem(EXPECTED_PARTICIPANTS_KEY);
    const parsed: unknown = raw ? JSON.parse(raw) : [];
    return Array.isArray(parsed) ? normaliseNames(parsed) : [];
  } catch {
    return [];
  }
}

function storeNames(names: readonly string[]): void {
  try {
    if (names.length === 0) localStorage.removeItem(EXPECTED_PARTICIPANTS_KEY);
    else localStorage.setItem(EXPECTED_PARTICIPANTS_KEY, JSON.stringify(names));
  } catch {
    // Storage refused: the names last for this visit only.
  }
}

/** Records a voice note or a meeting, follows its transcription and shows the result as a note. */
@Component({
  selector: 'app-voice-notes-page',
  imports: [UiIcon, RouterLink, SidebarFrame, VoiceRecordButton, VoiceResult],
  providers: [Recorder, Transcription, provideVoiceIcons()],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { class: 'block' },
  template: `
    <app-sidebar-frame [heading]="t('app.voiceNotes.title')" menuTestId="voice-menu">
      @if (stage() === 'result') {
        <app-voice-result
          [mode]="resultMode()"
          [noteResult]="note()"
          [transcript]="transcript()"
          [meeting]="minutes()"
          [segments]="segments()"
          [participants]="participants()"
          [declaredParticipants]="declared()"
          [summaryDegraded]="degraded()"
          [saveState]="saveState()"
          [noteId]="noteId()"
          (openNote)="openNote()"
          (retrySave)="autoSave()"
          (recordAnother)="newRecording()"
          (renameSpeaker)="rename($event)"
          (mergeSpeakers)="merge($event)"
        />
      } @else {
        <div class="min-h-0 flex-1 overflow-y-auto" data-testid="voice-capture">
          <div class="mx-auto flex max-w-2xl flex-col gap-5 px-4 py-6 sm:px-8 sm:py-10">
            <header class="flex items-start gap-3">
              <span class="flex size-10 shrink-0 items-center justify-center rounded-xl bg-primary/10 text-primary"><ui-icon name="vnMic" [size]="22" /></span>
              <div class="min-w-0 flex-1">
                <h1 class="text-xl font-semibold tracking-tight">{{ t('app.voiceNotes.title') }}</h1>
                <p class="text-sm text-muted-foreground">{{ t('app.voiceNotes.subtitle') }}</p>
              </div>
              <a routerLink="/voice-notes/history" class="inline-flex h-9 shrink-0 items-center gap-1.5 rounded-md border px-3 text-sm font-medium hover:bg-muted" data-testid="voice-history-link">
                <ui-icon name="vnHistory" [size]="16" />{{ t('app.voiceNotes.history.entryLabel') }}
              </a>
            </header>

            <div class="grid grid-cols-2 gap-1 rounded-lg bg-muted p-1" role="radiogroup" data-testid="voice-mode">
              @for (m of modes; track m) {
                <button type="button" role="radio" class="h-9 rounded-md text-sm font-medium transition-colors disabled:cursor-not-allowed" [class]="mode() === m ? 'bg-background shadow-sm' : 'text-muted-foreground hover:text-foreground'" [attr.aria-checked]="mode() === m" [disabled]="phase() !== 'idle'" [attr.data-testid]="'mode-' + m" (click)="setMode(m)">
                  {{ m === 'note' ? t('app.voiceNotes.modeNote') : t('app.voiceNotes.modeMeeting') }}
                </button>
              }
            </div>

            <div class="flex flex-wrap items-center justify-between gap-3">
              <div class="flex items-center gap-2 text-sm">
                <span class="text-muted-foreground">{{ t('app.voiceNotes.languageLabel') }}</span>
                <div class="flex gap-1 rounded-lg bg-muted p-0.5" role="radiogroup">
                  @for (l of languages; track l.value) {
                    <button type="button" role="radio" class="h-7 rounded-md px-2.5 text-xs font-medium disabled:cursor-not-allowed" [class]="language() === l.value ? 'bg-background shadow-sm' : 'text-muted-foreground hover:text-foreground'" [attr.aria-checked]="language() === l.value" [disabled]="phase() !== 'idle'" [attr.data-testid]="'language-' + l.value" (click)="language.set(l.value)">{{ t(l.key) }}</button>
                  }
                </div>
              </div>
              @if (usage(); as u) {
                <div class="text-xs text-muted-foreground sm:text-right" data-testid="voice-usage">
                  <div>{{ t('app.voiceNotes.usageLabel', { used: round(u.secondsUsed / 60), limit: round(u.secondsLimit / 60) }) }}</div>
                  @if (phase() === 'idle') { <div>{{ t('app.voiceNotes.budgetAvailable', { min: floor(max0(u.secondsLimit - u.secondsUsed) / 60) }) }}</div> }
                </div>
              }
            </div>

            <p class="text-sm text-muted-foreground" data-testid="voice-mode-hint">{{ mode() === 'note' ? t('app.voiceNotes.modeNoteHint') : t('app.voiceNotes.modeMeetingHint') }}</p>

            @if (mode() === 'meeting' && phase() === 'idle') {
              <div class="flex flex-col gap-2" data-testid="expected-participants">
                <label for="expected-input" class="text-sm font-medium">{{ t('app.voiceNotes.expectedParticipantsLabel') }}</label>
                <div class="flex flex-wrap items-center gap-1.5 rounded-lg border bg-background p-2">
                  @for (n of expected(); track n) {
                    <span class="inline-flex items-center gap-1 rounded-full bg-muted py-0.5 pl-2.5 pr-1 text-sm" data-testid="expected-chip">{{ n }}
                      <button type="button" class="flex size-5 items-center justify-center rounded-full hover:bg-background" [attr.aria-label]="t('app.voiceNotes.expectedParticipantsRemove', { name: n })" (click)="removeName(n)"><ui-icon name="x" [size]="12" /></button>
                    </span>
                  }
                  @if (expected().length < maxNames) {
                    <input id="expected-input" class="h-7 min-w-40 flex-1 bg-transparent px-1 text-sm outline-none" data-testid="expected-input" [attr.maxlength]="maxNameLength" [placeholder]="t('app.voiceNotes.expectedParticipantsPlaceholder')" [value]="draftName()" (input)="draftName.set($any($event.target).value)" (keydown)="nameKey($event)" (blur)="addDraft()" />
                  } @else {
                    <span class="px-1 text-sm text-muted-foreground" data-testid="expected-full">{{ t('app.voiceNotes.expectedParticipantsFull') }}</span>
                  }
                </div>
                <p class="text-xs text-muted-foreground">{{ t('app.voiceNotes.expectedParticipantsHint') }}</p>
              </div>
            }

            @if (mode() === 'meeting' && (phase() === 'recording' || phase() === 'paused')) {
              <p class="rounded-lg border border-amber-500/40 bg-amber-500/10 px-3 py-2 text-sm text-amber-800 dark:text-amber-300" data-testid="voice-consent">{{ t('app.voiceNotes.consentBanner') }}</p>
            }

            @if (micError(); as text) {
              <div class="rounded-lg border border-destructive/40 bg-destructive/10 px-4 py-3" role="alert" data-testid="voice-mic-error">
                <p class="text-sm font-semibold text-destructive">{{ t('app.voiceNotes.micDeniedTitle') }}</p>
                <p class="text-sm">{{ text }}</p>
              </div>
            }

            @if (errorKind(); as kind) {
              <div class="rounded-lg border border-destructive/40 bg-destructive/5 px-4 py-3" role="alert" data-testid="voice-error" [attr.data-kind]="kind">
                <p class="text-sm font-semibold">{{ t('app.voiceNotes.' + card(kind).title) }}</p>
                <p class="text-sm text-muted-foreground">{{ kind === 'offline' && kept() ? t('app.voiceNotes.offlineKept') : t('app.voiceNotes.' + card(kind).body) }}</p>
                @if (card(kind).retry || (kind === 'offline' && kept())) {
                  <button type="button" class="mt-2 h-8 rounded-md border bg-background px-3 text-sm font-medium hover:bg-muted disabled:opacity-50" data-testid="voice-error-retry" [disabled]="kind === 'offline' && !network.isOnline()" (click)="errorRetry()">{{ t('app.voiceNotes.retry') }}</button>
                }
              </div>
            }

            @if (parked(); as p) {
              <div class="rounded-lg border border-sky-500/40 bg-sky-500/10 px-4 py-3" data-testid="voice-parked">
                <p class="text-sm font-semibold">{{ t('app.voiceNotes.awaitingCreditTitle') }}</p>
                <p class="text-sm text-muted-foreground">{{ t('app.voiceNotes.awaitingCreditBody') }}</p>
                @if (retention(p); as date) { <p class="mt-1 text-xs text-muted-foreground" data-testid="voice-parked-retention">{{ t('app.voiceNotes.awaitingCreditRetention', { date }) }}</p> }
                <div class="mt-3 flex flex-wrap gap-2">
                  <button type="button" class="inline-flex h-8 items-center gap-1.5 rounded-md bg-primary px-3 text-sm font-medium text-primary-foreground disabled:opacity-60" data-testid="voice-parked-retry" [disabled]="phase() === 'processing'" (click)="transcribeNow()">
                    @if (phase() === 'processing') { <ui-icon name="spinnerGap" [size]="14" class="animate-spin" /> }
                    {{ t('app.voiceNotes.awaitingCreditRetry') }}
                  </button>
                  <a routerLink="/voice-notes/history" class="inline-flex h-8 items-center rounded-md border px-3 text-sm font-medium hover:bg-muted">{{ t('app.voiceNotes.awaitingCreditHistoryLink') }}</a>
                </div>
              </div>
            }

            <div class="flex flex-col items-center gap-3 py-6">
              <app-voice-record-button
                [phase]="phase()"
                [elapsedMs]="recorder.elapsedMs()"
                [audioLevel]="recorder.audioLevel()"
                [creditRemainingSeconds]="creditRemaining()"
                [creditLimitSeconds]="usage()?.secondsLimit ?? null"
                (startRequested)="start()"
                (stopRequested)="stop()"
                (pauseRequested)="pause()"
                (resumeRequested)="resume()"
              />
              @if ((phase() === 'recording' || phase() === 'paused') && credit(); as c) {
                <p class="text-center text-xs" data-testid="voice-credit" [attr.data-kind]="c.kind" [class]="c.kind === 'ok' ? 'text-muted-foreground' : 'text-amber-600 dark:text-amber-400'">
                  {{ c.kind === 'over' ? t('app.voiceNotes.budgetExhausted') : t('app.voiceNotes.budgetCountdown', { min: c.minutes }) }}
                </p>
              }
              @if (phase() === 'processing') {
                <p class="text-center text-sm text-muted-foreground" data-testid="voice-stage">{{ stageLabel() }}</p>
              }
            </div>
          </div>
        </div>
      }
    </app-sidebar-frame>
  `,
})
export class VoiceNotesPage {
  protected readonly recorder = inject(Recorder);
  private readonly transcription = inject(Transcription);
  private readonly i18n = inject(I18n);
  private readonly toast = inject(ToastService);
  private readonly router = inject(Router);
  protected readonly network = inject(NetworkService);

  protected readonly modes: readonly VoiceMode[] = ['note', 'meeting'];
  protected readonly languages: readonly { value: VoiceLanguage; key: string }[] = [
    { value: 'fr', key: 'app.voiceNotes.languageFr' },
    { value: 'en', key: 'app.voiceNotes.languageEn' },
    { value: 'auto', key: 'app.voiceNotes.languageAuto' },
  ];
  protected readonly maxNames = MAX_PARTICIPANTS;
  protected readonly maxNameLength = MAX_NAME_LENGTH;

  protected readonly phase = signal<VoicePhase>('idle');
  protected readonly stage = signal<'capture' | 'result'>('capture');
  protected readonly mode = signal<VoiceMode>('note');
  protected readonly language = signal<VoiceLanguage>('fr');
  protected readonly errorKind = signal<ErrorKind | null>(null);
  protected readonly micError = signal<string | null>(null);
  protected readonly usage = signal<TranscriptionUsage | null>(null);
  protected readonly expected = signal<string[]>([]);
  protected readonly draftName = signal('');
  protected readonly parked = signal<ParkedTranscription | null>(null);
  private parkedMode: VoiceMode = 'note';
  /** A recording that could not be sent for want of a connection; it goes out once the device is back online. */
  protected readonly kept = signal<Blob | null>(null);

  protected readonly resultMode = signal<VoiceMode>('note');
  protected readonly jobId = signal<string | null>(null);
  protected readonly degraded = signal(false);
  protected readonly note = signal<NoteResult | null>(null);
  protected readonly transcript = signal('');
  protected readonly minutes = signal<MeetingMinutes | null>(null);
  protected readonly segments = signal<readonly TranscriptSegment[]>([]);
  protected readonly participants = signal<readonly SpeakerEntry[]>([]);
  protected readonly declared = signal<readonly string[]>([]);
  protected readonly saveState = signal<SaveState>('idle');
  protected readonly noteId = signal<string | null>(null);
  private sentNames: string[] = [];

  private readonly subs = new Set<Subscription>();
  private interruptionHandled = false;

  protected readonly creditRemaining = computed(() => remainingCredit(this.usage(), this.recorder.elapsedMs()));
  protected readonly credit = computed(() => creditState(this.creditRemaining(), this.usage()?.secondsLimit ?? null));
  protected readonly stageLabel = computed(() => {
    const p = this.transcription.processing();
    if (p === 'summarizing') return this.t('app.voiceNotes.stageSummarizing');
    if (p === 'transcribing' || p === 'uploading') return this.t('app.voiceNotes.stageTranscribing');
    return this.t('app.voiceNotes.processingHint');
  });

  constructor() {
    inject(UiStore).initializeFromStorage();
    void this.network.init();
    this.loadUsage();
    this.expected.set(readStoredNames());

    effect(() => {
      const state = this.recorder.state();
      untracked(() => {
        if (state !== 'interrupted') {
          this.interruptionHandled = false;
          return;
        }
        const phase = this.phase();
        if (this.interruptionHandled || (phase !== 'recording' && phase !== 'paused')) return;
        this.interruptionHandled = true;
        const blob = this.recorder.recordedBlob();
        if (blob && blob.size > MIN_INTERRUPTED_BYTES) {
          this.sendOrKeep(blob);
        } else {
          this.phase.set('idle');
          this.errorKind.set('interrupted');
          this.recorder.reset();
        }
      });
    });

    effect(() => {
      const online = this.network.isOnline();
      untracked(() => {
        if (online && this.kept() && this.phase() === 'idle' && this.errorKind() === 'offline') this.sendKept();
      });
    });

    inject(DestroyRef).onDestroy(() => {
      for (const s of this.subs) s.unsubscribe();
      this.subs.clear();
      void this.recorder.stop().catch(() => undefined);
      this.recorder.reset();
    });
  }

  protected t(key: string, params?: Record<string, string | number>): string {
    return this.i18n.t(key, params);
  }
  protected round = Math.round;
  protected floor = Math.floor;
  protected max0(n: number): number {
    return Math.max(0, n);
  }
  protected card(kind: ErrorKind) {
    return ERROR_CARDS[kind];
  }
  protected retention(p: ParkedTranscription): string | null {
    return formatLongDate(p.retainedUntil, this.i18n.locale());
  }

  private track(sub: Subscription): void {
    this.subs.add(sub);
    sub.add(() => this.subs.delete(sub));
  }

  private loadUsage(): void {
    this.track(this.transcription.getUsage().subscribe({ next: (u) => this.usage.set(u), error: () => undefined }));
  }

  protected setMode(m: VoiceMode): void {
    if (this.phase() !== 'idle') return;
    this.mode.set(m);
    this.micError.set(null);
    this.errorKind.set(null);
  }

  // Expected participants
  private setNames(names: readonly unknown[]): void {
    const next = normaliseNames(names);
    this.expected.set(next);
    storeNames(next);
  }
  protected addDraft(): void {
    const name = this.draftName();
    if (!name.trim()) return;
    this.setNames([...this.expected(), name]);
    this.draftName.set('');
  }
  protected removeName(name: string): void {
    this.setNames(this.expected().filter((n) => n !== name));
  }
  protected nameKey(e: KeyboardEvent): void {
    if (e.key === 'Enter' || e.key === ',') {
      e.preventDefault();
      this.addDraft();
    } else if (e.key === 'Backspace' && this.draftName() === '' && this.expected().length > 0) {
      e.preventDefault();
      this.setNames(this.expected().slice(0, -1));
    }
  }

  // Recording
  protected async start(): Promise<void> {
    if (this.phase() !== 'idle') return;
    this.micError.set(null);
    this.errorKind.set(null);
    this.parked.set(null);
    this.kept.set(null);
    const ok = await this.recorder.start();
    if (!ok) {
      this.micError.set(this.recorder.state() === 'unsupported' ? this.t('app.voiceNotes.micUnsupported') : this.t('app.voiceNotes.micDenied'));
      return;
    }
    this.phase.set('recording');
  }
  protected pause(): void {
    this.recorder.pause();
    if (this.recorder.state() === 'paused') this.phase.set('paused');
  }
  protected resume(): void {
    this.recorder.resume();
    if (this.recorder.state() === 'recording') this.phase.set('recording');
  }
  protected async stop(): Promise<void> {
    const phase = this.phase();
    if (phase !== 'recording' && phase !== 'paused') return;
    this.interruptionHandled = true;
    const blob = await this.recorder.stop();
    this.sendOrKeep(blob);
  }

  private sendOrKeep(blob: Blob | null): void {
    if (!this.network.isOnline()) {
      this.phase.set('idle');
      this.errorKind.set('offline');
      this.kept.set(blob && blob.size > 0 ? blob : null);
      return;
    }
    this.runTranscription(blob);
  }

  private sendKept(): void {
    const blob = this.kept();
    this.kept.set(null);
    this.runTranscription(blob);
  }

  protected errorRetry(): void {
    if (this.errorKind() === 'offline' && this.kept()) {
      if (this.network.isOnline()) this.sendKept();
      return;
    }
    this.newRecording();
  }

  private runTranscription(blob: Blob | null): void {
    this.phase.set('processing');
    this.errorKind.set(null);
    const mode = this.mode();
    const names = mode === 'meeting' ? this.expected() : [];
    this.sentNames = [...names];
    this.track(
      this.transcription.transcribe(blob, mode, this.language(), names).subscribe({
        next: (o) => this.outcome(o, mode),
        error: (e: unknown) => this.failed(e),
      }),
    );
  }

  private failed(e: unknown): void {
    this.phase.set('idle');
    this.errorKind.set(classifyError(e));
  }

  private outcome(o: TranscriptionOutcome, mode: VoiceMode): void {
    if (o.kind === 'awaiting_credit') {
      this.phase.set('idle');
      this.parked.set(o.parked);
      this.parkedMode = mode;
      this.loadUsage();
      return;
    }
    const r = o.result;
    this.parked.set(null);
    this.jobId.set(r.jobId);
    this.degraded.set(r.summaryDegraded);
    this.resultMode.set(r.mode);
    if (r.mode === 'note') {
      this.transcript.set(r.transcript);
      this.note.set(r.note ?? { transcript: r.transcript, title: '', bullets: [] });
      this.minutes.set(null);
    } else {
      this.note.set(null);
      this.segments.set(r.segments ?? []);
      this.participants.set(r.participants ?? []);
      this.minutes.set(r.meeting ?? null);
      this.declared.set(r.expectedParticipants ?? this.sentNames);
    }
    this.phase.set('idle');
    this.stage.set('result');
    this.loadUsage();
    this.autoSave();
  }

  protected transcribeNow(): void {
    const p = this.parked();
    if (!p || this.phase() === 'processing') return;
    this.phase.set('processing');
    this.track(
      this.transcription.retryTranscription(p.jobId, this.parkedMode).subscribe({
        next: (o) => this.outcome(o, this.parkedMode),
        error: (e: unknown) => this.failed(e),
      }),
    );
  }

  // The note
  protected autoSave(): void {
    const job = this.jobId();
    if (!job || this.saveState() === 'saving' || this.noteId()) return;
    this.saveState.set('saving');
    this.track(
      this.transcription.createNote(job).subscribe({
        next: (id) => {
          this.noteId.set(id);
          this.saveState.set('saved');
        },
        error: () => this.saveState.set('error'),
      }),
    );
  }

  protected openNote(): void {
    const go = (id: string) => {
      this.toast.success(this.t(this.resultMode() === 'meeting' ? 'app.voiceNotes.noteSaved' : 'app.voiceNotes.noteCreated'));
      void this.router.navigate(['/dashboard'], { queryParams: { noteId: id } });
    };
    const existing = this.noteId();
    if (existing) return go(existing);
    const job = this.jobId();
    if (!job || this.saveState() === 'saving') return;
    this.saveState.set('saving');
    this.track(
      this.transcription.createNote(job).subscribe({
        next: (id) => {
          this.noteId.set(id);
          this.saveState.set('saved');
          go(id);
        },
        error: (e: unknown) => {
          this.saveState.set('error');
          const kind = classifyError(e);
          this.toast.error(this.t('app.voiceNotes.errorBody'), kind === 'quota' || kind === 'rateLimit' ? undefined : this.t('app.voiceNotes.errorTitle'));
        },
      }),
    );
  }

  // Speakers
  protected rename(e: { speakerId: string; name: string }): void {
    const job = this.jobId();
    if (!job) return;
    const before = { participants: this.participants(), segments: this.segments() };
    this.participants.set(withRename(before.participants, e.speakerId, e.name));
    this.track(
      this.transcription.renameParticipants(job, { [e.speakerId]: e.name }).subscribe({
        next: (m) => {
          this.participants.set(m.participants);
          if (m.segments) this.segments.set(m.segments);
          if (m.noteUpdated) this.toast.success(this.t('app.voiceNotes.speakerNoteUpdated'));
        },
        error: () => {
          this.participants.set(before.participants);
          this.segments.set(before.segments);
          this.toast.error(this.t('app.voiceNotes.speakerRenameFailed'));
        },
      }),
    );
  }

  protected merge(e: { into: string; from: string[] }): void {
    const job = this.jobId();
    if (!job || e.from.length === 0) return;
    const before = { participants: this.participants(), segments: this.segments() };
    const next = withMerge(before.participants, before.segments, e.into, e.from);
    this.participants.set(next.participants);
    this.segments.set(next.segments);
    this.track(
      this.transcription.mergeParticipants(job, e.into, e.from).subscribe({
        next: (m) => {
          this.participants.set(m.participants);
          if (m.segments) this.segments.set(m.segments);
          this.toast.success(this.t(m.noteUpdated ? 'app.voiceNotes.speakerNoteUpdated' : 'app.voiceNotes.speakerMerged'));
        },
        error: () => {
          this.participants.set(before.participants);
          this.segments.set(before.segments);
          this.toast.error(this.t('app.voiceNotes.speakerMergeFailed'));
        },
      }),
    );
  }

  protected newRecording(): void {
    this.recorder.reset();
    this.phase.set('idle');
    this.stage.set('capture');
    this.errorKind.set(null);
    this.micError.set(null);
    this.parked.set(null);
    this.kept.set(null);
    this.saveState.set('idle');
    this.jobId.set(null);
    this.noteId.set(null);
    this.note.set(null);
    this.minutes.set(null);
    this.segments.set([]);
    this.participants.set([]);
    this.declared.set([]);
    this.transcript.set('');
  }
}
