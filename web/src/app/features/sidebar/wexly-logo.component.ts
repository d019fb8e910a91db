import { ChangeDetectionStrategy, Component, input } from '@angular/core';

let nextId = 0;

/** The product's mark: a rounded square in the brand gradient, a tilted grid of four strokes and the initial. */
@Component({
  selector: 'app-wexly-logo',
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { class: 'inline-flex shrink-0', 'aria-hidden': 'true' },
  template: `
    <svg viewBox="0 0 40 40" [attr.width]="size()" [attr.height]="size()" focusable="false">
      <defs>
        <linearGradient [attr.id]="gradientId" x1="0" y1="0" x2="1" y2="1">
          <stop offset="0" stop-color="#e8654a" />
          <stop offset="1" stop-color="#d44a2e" />
        </linearGradient>
      </defs>
      <rect width="40" height="40" rx="10" [attr.fill]="'url(#' + gradientId + ')'" />
      <g stroke="#fff" stroke-opacity="0.35" stroke-width="1.6" stroke-linecap="round" transform="rotate(-12 20 20)">
        <line x1="14" y1="7" x2="14" y2="33" />
        <line x1="26" y1="7" x2="26" y2="33" />
        <line x1="7" y1="14" x2="33" y2="14" />
        <line x1="7" y1="26" x2="33" y2="26" />
      </g>
      <text x="20" y="26.5" text-anchor="middle" font-size="18" font-weight="700" fill="#fff" font-family="Outfit, Inter, sans-serif">W</text>
    </svg>
  `,
})
export class WexlyLogo {
  readonly size = input(28);
  protected readonly gradientId = `wexly-logo-${++nextId}`;
}
