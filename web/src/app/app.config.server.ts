import { type ApplicationConfig, signal } from '@angular/core';
import { provideRouter } from '@angular/router';
import { provideServerRendering, RenderMode, type ServerRoute, withRoutes } from '@angular/ssr';

import { routes } from './app.routes';
import { AuthService } from './auth/auth.service';

/** Only the start page is rendered at build time; every other address starts in the browser. */
const serverRoutes: ServerRoute[] = [
  { path: '', renderMode: RenderMode.Prerender },
  { path: '**', renderMode: RenderMode.Client },
];

/** The build renders the page a first-time visitor sees: signed out, the sign-in check done. */
const signedOutVisitor = {
  isNative: false,
  isAuthenticated: signal(false).asReadonly(),
  ssoChecked: signal(true).asReadonly(),
} satisfies Pick<AuthService, 'isNative' | 'isAuthenticated' | 'ssoChecked'>;

export const serverConfig: ApplicationConfig = {
  providers: [
    provideServerRendering(withRoutes(serverRoutes)),
    provideRouter(routes),
    { provide: AuthService, useValue: signedOutVisitor },
  ],
};
