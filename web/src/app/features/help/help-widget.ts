import { ChangeDetectionStrategy, Component, computed, inject } from '@angular/core';

import { AuthService } from '../../auth/auth.service';
import { FEEDBACK_BASE_URL_VALUE } from '../../config/build-settings';
import type { WidgetConfig } from './widget/appearance';
import { QuillboxWidget } from './widget/widget.component';

export const FEEDBACK_PROJECT = 'wexly';

/** The configuration this application gives the help-and-feedback panel, from the signed-in state. */
export function feedbackConfig(
  baseUrl: string,
  authenticated: boolean,
  user: { firstName: string; lastName: string; email: string } | null,
  claims: Record<string, unknown> | null,
): WidgetConfig {
  const base = baseUrl.replace(/\/+$/, '');
  const config: WidgetConfig = {
    projectSlug: FEEDBACK_PROJECT,
    baseUrl: base,
    boardUrl: `${base}/board/${FEEDBACK_PROJECT}`,
    locale: 'fr',
    launcherStyle: 'tab',
    widgetPosition: 'right',
    seededDefaults: ['launcherStyle', 'widgetPosition'],
    authenticated,
  };
  if (user && claims) {
    const name = `${user.firstName ?? ''} ${user.lastName ?? ''}`.trim();
    const company = (claims['company'] as { name?: unknown } | null | undefined)?.name;
    config.identity = {
      ...(name ? { name } : {}),
      email: user.email,
      ...(typeof company === 'string' && company ? { company } : {}),
    };
  }
  return config;
}

/** Places the panel once for the whole page. */
@Component({
  selector: 'app-help-widget',
  imports: [QuillboxWidget],
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `<quillbox-widget [config]="config()" />`,
})
export class HelpWidget {
  private readonly auth = inject(AuthService);
  protected readonly config = computed(() =>
    feedbackConfig(FEEDBACK_BASE_URL_VALUE, this.auth.isAuthenticated(), this.auth.user(), this.auth.isAuthenticated() ? this.auth.getClaims() : null),
  );
}
