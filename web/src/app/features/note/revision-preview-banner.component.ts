import { ChangeDetectionStrategy, Component, computed, inject, input, output, signal } from '@angular/core';

import { I18n } from '../../i18n/i18n';
import type { Revision } from '../../stores/records';
import { HlmButton } from '../../ui/button.directive';
import { UiIcon } from '../../ui/icon.component';

const REVISION_TIME = new Intl.DateTimeFormat('en-US', { month: 'short', day: 'numeric', hour: 'numeric', minute: '2-digit' });

/** "Mar 5, 3:07 PM": the revision time as the banner shows it. */
export function revisionTime(createdAt: string): string {
  const ms = Date.parse(createdAt);
  return Number.isFinite(ms) ? REVISION_TIME.format(ms).replace(' at ', ', ') : '';
}

/** Above a revision being looked at: whose and when, and the way back, to the comparison or to restoring it. */
@Component({
  selector: 'app-revision-preview-banner',
  imports: [HlmButton, UiIcon],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { class: 'block', 'data-testid': 'revision-preview-banner' },
  template: `
    <div class="flex flex-wrap items-center gap-x-3 gap-y-2 border-b border-primary/20 bg-primary/5 px-4 py-2 text-sm">
      <ui-icon name="history" [size]="15" class="shrink-0 text-primary" />
      <!-- Where the line is too short for the sentence, the buttons go together to a line of their own. -->
      <span class="min-w-48 flex-1">
        {{ t('app.revisionBanner.viewing') }} <strong class="font-semibold">{{ time() }}</strong>
        @if (revision().editedByName) { {{ t('app.revisionBanner.by') }} {{ revision().editedByName }} }
      </span>
      <span class="flex flex-wrap items-center gap-2">
        @if (confirmingRestore()) {
          <span class="text-muted-foreground" data-testid="restore-question">{{ t('app.revisionBanner.restoreConfirmText') }}</span>
          <button hlmBtn size="sm" type="button" data-testid="revision-restore-confirm" (click)="confirm()">{{ t('app.revisionBanner.confirm') }}</button>
          <button hlmBtn variant="ghost" size="sm" type="button" (click)="confirmingRestore.set(false)">{{ t('app.revisionBanner.cancel') }}</button>
        } @else {
          <button hlmBtn variant="default" size="sm" type="button" data-testid="revision-restore" (click)="confirmingRestore.set(true)">
            {{ t('app.revisionBanner.restore') }}
          </button>
          <button hlmBtn variant="outline" size="sm" type="button" data-testid="revision-compare" (click)="compare.emit()">
            {{ t('app.revisionBanner.compare') }}
          </button>
          <button hlmBtn variant="ghost" size="sm" type="button" data-testid="revision-back" (click)="back.emit()">
            {{ t('app.revisionBanner.back') }}
          </button>
        }
      </span>
    </div>
  `,
})
export class RevisionPreviewBanner {
  private readonly i18n = inject(I18n);

  readonly revision = input.required<Revision>();
  readonly restore = output<void>();
  readonly compare = output<void>();
  readonly back = output<void>();

  protected readonly confirmingRestore = signal(false);
  protected readonly time = computed(() => revisionTime(this.revision().createdAt));

  protected t(key: string): string {
    return this.i18n.t(key);
  }

  protected confirm(): void {
    this.confirmingRestore.set(false);
    this.restore.emit();
  }
}
