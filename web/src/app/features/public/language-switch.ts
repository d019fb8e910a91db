import { ChangeDetectionStrategy, Component, input, output } from '@angular/core';

import type { Locale } from '../../i18n/locale';

/**
 * The FR / EN switch of the public pages' navigation bars; the active language is marked. The reading pages'
 * theme colours are its default; a page with a palette of its own sets the `--switch-*` properties on it.
 */
@Component({
  selector: 'app-language-switch',
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { role: 'group', 'aria-label': 'Language' },
  template: `
    @for (l of order(); track l) {
      <button type="button" [class.active]="locale() === l" [attr.aria-pressed]="locale() === l" (click)="choose.emit(l)">
        {{ l.toUpperCase() }}
      </button>
    }
  `,
  styles: `
    :host {
      display: inline-flex;
      border: 1px solid var(--switch-border, hsl(var(--border)));
      border-radius: 999px;
      padding: 2px;
    }
    button {
      border: 0;
      background: none;
      color: var(--switch-muted, hsl(var(--muted-foreground)));
      font: inherit;
      font-size: 0.75rem;
      font-weight: 600;
      padding: var(--switch-pad, 0.15rem 0.5rem);
      border-radius: 999px;
      cursor: pointer;
    }
    button.active {
      background: var(--switch-active-bg, hsl(var(--muted)));
      color: var(--switch-active-fg, hsl(var(--foreground)));
    }
  `,
})
export class LanguageSwitch {
  readonly locale = input.required<Locale>();
  /** The order of the buttons. */
  readonly order = input<readonly Locale[]>(['en', 'fr']);
  readonly choose = output<Locale>();
}
