import { DOCUMENT } from '@angular/common';
import { ChangeDetectionStrategy, Component, inject } from '@angular/core';

import { injectWidgetStyles } from './features/help/widget/widget-styles';
import { LandingPage } from './features/public/landing/landing-page';
import { ConfirmDialog } from './shell/confirm-dialog.component';
import { KeyboardAccessory } from './shell/keyboard-accessory.component';
import { ToastHost } from './shell/toast.component';

/**
 * The root as the build renders it into the entry page: the start page with the frame's always-present hosts,
 * all empty. The browser app replaces it when it starts. The wrapper lets the page's head script hide the copy
 * before the first paint wherever the start page is not what the visitor will see. The page stands in place of a
 * router outlet, so that nothing in the copy looks like a routed screen to whoever watches the document.
 */
@Component({
  selector: 'app-root',
  imports: [LandingPage, ConfirmDialog, ToastHost, KeyboardAccessory],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { class: 'block min-h-screen' },
  template: `
    <div class="prerendered-start">
      <div class="desktop-mac-drag-strip" data-desktop-drag-region aria-hidden="true"></div>
      <app-home-page />
      <app-confirm-dialog />
      <app-toast />
      <app-keyboard-accessory />
      <div class="sr-only" role="status" aria-live="polite"></div>
    </div>
  `,
})
export class PrerenderedApp {
  constructor() {
    // The help panel's sheet, so that the panel finds it in place and never adds a second one.
    injectWidgetStyles(inject(DOCUMENT));
  }
}
