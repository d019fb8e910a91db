import { ChangeDetectionStrategy, Component, computed, inject, input, output } from '@angular/core';

import { I18n } from '../../i18n/i18n';
import { UiIcon } from '../../ui/icon.component';
import { provideVoiceIcons } from './voice-icons';
import { barHeights, formatElapsed, WEIGHTS } from './voice-rules';

export type VoicePhase = 'idle' | 'recording' | 'paused' | 'processing';

/** The round record button with its elapsed time, pause control, level meter and status line. */
@Component({
  selector: 'app-voice-record-button',
  imports: [UiIcon],
  providers: [provideVoiceIcons()],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { class: 'flex flex-col items-center gap-4' },
  styles: `
    .vn-ring { animation: vn-ping 1.8s cubic-bezier(0, 0, 0.2, 1) infinite; }
    @keyframes vn-ping { 75%, 100% { transform: scale(1.6); opacity: 0; } }
    .vn-bar { transition: height 90ms ease-out; }
    @media (prefers-reduced-motion: reduce) { .vn-ring { animation: none; } .vn-bar { transition: none; } }
  `,
  template: `
    <div class="h-6 text-lg font-semibold tabular-nums" data-testid="voice-elapsed" [class.text-destructive]="phase() === 'recording'" [class.text-muted-foreground]="phase() !== 'recording'">
      @if (phase() !== 'idle') { {{ elapsed() }} }
    </div>
    <div class="flex items-center gap-4">
      <span class="size-11"></span>
      <div class="relative flex size-24 items-center justify-center">
        @if (phase() === 'recording') {
          <span class="vn-ring absolute inset-0 rounded-full bg-destructive/25" aria-hidden="true"></span>
          <span class="absolute inset-0 rounded-full bg-destructive/15 transition-transform" aria-hidden="true" [style.transform]="'scale(' + halo() + ')'"></span>
        }
        <button
          type="button"
          data-testid="voice-record"
          class="relative flex size-20 items-center justify-center rounded-full shadow-lg transition-colors focus-visible:outline-none focus-visible:ring-4 focus-visible:ring-ring/40 disabled:opacity-70"
          [class]="active() ? 'bg-destructive text-white hover:bg-destructive/90' : 'bg-primary text-primary-foreground hover:bg-primary/90'"
          [disabled]="phase() === 'processing'"
          [attr.aria-label]="active() ? t('app.voiceNotes.stop') : t('app.voiceNotes.tapToRecord')"
          (click)="active() ? stopRequested.emit() : startRequested.emit()"
        >
          @if (phase() === 'processing') {
            <ui-icon name="spinnerGap" [size]="30" class="animate-spin" />
          } @else if (active()) {
            <ui-icon name="vnStop" [size]="28" />
          } @else {
            <ui-icon name="vnMic" [size]="32" />
          }
        </button>
      </div>
      @if (active()) {
        <button
          type="button"
          data-testid="voice-pause"
          class="flex size-11 items-center justify-center rounded-full border bg-background text-foreground shadow-sm hover:bg-muted"
          [attr.aria-label]="phase() === 'paused' ? t('app.voiceNotes.resume') : t('app.voiceNotes.pause')"
          (click)="phase() === 'paused' ? resumeRequested.emit() : pauseRequested.emit()"
        >
          <ui-icon [name]="phase() === 'paused' ? 'vnPlay' : 'vnPause'" [size]="18" />
        </button>
      } @else {
        <span class="size-11"></span>
      }
    </div>
    <div class="flex h-11 items-center gap-[3px]" aria-hidden="true" data-testid="voice-meter">
      @for (h of bars(); track $index) {
        <span class="vn-bar w-1 rounded-full" [style.height.px]="h" [class]="phase() === 'recording' ? 'bg-destructive' : 'bg-muted-foreground/40'"></span>
      }
    </div>
    <p class="text-sm font-medium text-muted-foreground" data-testid="voice-status" aria-live="polite">{{ status() }}</p>
  `,
})
export class VoiceRecordButton {
  private readonly i18n = inject(I18n);

  readonly phase = input.required<VoicePhase>();
  readonly elapsedMs = input(0);
  readonly audioLevel = input(0);
  readonly creditRemainingSeconds = input<number | null>(null);
  readonly creditLimitSeconds = input<number | null>(null);

  readonly startRequested = output<void>();
  readonly stopRequested = output<void>();
  readonly pauseRequested = output<void>();
  readonly resumeRequested = output<void>();

  protected readonly active = computed(() => this.phase() === 'recording' || this.phase() === 'paused');
  protected readonly elapsed = computed(() => formatElapsed(this.elapsedMs()));
  protected readonly halo = computed(() => 1 + 0.25 * this.audioLevel());
  protected readonly bars = computed(() => {
    const phase = this.phase();
    if (phase === 'processing') return WEIGHTS.map(() => 6);
    return barHeights(phase === 'recording' ? this.audioLevel() : 0);
  });
  protected readonly status = computed(() => {
    switch (this.phase()) {
      case 'recording': return this.t('app.voiceNotes.recording');
      case 'paused': return this.t('app.voiceNotes.pausedLabel');
      case 'processing': return this.t('app.voiceNotes.processing');
      default: return this.t('app.voiceNotes.tapToRecord');
    }
  });

  protected t(key: string): string {
    return this.i18n.t(key);
  }
}
