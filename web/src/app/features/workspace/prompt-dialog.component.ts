import { A11yModule } from '@angular/cdk/a11y';
import { ChangeDetectionStrategy, Component, computed, effect, ElementRef, inject, untracked, viewChild } from '@angular/core';

import { I18n } from '../../i18n/i18n';
import { DialogService } from '../../shell/dialog.service';
import { HlmButton } from '../../ui/button.directive';

export interface PromptFields {
  readonly title: string;
  readonly message?: string;
  readonly placeholder?: string;
  readonly defaultValue?: string;
  readonly cancelText?: string;
  readonly confirmText?: string;
}

const text = (v: unknown) => (typeof v === 'string' ? v : undefined);

/** Reads the prompt options the dialog service holds, keeping only text fields. */
export function promptFields(options: Readonly<Record<string, unknown>> | null): PromptFields | null {
  if (!options) return null;
  return {
    title: text(options['title']) ?? '',
    message: text(options['message']),
    placeholder: text(options['placeholder']),
    defaultValue: text(options['defaultValue']),
    cancelText: text(options['cancelText']),
    confirmText: text(options['confirmText']),
  };
}

/** The page's one text prompt, above every other overlay: Enter answers the text, Escape or the backdrop null. */
@Component({
  selector: 'app-prompt-dialog',
  imports: [A11yModule, HlmButton],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { '(document:keydown.escape)': 'onEscape()' },
  template: `
    @if (options(); as o) {
      <div class="fixed inset-0 z-[200] bg-black/40 backdrop-blur-sm" data-testid="prompt-backdrop" (click)="answer(null)"></div>
      <form
        role="dialog"
        aria-modal="true"
        aria-labelledby="prompt-title"
        cdkTrapFocus
        data-testid="prompt-dialog"
        class="fixed inset-x-0 bottom-0 z-[201] rounded-t-2xl border bg-popover p-5 text-popover-foreground shadow-2xl sm:inset-x-auto sm:bottom-auto sm:left-1/2 sm:top-1/2 sm:w-[calc(100%-2rem)] sm:max-w-sm sm:-translate-x-1/2 sm:-translate-y-1/2 sm:rounded-xl"
        (submit)="$event.preventDefault(); answer(field.value)"
      >
        <h2 id="prompt-title" class="text-base font-semibold">{{ o.title }}</h2>
        @if (o.message) {
          <p class="mt-1 text-sm text-muted-foreground">{{ o.message }}</p>
        }
        <input #field data-testid="prompt-input" class="mt-4 h-10 w-full rounded-md border bg-background px-3 text-sm outline-none focus:ring-2 focus:ring-ring/40" [placeholder]="o.placeholder ?? ''" [value]="o.defaultValue ?? ''" />
        <div class="mt-5 flex justify-end gap-2">
          <button hlmBtn variant="outline" type="button" data-testid="prompt-cancel" (click)="answer(null)">{{ o.cancelText ?? cancel() }}</button>
          <button hlmBtn type="submit" data-testid="prompt-ok">{{ o.confirmText ?? 'OK' }}</button>
        </div>
      </form>
    }
  `,
})
export class PromptDialog {
  private readonly dialogs = inject(DialogService);
  private readonly i18n = inject(I18n);
  private readonly field = viewChild<ElementRef<HTMLInputElement>>('field');
  protected readonly options = computed(() => promptFields(this.dialogs.promptOptions()));
  protected readonly cancel = computed(() => {
    const t = this.i18n.t('app.moveDialog.cancel');
    return t.startsWith('app.') ? 'Cancel' : t;
  });

  constructor() {
    effect(() => {
      const input = this.field();
      if (!input) return;
      untracked(() =>
        setTimeout(() => {
          input.nativeElement.focus();
          input.nativeElement.select();
        }, 50),
      );
    });
  }

  answer(value: string | null): void {
    this.dialogs.promptDialogResult(value);
  }

  protected onEscape(): void {
    if (this.options()) this.answer(null);
  }
}
