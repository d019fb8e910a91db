import { ChangeDetectionStrategy, Component, inject, input } from '@angular/core';

import { I18n } from '../../i18n/i18n';

/** A drawn Mac window of the app showing a weekly review; a picture, named by `label` or hidden from readers. */
@Component({
  selector: 'app-mac-window',
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: {
    class: 'mk-window',
    '[attr.role]': "label() ? 'img' : null",
    '[attr.aria-label]': 'label() || null',
    '[attr.aria-hidden]': "label() ? null : 'true'",
  },
  template: `
    <div class="mk-window-bar"><i></i><i></i><i></i><span>{{ t('mac.mockupTitle') }} — Wexly</span></div>
    <div class="mw-body">
      <aside>
        @for (n of [1, 2, 3, 4]; track n) {
          <p class="mk-side-item" [class.active]="n === 2">{{ t('mac.mockupSidebarItem' + n) }}</p>
        }
      </aside>
      <div class="mw-note">
        <small>{{ t('mac.mockupNote') }}</small>
        <p>• {{ t('mac.mockupLine1') }}</p>
        <p>• {{ t('mac.mockupLine2') }}</p>
        <p>• {{ t('mac.mockupLine3') }}<span class="mk-caret"></span></p>
      </div>
    </div>
  `,
  styleUrls: ['./window.css'],
  styles: `
    :host {
      display: block;
      --mk-border: rgba(255, 255, 255, 0.09);
      --mk-muted: #9a9087;
      --mk-fg: #f5f0eb;
      --mk-accent: #e8654a;
    }
    .mw-body {
      display: grid;
      grid-template-columns: 130px 1fr;
      min-height: 240px;
    }
    .mw-body aside {
      padding: 0.7rem 0.5rem;
      border-right: 1px solid var(--mk-border);
      background: #120f0d;
    }
    .mw-note {
      padding: 1rem 1.2rem;
      font-size: 0.88rem;
    }
    .mw-note small {
      color: var(--mk-muted);
    }
    .mw-note p {
      margin: 0.5rem 0 0;
    }
    @media (max-width: 480px) {
      .mw-body {
        grid-template-columns: 1fr;
      }
      .mw-body aside {
        display: none;
      }
    }
  `,
})
export class MacWindow {
  private readonly i18n = inject(I18n);
  readonly label = input('');

  protected t(key: string): string {
    return this.i18n.t(key);
  }
}
