import { ChangeDetectionStrategy, Component, computed, inject, input } from '@angular/core';

import { IDP_WEB_URL } from '../../../app.config';
import { SERVICE_CONFIG } from '../../../config/service-config';
import { openExternalLink } from '../../../native/open-external-link';
import { UiIcon } from '../../../ui/icon.component';
import { ACCOUNT_ICONS, provideChildIcons } from '../../../ui/icons';

const TEXTS = {
  fr: { account: 'Mon compte', company: 'Ma société' },
  en: { account: 'My account', company: 'My company' },
} as const;

/** Links to the user's account and company pages on the identity platform's web site. */
@Component({
  selector: 'auth-account-links',
  imports: [UiIcon],
  providers: [provideChildIcons(ACCOUNT_ICONS)],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { class: 'flex flex-col' },
  template: `
    <button type="button" data-slot="item" data-testid="account-link" class="flex h-8 w-full items-center gap-2 rounded-md px-2 text-left text-[13px] hover:bg-muted" (click)="go('/account')">
      <ui-icon name="user" [size]="15" class="opacity-80" />{{ texts().account }}
    </button>
    <button type="button" data-slot="item" data-testid="company-link" class="flex h-8 w-full items-center gap-2 rounded-md px-2 text-left text-[13px] hover:bg-muted" (click)="go('/account/company')">
      <ui-icon name="buildings" [size]="15" class="opacity-80" />{{ texts().company }}
    </button>
  `,
})
export class AccountLinks {
  private readonly webUrl = (inject(IDP_WEB_URL, { optional: true }) ?? inject(SERVICE_CONFIG).authWebUrl).replace(/\/+$/, '');

  readonly lang = input<string>('fr');
  protected readonly texts = computed(() => (this.lang() === 'en' ? TEXTS.en : TEXTS.fr));

  protected go(path: string): void {
    void openExternalLink(this.webUrl + path);
  }
}
