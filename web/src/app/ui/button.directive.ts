import { computed, Directive, input } from '@angular/core';

import { buttonVariants, cn, type ButtonVariants } from './recipes';

/** The button recipe on a `button` or `a`: `<button hlmBtn variant="outline" size="sm">`. */
@Directive({
  selector: '[hlmBtn]',
  host: {
    'data-slot': 'button',
    '[class]': 'classes()',
  },
})
export class HlmButton {
  readonly variant = input<ButtonVariants['variant']>('default');
  readonly size = input<ButtonVariants['size']>('default');
  readonly userClass = input<string>('', { alias: 'class' });

  protected readonly classes = computed(() =>
    cn(buttonVariants({ variant: this.variant(), size: this.size() }), this.userClass()),
  );
}
