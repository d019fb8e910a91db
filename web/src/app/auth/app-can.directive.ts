import { Directive, effect, ElementRef, inject, input, TemplateRef, ViewContainerRef } from '@angular/core';

import { Authz } from './authz';

/** Renders its template while the permission is granted, following claim changes. */
@Directive({ selector: '[appCan]' })
export class AppCanDirective {
  readonly appCan = input.required<string>();
  private readonly authz = inject(Authz);
  private readonly template = inject(TemplateRef<unknown>);
  private readonly view = inject(ViewContainerRef);
  private shown = false;

  constructor() {
    effect(() => {
      const allowed = this.authz.canSignal(this.appCan())();
      if (allowed && !this.shown) {
        this.view.createEmbeddedView(this.template);
        this.shown = true;
      } else if (!allowed && this.shown) {
        this.view.clear();
        this.shown = false;
      }
    });
  }
}

/**
 * Disables its element while the permission is refused, with `aria-disabled` and the reason as its title; when
 * the permission returns it takes back exactly what it set.
 */
@Directive({ selector: '[appCanOrDisable]' })
export class AppCanOrDisableDirective {
  readonly appCanOrDisable = input.required<string>();
  readonly disabledReason = input<string | undefined>(undefined);
  private readonly authz = inject(Authz);
  private readonly el = inject<ElementRef<HTMLElement>>(ElementRef);
  private set: { disabled: boolean; aria: boolean; title: string | null; previousTitle: string | null } | null = null;

  constructor() {
    effect(() => {
      const allowed = this.authz.canSignal(this.appCanOrDisable())();
      const reason = this.disabledReason();
      if (!allowed) this.disable(reason);
      else this.restore();
    });
  }

  private disable(reason: string | undefined): void {
    const el = this.el.nativeElement as HTMLElement & { disabled?: boolean };
    this.restore();
    const mark = { disabled: false, aria: false, title: null as string | null, previousTitle: el.getAttribute('title') };
    if ('disabled' in el && !el.disabled) {
      el.disabled = true;
      mark.disabled = true;
    }
    if (el.getAttribute('aria-disabled') !== 'true') {
      el.setAttribute('aria-disabled', 'true');
      mark.aria = true;
    }
    if (reason) {
      el.setAttribute('title', reason);
      mark.title = reason;
    }
    this.set = mark;
  }

  private restore(): void {
    if (!this.set) return;
    const el = this.el.nativeElement as HTMLElement & { disabled?: boolean };
    if (this.set.disabled) el.disabled = false;
    if (this.set.aria) el.removeAttribute('aria-disabled');
    if (this.set.title !== null && el.getAttribute('title') === this.set.title) {
      if (this.set.previousTitle !== null) el.setAttribute('title', this.set.previousTitle);
      else el.removeAttribute('title');
    }
    this.set = null;
  }
}
