import {
  afterNextRender, ChangeDetectionStrategy, Component, computed, effect, ElementRef, inject, Injector, input, output, signal, untracked, viewChild,
} from '@angular/core';

import { I18n } from '../../i18n/i18n';
import { UiIcon } from '../../ui/icon.component';
import {
  defaultLabel,
  deriveTitle,
  detectedNames,
  hasConfirmedName,
  insertNames,
  isSuggestion,
  meetingCopyText,
  mergeTarget,
  numberOffset,
  paragraphs,
  segmentId,
  segmentLabel,
  shownSpeakers,
  speakerColor,
  speakerKey,
} from './speakers';
import { provideVoiceIcons } from './voice-icons';
import type { MeetingMinutes, NoteResult, SpeakerEntry, TranscriptSegment, VoiceMode } from './voice-rules';

export type SaveState = 'idle' | 'saving' | 'saved' | 'error';

const COPIED_MS = 1800;

/**
 * A finished transcription: the dictated note, or the meeting minutes with their speakers. Title and body are
 * shown as the service made the note; nothing typed here would be saved, so they are read-only.
 */
@Component({
  selector: 'app-voice-result',
  imports: [UiIcon],
  providers: [provideVoiceIcons()],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { class: 'flex min-h-0 flex-1 flex-col', 'data-testid': 'voice-result', '(window:resize)': 'grow()' },
  template: `
    <header class="flex items-center gap-2 border-b px-3 py-2">
      <button type="button" class="flex size-9 items-center justify-center rounded-md hover:bg-muted" data-testid="result-back" [attr.aria-label]="readOnly() ? t('app.voiceNotes.history.backToList') : t('app.voiceNotes.backToCapture')" (click)="recordAnother.emit()">
        <ui-icon name="vnBack" [size]="18" />
      </button>
      <span class="rounded-full bg-primary/10 px-2.5 py-0.5 text-xs font-medium text-primary">{{ mode() === 'meeting' ? t('app.voiceNotes.originMeeting') : t('app.voiceNotes.originNote') }}</span>
      <span class="min-w-0 flex-1 truncate text-xs text-muted-foreground" data-testid="result-save-state">
        @if (readOnly()) {
          {{ viewCreatedAt() }}
        } @else {
          @switch (saveState()) {
            @case ('saving') { <span class="inline-flex items-center gap-1"><ui-icon name="spinnerGap" [size]="12" class="animate-spin" />{{ t('app.voiceNotes.saveStatusSaving') }}</span> }
            @case ('saved') { <span class="inline-flex items-center gap-1"><ui-icon name="check" [size]="12" />{{ t('app.voiceNotes.saveStatusSaved') }}</span> }
            @case ('error') {
              <button type="button" class="text-destructive hover:underline" data-testid="result-retry-save" (click)="retrySave.emit()">{{ t('app.voiceNotes.saveStatusError') }} · {{ t('app.voiceNotes.saveStatusRetry') }}</button>
            }
          }
        }
      </span>
      <button type="button" class="inline-flex h-8 items-center gap-1.5 rounded-md border px-2.5 text-xs font-medium hover:bg-muted" data-testid="result-copy" [attr.aria-label]="copied() ? t('app.voiceNotes.resultCopied') : t('app.voiceNotes.copyResult')" (click)="copy()">
        <ui-icon [name]="copied() ? 'check' : 'vnCopy'" [size]="14" /><span class="hidden sm:inline">{{ copied() ? t('app.voiceNotes.resultCopied') : t('app.voiceNotes.copyResult') }}</span>
      </button>
    </header>

    <div class="min-h-0 flex-1 overflow-y-auto">
      <div class="mx-auto flex max-w-3xl flex-col gap-4 px-4 py-5 sm:px-6">
        @if (summaryDegraded()) {
          <p class="rounded-lg border border-amber-500/40 bg-amber-500/10 px-3 py-2 text-sm text-amber-800 dark:text-amber-300" data-testid="result-degraded">{{ t('app.voiceNotes.summaryDegradedNotice') }}</p>
        }
        <textarea #titleArea readonly rows="1" class="w-full resize-none overflow-hidden bg-transparent [field-sizing:content] text-2xl font-semibold tracking-tight outline-none" data-testid="result-title" [placeholder]="t('app.voiceNotes.resultTitlePlaceholder')" [value]="title()"></textarea>

        @if (mode() === 'note') {
          <textarea #bodyArea readonly class="w-full resize-none overflow-hidden bg-transparent [field-sizing:content] text-[15px] leading-relaxed outline-none" data-testid="result-body" [value]="body()"></textarea>
          @if (transcript()) {
            <button type="button" class="self-start text-sm font-medium text-primary hover:underline" data-testid="result-transcript-toggle" (click)="transcriptOpen.set(!transcriptOpen())">
              {{ transcriptOpen() ? t('app.voiceNotes.hideTranscript') : t('app.voiceNotes.showTranscript') }}
            </button>
            @if (transcriptOpen()) {
              <p class="whitespace-pre-wrap rounded-lg bg-muted/60 p-3 text-sm text-muted-foreground" data-testid="result-transcript">{{ transcript() }}</p>
            }
          }
        } @else {
          <section class="flex flex-col gap-2">
            <div class="flex flex-wrap gap-2" data-testid="speaker-chips">
              @for (s of speakers(); track s.speakerId; let i = $index) {
                <span class="inline-flex items-center rounded-full border text-sm" [class.ring-2]="isSelected(s)" [class.ring-primary]="isSelected(s)" data-testid="speaker-chip" [attr.data-speaker]="s.speakerId">
                  @if (renaming() === s.speakerId) {
                    <input id="speaker-rename-input" class="h-8 w-40 rounded-full bg-transparent px-3 outline-none" maxlength="80" [placeholder]="t('app.voiceNotes.speakerNamePlaceholder')" [value]="draft()" (input)="draft.set($any($event.target).value)" (keydown.enter)="commitRename(s)" (keydown.escape)="renaming.set(null)" />
                    <button type="button" class="flex size-8 items-center justify-center rounded-full hover:bg-muted" data-testid="speaker-rename-commit" [attr.aria-label]="t('app.voiceNotes.saveStatusSaved')" (click)="commitRename(s)"><ui-icon name="check" [size]="14" /></button>
                    <button type="button" class="flex size-8 items-center justify-center rounded-full hover:bg-muted" [attr.aria-label]="t('app.voiceNotes.cancel')" (click)="renaming.set(null)"><ui-icon name="x" [size]="14" /></button>
                  } @else {
                    <button type="button" class="flex h-8 items-center gap-2 rounded-full pl-3 pr-2" [attr.aria-label]="t('app.voiceNotes.speakerSelectAction', { speaker: chipLabel(s, i) })" [attr.aria-pressed]="isSelected(s)" (click)="toggle(s)">
                      <span class="size-2.5 rounded-full" [style.background]="color(s) ?? 'hsl(var(--muted-foreground))'"></span>
                      <span data-testid="speaker-chip-label">{{ chipLabel(s, i) }}</span>
                    </button>
                    @if (!readOnly()) {
                      @if (suggested(s)) {
                        <button type="button" class="flex size-8 items-center justify-center rounded-full text-primary hover:bg-muted" data-testid="speaker-confirm" [attr.aria-label]="t('app.voiceNotes.speakerConfirm')" (click)="renameSpeaker.emit({ speakerId: s.speakerId, name: s.name! })"><ui-icon name="check" [size]="14" /></button>
                      }
                      <button type="button" class="flex size-8 items-center justify-center rounded-full text-muted-foreground hover:bg-muted" data-testid="speaker-rename" [attr.aria-label]="t('app.voiceNotes.speakerRenameAction', { speaker: chipLabel(s, i) })" (click)="openRename(s)"><ui-icon name="vnPencil" [size]="13" /></button>
                    }
                  }
                </span>
              }
            </div>
            @if (showHint()) {
              <p class="text-xs text-muted-foreground" data-testid="speaker-hint">{{ t('app.voiceNotes.speakerRenameHint') }}</p>
            }
            @if (selected().length > 0) {
              <div class="flex flex-wrap items-center gap-2 rounded-lg bg-muted/60 px-3 py-2 text-sm" data-testid="speaker-filter-bar">
                <span class="flex-1">{{ t('app.voiceNotes.speakerFilterCount', { count: selected().length }) }}</span>
                <button type="button" class="font-medium text-primary hover:underline" (click)="clearSelection()">{{ t('app.voiceNotes.speakerFilterReset') }}</button>
                @if (selected().length >= 2 && !readOnly()) {
                  <button type="button" class="h-8 rounded-md bg-primary px-3 text-xs font-medium text-primary-foreground" data-testid="speaker-merge" (click)="mergeOpen.set(true)">{{ t('app.voiceNotes.speakerMergeAction') }}</button>
                }
              </div>
            }
            @if (mergeOpen() && target(); as tgt) {
              <div class="flex flex-col gap-3 rounded-lg border bg-card p-4" data-testid="speaker-merge-panel">
                <p class="font-medium">{{ t('app.voiceNotes.speakerMergeQuestion', { count: selected().length, name: labelOf(tgt) }) }}</p>
                <p class="text-sm text-muted-foreground">{{ t('app.voiceNotes.speakerMergeBody') }}</p>
                <fieldset class="flex flex-col gap-1">
                  <legend class="mb-1 text-xs font-medium text-muted-foreground">{{ t('app.voiceNotes.speakerMergeTargetLabel') }}</legend>
                  @for (s of selected(); track s.speakerId) {
                    <label class="flex items-center gap-2 text-sm"><input type="radio" name="merge-target" [checked]="tgt.speakerId === s.speakerId" (change)="picked.set(s.speakerId)" />{{ labelOf(s) }}</label>
                  }
                </fieldset>
                <div class="flex justify-end gap-2">
                  <button type="button" class="h-8 rounded-md border px-3 text-sm" (click)="mergeOpen.set(false)">{{ t('app.voiceNotes.cancel') }}</button>
                  <button type="button" class="h-8 rounded-md bg-primary px-3 text-sm font-medium text-primary-foreground" data-testid="speaker-merge-confirm" (click)="confirmMerge(tgt)">{{ t('app.voiceNotes.speakerMergeConfirm') }}</button>
                </div>
              </div>
            }
            @if (declaredParticipants().length > 0) {
              <p class="text-xs text-muted-foreground" data-testid="speaker-declared">{{ t('app.voiceNotes.speakerDeclared', { names: declaredParticipants().join(', ') }) }}</p>
            }
            @if (detected().length > 0) {
              <p class="text-xs text-muted-foreground" data-testid="speaker-detected">{{ t('app.voiceNotes.speakerDetectedNames', { names: detected().join(', ') }) }}</p>
            }
          </section>

          <div class="flex gap-1 border-b" role="tablist">
            @for (tab of tabs; track tab) {
              <button type="button" role="tab" class="-mb-px border-b-2 px-3 py-2 text-sm font-medium" [class]="activeTab() === tab ? 'border-primary text-foreground' : 'border-transparent text-muted-foreground hover:text-foreground'" [attr.aria-selected]="activeTab() === tab" [attr.data-testid]="'tab-' + tab" (click)="activeTab.set(tab)">
                {{ tab === 'minutes' ? t('app.voiceNotes.tabMinutes') : t('app.voiceNotes.tabTranscript') }}
              </button>
            }
          </div>

          @if (activeTab() === 'minutes') {
            <div class="flex flex-col gap-5" data-testid="result-minutes">
              @if (summaryParagraphs().length > 0) {
                <section><h3 class="mb-2 text-sm font-semibold">{{ t('app.voiceNotes.sectionSummary') }}</h3>
                  @for (p of summaryParagraphs(); track $index) { <p class="mb-2 text-[15px] leading-relaxed" data-testid="summary-paragraph">{{ p }}</p> }
                </section>
              }
              <section><h3 class="mb-2 text-sm font-semibold">{{ t('app.voiceNotes.sectionDecisions') }}</h3>
                @for (d of decisions(); track $index) { <p class="flex gap-2 text-[15px]"><span class="text-primary">•</span>{{ d }}</p> } @empty { <p class="text-sm text-muted-foreground">{{ t('app.voiceNotes.noDecisions') }}</p> }
              </section>
              <section><h3 class="mb-2 text-sm font-semibold">{{ t('app.voiceNotes.sectionActions') }}</h3>
                @for (a of actions(); track $index) {
                  <div class="flex flex-wrap items-baseline gap-x-2 text-[15px]" data-testid="action-item"><span class="text-primary">•</span><span>{{ a.text }}</span>
                    @if (a.assignee) { <span class="rounded bg-muted px-1.5 text-xs">{{ a.assignee }}</span> }
                    @if (a.due) { <span class="text-xs text-muted-foreground">{{ t('app.voiceNotes.dueLabel') }} {{ a.due }}</span> }
                  </div>
                } @empty { <p class="text-sm text-muted-foreground">{{ t('app.voiceNotes.noActions') }}</p> }
              </section>
            </div>
          } @else {
            <div class="flex flex-col gap-3" data-testid="result-segments">
              @for (g of visibleSegments(); track $index) {
                <div class="flex flex-col gap-0.5" data-testid="segment">
                  <div class="flex items-baseline gap-2 text-xs">
                    <button type="button" class="font-semibold disabled:cursor-default" [style.color]="g.speakerColor || null" [disabled]="readOnly() || !speakerOf(g)" data-testid="segment-speaker" (click)="openRename(speakerOf(g)!)">{{ lineLabel(g) }}</button>
                    <span class="tabular-nums text-muted-foreground">{{ g.timestamp }}</span>
                  </div>
                  <p class="text-[15px] leading-relaxed">{{ g.text }}</p>
                </div>
              } @empty {
                <p class="text-sm text-muted-foreground">{{ t('app.voiceNotes.speakerFilterEmpty') }}</p>
              }
            </div>
          }
        }
      </div>
    </div>

    <footer class="flex items-center justify-between gap-2 border-t px-4 py-3">
      <button type="button" class="h-9 rounded-md border px-4 text-sm font-medium hover:bg-muted" data-testid="result-record-another" (click)="recordAnother.emit()">
        {{ readOnly() ? t('app.voiceNotes.history.backToList') : t('app.voiceNotes.recordAnother') }}
      </button>
      @if (!readOnly() || noteId()) {
        <button type="button" class="inline-flex h-9 items-center gap-2 rounded-md bg-primary px-4 text-sm font-medium text-primary-foreground disabled:opacity-60" data-testid="result-open-note" [disabled]="saveState() === 'saving'" (click)="openNote.emit()">
          @if (saveState() === 'saving') { <ui-icon name="spinnerGap" [size]="14" class="animate-spin" /> }
          {{ readOnly() ? t('app.voiceNotes.history.openNote') : t('app.voiceNotes.openNote') }}
        </button>
      }
    </footer>
  `,
})
export class VoiceResult {
  private readonly i18n = inject(I18n);
  private readonly host = inject(ElementRef<HTMLElement>);
  private readonly injector = inject(Injector);

  readonly mode = input.required<VoiceMode>();
  readonly noteResult = input<NoteResult | null>(null);
  readonly transcript = input('');
  readonly meeting = input<MeetingMinutes | null>(null);
  readonly segments = input<readonly TranscriptSegment[]>([]);
  readonly participants = input<readonly SpeakerEntry[]>([]);
  readonly declaredParticipants = input<readonly string[]>([]);
  readonly summaryDegraded = input(false);
  readonly saveState = input<SaveState>('idle');
  readonly readOnly = input(false);
  readonly noteId = input<string | null>(null);
  readonly viewCreatedAt = input('');

  readonly openNote = output<void>();
  readonly retrySave = output<void>();
  readonly recordAnother = output<void>();
  readonly renameSpeaker = output<{ speakerId: string; name: string }>();
  readonly mergeSpeakers = output<{ into: string; from: string[] }>();

  private readonly titleArea = viewChild<ElementRef<HTMLTextAreaElement>>('titleArea');
  private readonly bodyArea = viewChild<ElementRef<HTMLTextAreaElement>>('bodyArea');

  protected readonly tabs = ['minutes', 'transcript'] as const;
  protected readonly activeTab = signal<'minutes' | 'transcript'>('minutes');
  protected readonly transcriptOpen = signal(false);
  protected readonly title = signal('');
  protected readonly body = signal('');
  protected readonly renaming = signal<string | null>(null);
  protected readonly draft = signal('');
  protected readonly hintDismissed = signal(false);
  protected readonly selectedKeys = signal<ReadonlySet<string>>(new Set());
  protected readonly mergeOpen = signal(false);
  protected readonly picked = signal<string | null>(null);
  protected readonly copied = signal(false);
  private copiedTimer: ReturnType<typeof setTimeout> | null = null;
  private autoTitle: string | null = null;

  protected readonly speakers = computed(() => shownSpeakers(this.participants(), this.segments()));
  private readonly label = (n: number) => this.i18n.t('app.voiceNotes.speakerDefault', { n });
  private readonly named = (text: string) => insertNames(text, this.speakers(), this.label);

  protected readonly summaryParagraphs = computed(() => paragraphs(this.named(this.meeting()?.summary ?? '')));
  protected readonly decisions = computed(() => (this.meeting()?.decisions ?? []).map(this.named));
  protected readonly actions = computed(() => (this.meeting()?.actions ?? []).map((a) => ({ text: this.named(a.text), assignee: this.named(a.assignee), due: a.due })));
  protected readonly detected = computed(() => detectedNames(this.meeting(), this.speakers()));
  protected readonly selected = computed(() => this.speakers().filter((s) => this.selectedKeys().has(speakerKey(s.speakerId))));
  protected readonly target = computed(() => mergeTarget(this.selected(), this.picked()));
  protected readonly showHint = computed(() => !this.readOnly() && !this.hintDismissed() && this.speakers().some((s) => !s.name));
  protected readonly visibleSegments = computed(() => {
    const keys = this.selectedKeys();
    return keys.size === 0 ? this.segments() : this.segments().filter((g) => keys.has(speakerKey(segmentId(g))));
  });
  private readonly signature = computed(() => this.speakers().map((s) => `${s.speakerId}:${s.name ?? ''}:${s.confidence}`).join('|'));

  constructor() {
    // A new result seeds the view afresh.
    effect(() => {
      const content = this.noteResult() ?? this.meeting();
      untracked(() => this.seed(content));
    });
    // New speaker names re-derive an automatic meeting title, unless the title is no longer the automatic one.
    effect(() => {
      this.signature();
      untracked(() => {
        if (this.mode() !== 'meeting' || !this.meeting()?.summary || this.autoTitle === null) return;
        if (this.title() !== this.autoTitle) {
          this.autoTitle = null;
          return;
        }
        const next = this.meetingTitle();
        if (next !== this.title()) {
          this.title.set(next);
          this.autoTitle = next;
          this.growAfterRender();
        }
      });
    });
    // The rename field takes the focus when it opens.
    effect(() => {
      if (this.renaming()) queueMicrotask(() => (this.host.nativeElement.querySelector('#speaker-rename-input') as HTMLInputElement | null)?.focus());
    });
  }

  protected t(key: string, params?: Record<string, string | number>): string {
    return this.i18n.t(key, params);
  }

  private meetingTitle(): string {
    return deriveTitle(this.named(this.meeting()?.summary ?? '')) ?? this.t('app.voiceNotes.originMeeting');
  }

  private seed(content: NoteResult | MeetingMinutes | null): void {
    if (this.mode() === 'note') {
      const note = this.noteResult();
      this.title.set(note?.title ?? '');
      this.body.set((note?.bullets ?? []).map((b) => `- ${b}`).join('\n'));
      this.autoTitle = null;
    } else {
      const title = content && this.meeting()?.summary ? this.meetingTitle() : this.t('app.voiceNotes.originMeeting');
      this.title.set(title);
      this.autoTitle = title;
    }
    this.transcriptOpen.set(false);
    this.activeTab.set('minutes');
    this.renaming.set(null);
    this.selectedKeys.set(new Set());
    this.hintDismissed.set(false);
    this.mergeOpen.set(false);
    this.picked.set(null);
    this.growAfterRender();
  }

  private growAfterRender(): void {
    afterNextRender(() => this.grow(), { injector: this.injector });
  }

  protected grow(): void {
    // Where the engine sizes text areas to their content, that is the better answer (it follows every reflow).
    if (typeof CSS !== 'undefined' && CSS.supports?.('field-sizing', 'content')) return;
    for (const ref of [this.titleArea(), this.bodyArea()]) {
      const el = ref?.nativeElement;
      if (!el) continue;
      el.style.height = 'auto';
      el.style.height = `${el.scrollHeight}px`;
    }
  }

  protected labelOf(s: SpeakerEntry): string {
    const i = this.speakers().findIndex((x) => x.speakerId === s.speakerId);
    return hasConfirmedName(s) ? s.name! : defaultLabel(s, Math.max(0, i), this.offset(), this.label);
  }
  private offset(): number {
    return numberOffset(this.speakers());
  }
  protected chipLabel(s: SpeakerEntry, i: number): string {
    const base = defaultLabel(s, i, this.offset(), this.label);
    if (isSuggestion(s)) return this.t('app.voiceNotes.speakerSuggested', { speaker: base, name: s.name! });
    return s.name ?? base;
  }
  protected suggested(s: SpeakerEntry): boolean {
    return isSuggestion(s);
  }
  protected color(s: SpeakerEntry): string | null {
    return speakerColor(s, this.segments());
  }
  protected isSelected(s: SpeakerEntry): boolean {
    return this.selectedKeys().has(speakerKey(s.speakerId));
  }
  protected speakerOf(g: TranscriptSegment): SpeakerEntry | undefined {
    const key = speakerKey(segmentId(g));
    return this.speakers().find((s) => speakerKey(s.speakerId) === key);
  }
  protected lineLabel(g: TranscriptSegment): string {
    return segmentLabel(g, this.speakers(), this.label);
  }

  protected toggle(s: SpeakerEntry): void {
    const key = speakerKey(s.speakerId);
    const next = new Set(this.selectedKeys());
    if (next.has(key)) next.delete(key);
    else next.add(key);
    this.selectedKeys.set(next);
    if (next.size < 2) this.mergeOpen.set(false);
  }
  protected clearSelection(): void {
    this.selectedKeys.set(new Set());
    this.mergeOpen.set(false);
  }

  protected openRename(s: SpeakerEntry): void {
    if (this.readOnly()) return;
    this.draft.set(s.name ?? '');
    this.renaming.set(s.speakerId);
    this.hintDismissed.set(true);
  }
  protected commitRename(s: SpeakerEntry): void {
    const name = this.draft().trim();
    this.renaming.set(null);
    if (!name || (hasConfirmedName(s) && s.name === name)) return;
    this.renameSpeaker.emit({ speakerId: s.speakerId, name });
  }

  protected confirmMerge(target: SpeakerEntry): void {
    const from = this.selected().filter((s) => s.speakerId !== target.speakerId).map((s) => s.speakerId);
    this.mergeOpen.set(false);
    if (from.length === 0) return;
    this.mergeSpeakers.emit({ into: target.speakerId, from });
    this.selectedKeys.set(new Set());
    this.picked.set(null);
  }

  protected copy(): void {
    const text =
      this.mode() === 'note'
        ? `${this.title()}\n\n${this.body()}`.trim()
        : meetingCopyText(this.title(), this.meeting() ?? { summary: '', decisions: [], actions: [], participants: [] }, this.speakers(), this.label, {
            summary: this.t('app.voiceNotes.sectionSummary'),
            decisions: this.t('app.voiceNotes.sectionDecisions'),
            actions: this.t('app.voiceNotes.sectionActions'),
          });
    navigator.clipboard?.writeText(text).catch(() => undefined);
    this.copied.set(true);
    if (this.copiedTimer) clearTimeout(this.copiedTimer);
    this.copiedTimer = setTimeout(() => this.copied.set(false), COPIED_MS);
  }
}
