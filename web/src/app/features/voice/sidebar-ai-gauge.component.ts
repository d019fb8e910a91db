import { ChangeDetectionStrategy, Component, DestroyRef, effect, inject, output, signal, untracked } from '@angular/core';

import { I18n } from '../../i18n/i18n';
import { AuthStore } from '../../stores/auth.store';
import { Transcription } from './transcription.service';
import { formatEuro, gaugePercent, type TranscriptionUsage } from './voice-rules';

/** The sidebar footer's read-out of this month's voice transcription use; a press opens the voice notes. */
@Component({
  selector: 'app-sidebar-ai-gauge',
  providers: [Transcription],
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `
    @if (usage(); as u) {
      <button
        type="button"
        data-testid="sidebar-ai-gauge"
        class="mb-1 flex w-full flex-col gap-1 rounded-lg px-2 py-1.5 text-left hover:bg-sidebar-accent"
        [title]="t('app.sidebar.aiUsageTitle')"
        [attr.aria-label]="t('app.sidebar.aiUsageTitle')"
        (click)="open.emit()"
      >
        <span class="flex items-baseline justify-between gap-2 text-[11px]">
          <span class="opacity-70">{{ t('app.sidebar.aiUsage') }}</span>
          <span class="font-medium tabular-nums" data-testid="sidebar-ai-cost">{{ euro(u.monthCostEur) }}</span>
        </span>
        <span class="h-1 overflow-hidden rounded-full bg-sidebar-border">
          <span class="block h-full rounded-full bg-sidebar-primary" data-testid="sidebar-ai-bar" [style.width.%]="percent(u)"></span>
        </span>
      </button>
    }
  `,
})
export class SidebarAiGauge {
  private readonly i18n = inject(I18n);
  private readonly auth = inject(AuthStore);
  private readonly transcription = inject(Transcription);

  readonly open = output<void>();
  protected readonly usage = signal<TranscriptionUsage | null>(null);
  private asked = false;

  constructor() {
    const destroy = inject(DestroyRef);
    effect(() => {
      if (!this.auth.user() || this.asked) return;
      this.asked = true;
      untracked(() => {
        const sub = this.transcription.getUsage().subscribe({ next: (u) => this.usage.set(u), error: () => undefined });
        destroy.onDestroy(() => sub.unsubscribe());
      });
    });
  }

  protected t(key: string): string {
    return this.i18n.t(key);
  }
  protected euro(n: number): string {
    return formatEuro(n);
  }
  protected percent(u: TranscriptionUsage): number {
    return gaugePercent(u.secondsUsed, u.secondsLimit);
  }
}
