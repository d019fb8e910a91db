import { A11yModule } from '@angular/cdk/a11y';
import { ChangeDetectionStrategy, Component, computed, inject } from '@angular/core';

import { I18n } from '../i18n/i18n';
import { HlmButton } from '../ui/button.directive';
import { UiIcon } from '../ui/icon.component';
import { UiSheetHandle } from '../ui/sheet-handle.component';
import { UiSheet } from '../ui/sheet.directive';
import { DialogService } from './dialog.service';
import { UiStore } from './ui.store';

/**
 * The page's one confirm dialog: a centred card on wide screens, a bottom sheet on phones. Enter confirms,
 * Escape, the backdrop and dragging the sheet down cancel.
 */
@Component({
  selector: 'app-confirm-dialog',
  imports: [A11yModule, HlmButton, UiIcon, UiSheet, UiSheetHandle],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { '(document:keydown)': 'onKeydown($event)' },
  template: `
    @if (options(); as o) {
      <div
        class="fixed inset-0 z-[100] bg-black/40 backdrop-blur-sm"
        data-testid="confirm-backdrop"
        (click)="cancel()"
      ></div>
      <div
        role="alertdialog"
        aria-modal="true"
        [attr.aria-labelledby]="'confirm-title'"
        [attr.aria-describedby]="o.message ? 'confirm-message' : null"
        cdkTrapFocus
        [cdkTrapFocusAutoCapture]="true"
        [class]="
          mobile()
            ? 'wexly-sheet fixed inset-x-0 bottom-0 z-[101] rounded-t-2xl border-t bg-popover text-popover-foreground shadow-xl safe-area-pb'
            : 'fixed left-1/2 top-1/2 z-[101] w-[calc(100%-2rem)] max-w-sm -translate-x-1/2 -translate-y-1/2 rounded-xl border bg-popover text-popover-foreground shadow-xl'
        "
        [style.min-height]="mobile() ? '50vh' : null"
        [uiSheet]="mobile() ? '0 0.5' : null"
        (swipedAway)="cancel()"
      >
        @if (mobile()) {
          <ui-sheet-handle data-testid="sheet-handle" />
        }
        <div class="flex items-start gap-3 p-5">
          <span
            class="mt-0.5 flex size-9 shrink-0 items-center justify-center rounded-full"
            [class]="destructive() ? 'bg-destructive/10 text-destructive' : 'bg-primary/10 text-primary'"
          >
            <ui-icon name="warning" [size]="20" />
          </span>
          <div class="min-w-0 flex-1">
            <h2 id="confirm-title" class="text-base font-semibold leading-6">{{ o.title }}</h2>
            @if (o.message) {
              <p id="confirm-message" class="mt-1.5 text-sm text-muted-foreground">{{ o.message }}</p>
            }
          </div>
          <button hlmBtn variant="ghost" size="icon-sm" type="button" [attr.aria-label]="texts().close" (click)="cancel()">
            <ui-icon name="x" />
          </button>
        </div>
        <div class="flex justify-end gap-2 px-5 pb-5">
          <button hlmBtn variant="outline" type="button" data-testid="confirm-cancel" (click)="cancel()">
            {{ o.cancelText ?? texts().cancel }}
          </button>
          <button
            hlmBtn
            [variant]="destructive() ? 'destructive' : 'default'"
            type="button"
            data-testid="confirm-ok"
            (click)="confirm()"
          >
            {{ o.confirmText ?? texts().confirm }}
          </button>
        </div>
      </div>
    }
  `,
})
export class ConfirmDialog {
  private readonly dialogs = inject(DialogService);
  private readonly ui = inject(UiStore);
  private readonly i18n = inject(I18n);

  /** The buttons a caller leaves unnamed speak the page's language. */
  protected readonly texts = computed(() => ({
    cancel: this.i18n.t('app.confirm.cancel'),
    confirm: this.i18n.t('app.confirm.confirm'),
    close: this.i18n.t('app.sharing.close'),
  }));
  protected readonly options = computed(() => this.dialogs.confirmOptions());
  protected readonly mobile = this.ui.isMobile;
  protected readonly destructive = computed(() => this.options()?.variant === 'destructive');

  confirm(): void {
    this.dialogs.confirmDialogResult(true);
  }

  cancel(): void {
    this.dialogs.confirmDialogResult(false);
  }

  protected onKeydown(event: KeyboardEvent): void {
    if (!this.options()) return;
    if (event.key === 'Escape') {
      event.preventDefault();
      this.cancel();
    } else if (event.key === 'Enter') {
      event.preventDefault();
      this.confirm();
    }
  }
}
