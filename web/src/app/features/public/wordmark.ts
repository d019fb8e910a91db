import { ChangeDetectionStrategy, Component, input } from '@angular/core';

/** The Wexly mark on a link of the marketing pages: the icon and the name with its accent. */
@Component({
  selector: 'a[appWordmark]',
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { class: 'mk-logo', 'aria-label': 'Wexly' },
  template: `<img src="/favicon.svg" alt="" [width]="size()" [height]="size()" /><span>Wex<span class="accent">ly</span></span>`,
  styles: `
    .accent {
      color: var(--mk-accent);
    }
  `,
})
export class Wordmark {
  readonly size = input(28);
}
