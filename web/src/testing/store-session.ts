import { type HttpInterceptorFn, provideHttpClient, withFetch, withInterceptors } from '@angular/common/http';
import { Component, type EnvironmentProviders, type Provider, signal } from '@angular/core';
import { provideRouter } from '@angular/router';
import { type Observable, of } from 'rxjs';

import { authInterceptor } from '../app/auth/auth.interceptor';
import { AuthService } from '../app/auth/auth.service';
import type { SessionUser } from '../app/auth/session-user';
import { SERVICE_CONFIG } from '../app/config/service-config';
import { NetworkService } from '../app/native/network.service';
import { TEST_CONFIG } from './auth-fakes';
import type { SentRequest, ServiceTestbed } from './service-testbed';

/**
 * The session service as the stores see it: a signed-in user, the offline flag and an access token for the real
 * interceptor to send. Sign-in itself is the session service's own business and is tested there.
 */
export class TestSession {
  readonly isNative = true;
  readonly user = signal<SessionUser | null>(null);
  readonly offlineMode = signal(false);
  token: string | null = null;
  logoutCalls = 0;
  logoutAllCalls = 0;

  getAccessToken(): string | null {
    return this.token;
  }
  getStoredAccessToken(): string | null {
    return this.token;
  }
  getRefreshToken(): string | null {
    return null;
  }
  refreshAccessToken(): Promise<never> {
    return Promise.reject(new Error('no refresh token in tests'));
  }
  async endRevokedSession(): Promise<void> {
    this.user.set(null);
  }
  async logout(): Promise<void> {
    this.logoutCalls++;
    this.user.set(null);
  }
  logoutAll(): Observable<void> {
    this.logoutAllCalls++;
    this.user.set(null);
    return of(undefined);
  }

  /** Signs in at the testbed as a seeded account and shows that user to the page. */
  async signInAs(tb: ServiceTestbed, email: string, fields: Partial<SessionUser> = {}): Promise<void> {
    this.token = await tb.signIn(email);
    const me = tb.users.findIndex((u) => u.email === email);
    this.user.set({ id: `user-${me}`, email, firstName: '', lastName: '', avatarUrl: null, companyId: '', roles: [], ...fields });
  }
}

@Component({ template: '' })
class BlankPage {}

/** Providers for a store under test: the real HTTP client and interceptor against the testbed. */
export function storeProviders(tb: ServiceTestbed, session: TestSession, sent: SentRequest[]): (Provider | EnvironmentProviders)[] {
  const base = tb.apiBaseUrl;
  const recorder: HttpInterceptorFn = (req, next) => {
    if (req.url.startsWith(base)) sent.push({ method: req.method, path: req.url.slice(base.length), body: req.body ?? null });
    return next(req);
  };
  return [
    provideRouter([{ path: '**', component: BlankPage }]),
    provideHttpClient(withFetch(), withInterceptors([recorder, authInterceptor])),
    { provide: SERVICE_CONFIG, useValue: { ...TEST_CONFIG, apiBaseUrl: base, authBaseUrl: base } },
    { provide: AuthService, useValue: session },
    { provide: NetworkService, useValue: { isOnline: () => true, recheck: async () => true } },
  ];
}
