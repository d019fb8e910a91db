import { A11yModule } from '@angular/cdk/a11y';
import { ChangeDetectionStrategy, Component, inject, input, output } from '@angular/core';

import { UiStore } from '../../shell/ui.store';
import { UiSheetHandle } from '../../ui/sheet-handle.component';
import { UiSheet } from '../../ui/sheet.directive';

const WIDTHS = { sm: 'max-w-sm', md: 'max-w-md', lg: 'max-w-lg' } as const;

/**
 * The frame of the sharing dialogs: a centred panel over a blurred backdrop on wide screens, a bottom sheet with
 * a handle on narrow ones, resting at `sheetStops`. A click on the backdrop or Escape asks to close; a sheet swiped
 * away says so on its own.
 */
@Component({
  selector: 'app-sharing-dialog-frame',
  imports: [A11yModule, UiSheet, UiSheetHandle],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { '(document:keydown.escape)': 'dismiss.emit()' },
  template: `
    <div class="fixed inset-0 z-[110] bg-black/40 backdrop-blur-sm" data-testid="dialog-backdrop" (click)="dismiss.emit()"></div>
    <div
      role="dialog"
      aria-modal="true"
      [attr.aria-labelledby]="labelledBy()"
      [attr.data-testid]="testId()"
      cdkTrapFocus
      [cdkTrapFocusAutoCapture]="true"
      [class]="
        mobile()
          ? 'fixed inset-x-0 bottom-0 z-[111] flex flex-col rounded-t-2xl border-t bg-popover text-popover-foreground shadow-xl ' + sheetHeight()
          : 'fixed left-1/2 top-1/2 z-[111] flex w-[calc(100%-2rem)] -translate-x-1/2 -translate-y-1/2 flex-col rounded-xl border bg-popover text-popover-foreground shadow-xl ' + maxWidth() + ' ' + wideHeight()
      "
      [uiSheet]="mobile() ? sheetStops() : null"
      [sheetOpenAt]="sheetOpenAt()"
      (swipedAway)="swipedAway.emit()"
    >
      @if (mobile()) {
        <ui-sheet-handle />
      }
      <ng-content />
    </div>
  `,
})
export class SharingDialogFrame {
  readonly testId = input.required<string>();
  readonly labelledBy = input<string>();
  readonly width = input<keyof typeof WIDTHS>('md');
  /** Sheet height on narrow screens, as a Tailwind class. */
  readonly sheetHeight = input('max-h-[90dvh]');
  readonly wideHeight = input('max-h-[80vh]');
  /** Heights the sheet rests at on narrow screens (fractions of the viewport), and the one it opens at. */
  readonly sheetStops = input('0 1');
  readonly sheetOpenAt = input<string>();
  readonly dismiss = output<void>();
  readonly swipedAway = output<void>();
  protected readonly mobile = inject(UiStore).isMobile;
  protected maxWidth(): string {
    return WIDTHS[this.width()];
  }
}

/** Initials of a person: the first letters of the first two words of the name. */
export function initialsOf(first?: string | null, last?: string | null): string {
  const words = [first, last]
    .join(' ')
    .trim()
    .split(/\s+/)
    .filter(Boolean);
  return words
    .slice(0, 2)
    .map((w) => w[0]!.toUpperCase())
    .join('');
}
