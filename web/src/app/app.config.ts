import { provideHttpClient, withFetch, withInterceptors } from '@angular/common/http';
import {
  type ApplicationConfig,
  inject,
  InjectionToken,
  provideAppInitializer,
  provideBrowserGlobalErrorListeners,
} from '@angular/core';
import { provideAnimationsAsync } from '@angular/platform-browser/animations/async';
import {
  provideRouter,
  withComponentInputBinding,
  withInMemoryScrolling,
  withViewTransitions,
} from '@angular/router';

import { routes } from './app.routes';
import { authInterceptor } from './auth/auth.interceptor';
import { AuthService } from './auth/auth.service';
import {
  ANALYTICS_KEY_VALUE,
  APP_ID,
  APP_VERSION,
  BUILD_ID,
  ERROR_REPORTING_DSN_VALUE,
  PRODUCT_SITE_URL,
  SUPPORT_EMAIL,
} from './config/build-settings';
import { SERVICE_CONFIG_VALUE } from './config/service-config';
import { provideHlmSidebarConfig } from './features/sidebar/sidebar-config';
import { I18n } from './i18n/i18n';
import { CapDeepLink, DeepLink } from './native/deep-link.service';
import { FeedbackWidget } from './features/help/feedback-widget';
import { SHARE_DIALOG } from './features/note/note-actions';
import { ApiTokensDialogService } from './features/sharing/api-tokens-dialog.component';
import { ProjectSettingsDialogService } from './features/sharing/project-settings-dialog.component';
import { ShareDialogService } from './features/sharing/share-dialog.component';
import { API_TOKENS_SCREEN, PROJECT_SETTINGS_SCREEN, PROJECT_SHARE_SCREEN } from './features/sidebar/sidebar-screens';
import { HELP_WIDGET_STATE, SESSION_STATE } from './shell/ports';
import { provideStores } from './stores/provide-stores';
import { onViewTransitionCreated } from './shell/view-transitions';
import { provideTelemetry } from './telemetry/telemetry';

export const AUTH_API_URL = new InjectionToken<string>('AUTH_API_URL');
export const IDP_WEB_URL = new InjectionToken<string>('IDP_WEB_URL');
export const AUTHZ_APP_ID = new InjectionToken<string>('AUTHZ_APP_ID');

export interface AppAccessContext {
  readonly appId: string;
  readonly appName: string;
  readonly marketingUrl: string;
  readonly supportEmail: string;
  readonly valueProp: string;
}
export const APP_ACCESS_CONTEXT = new InjectionToken<AppAccessContext>('APP_ACCESS_CONTEXT');

export interface SidebarConfig {
  readonly sidebarWidth: string;
  readonly sidebarWidthMobile: string;
  readonly sidebarWidthIcon: string;
  readonly keyboardShortcut: string;
  readonly mobileBreakpoint: string;
}
export const SIDEBAR_CONFIG = new InjectionToken<SidebarConfig>('SIDEBAR_CONFIG');

export const appConfig: ApplicationConfig = {
  providers: [
    provideTelemetry({
      app: APP_ID,
      version: APP_VERSION,
      buildId: BUILD_ID,
      errorReportingDsn: ERROR_REPORTING_DSN_VALUE,
      environment: 'production',
      analyticsKey: ANALYTICS_KEY_VALUE,
    }),
    provideBrowserGlobalErrorListeners(),
    provideRouter(
      routes,
      withComponentInputBinding(),
      // The first screen only replaces what the page shows while its scripts load; fading it in would hold its
      // first frame back for the snapshots (seconds where WebKit composites in software).
      withViewTransitions({ skipInitialTransition: true, onViewTransitionCreated: (info) => onViewTransitionCreated(info) }),
      withInMemoryScrolling({ scrollPositionRestoration: 'top', anchorScrolling: 'enabled' }),
    ),
    provideHttpClient(withFetch(), withInterceptors([authInterceptor])),
    provideAnimationsAsync(),
    ...provideStores(),
    { provide: SHARE_DIALOG, useExisting: ShareDialogService },
    { provide: API_TOKENS_SCREEN, useExisting: ApiTokensDialogService },
    { provide: PROJECT_SHARE_SCREEN, useExisting: ProjectSettingsDialogService },
    { provide: PROJECT_SETTINGS_SCREEN, useExisting: ProjectSettingsDialogService },
    { provide: AUTH_API_URL, useValue: SERVICE_CONFIG_VALUE.authBaseUrl },
    { provide: IDP_WEB_URL, useValue: SERVICE_CONFIG_VALUE.authWebUrl },
    { provide: AUTHZ_APP_ID, useValue: 'wexly' },
    {
      provide: SESSION_STATE,
      useFactory: () => {
        const auth = inject(AuthService);
        return { isAuthenticated: () => auth.isAuthenticated() };
      },
    },
    {
      provide: HELP_WIDGET_STATE,
      useFactory: () => {
        const help = inject(FeedbackWidget);
        return { unreadCount: () => help.widgetState().unreadCount };
      },
    },
    {
      provide: APP_ACCESS_CONTEXT,
      useValue: {
        appId: 'wexly',
        appName: 'Wexly',
        marketingUrl: PRODUCT_SITE_URL,
        supportEmail: SUPPORT_EMAIL,
        valueProp:
          'Wexly is the Orvella notes & projects workspace — capture ideas, organise documents and orchestrate AI workflows in one place.',
      } satisfies AppAccessContext,
    },
    {
      provide: SIDEBAR_CONFIG,
      useValue: {
        sidebarWidth: '16rem',
        sidebarWidthMobile: '18rem',
        sidebarWidthIcon: '3rem',
        keyboardShortcut: 'b',
        mobileBreakpoint: '768px',
      } satisfies SidebarConfig,
    },
    provideHlmSidebarConfig({ sidebarWidth: '16rem', sidebarWidthMobile: '18rem', sidebarWidthIcon: '3rem', sidebarKeyboardShortcut: 'b', mobileBreakpoint: '768px' }),
    // Start-up waits for the language, and for nothing else.
    provideAppInitializer(() => inject(I18n).init()),
    provideAppInitializer(() => {
      const desktop = inject(DeepLink);
      const ios = inject(CapDeepLink);
      desktop.init().catch((e) => console.error('[app.config] DeepLink init failed', e));
      ios.init().catch((e) => console.error('[app.config] capDeepLink init failed', e));
    }),
  ],
};
