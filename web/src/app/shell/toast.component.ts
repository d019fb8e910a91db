import { ChangeDetectionStrategy, Component, computed, inject } from '@angular/core';
import { ShieldExclamationPoint } from 'lucide';

import { I18n } from '../i18n/i18n';
import { outlineGlyph, provideChildIcons } from '../ui/icons';
import { UiIcon } from '../ui/icon.component';
import { PERMISSION_DENIED_TITLE, ToastService, type Toast } from './toast.service';

const TOAST_ICONS = { shieldWarning: outlineGlyph(ShieldExclamationPoint) };

const LOOKS = {
  success: { icon: 'checkCircle', classes: 'border-green-500/30 bg-green-50 text-green-900 dark:bg-green-950/80 dark:text-green-100' },
  error: { icon: 'warningCircle', classes: 'border-red-500/30 bg-red-50 text-red-900 dark:bg-red-950/80 dark:text-red-100' },
  warning: { icon: 'warning', classes: 'border-yellow-500/30 bg-yellow-50 text-yellow-900 dark:bg-yellow-950/80 dark:text-yellow-100' },
  info: { icon: 'info', classes: 'border-blue-500/30 bg-blue-50 text-blue-900 dark:bg-blue-950/80 dark:text-blue-100' },
} as const;

/** The column of toasts at the bottom right. */
@Component({
  selector: 'app-toast',
  imports: [UiIcon],
  changeDetection: ChangeDetectionStrategy.OnPush,
  providers: [provideChildIcons(TOAST_ICONS)],
  styles: `
    @keyframes toast-in {
      from { transform: translateX(110%); opacity: 0; }
    }
    .toast { animation: toast-in var(--motion-duration-toast) var(--motion-easing-standard) both; }
  `,
  template: `
    <div class="pointer-events-none fixed bottom-4 right-4 z-[110] flex flex-col items-end gap-2 safe-area-bottom-offset">
      @for (t of toasts(); track t.id) {
        <div
          class="toast pointer-events-auto flex w-[min(400px,calc(100vw-2rem))] min-w-[300px] items-start gap-3 rounded-lg border p-3 shadow-lg"
          [class]="look(t).classes"
          [attr.role]="t.severity === 'error' ? 'alert' : 'status'"
          [attr.data-severity]="t.severity"
          data-testid="toast"
        >
          <ui-icon class="mt-0.5" [name]="look(t).icon" [size]="20" />
          <div class="min-w-0 flex-1">
            @if (t.title) {
              <p class="text-sm font-semibold">{{ t.title }}</p>
            }
            <p class="text-sm break-words">{{ t.message }}</p>
          </div>
          <button
            type="button"
            class="rounded-md p-1 opacity-70 hover:opacity-100"
            [attr.aria-label]="closeLabel()"
            (click)="dismiss(t.id)"
          >
            <ui-icon name="x" />
          </button>
        </div>
      }
    </div>
  `,
})
export class ToastHost {
  private readonly service = inject(ToastService);
  private readonly i18n = inject(I18n);
  protected readonly toasts = this.service.toasts;
  protected readonly closeLabel = computed(() => this.i18n.t('app.sharing.close'));

  protected look(t: Toast): { icon: string; classes: string } {
    if (t.title === PERMISSION_DENIED_TITLE) return { icon: 'shieldWarning', classes: LOOKS.error.classes };
    return LOOKS[t.severity];
  }

  protected dismiss(id: string): void {
    this.service.dismiss(id);
  }
}
