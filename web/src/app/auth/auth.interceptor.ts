import {
  HttpErrorResponse,
  type HttpEvent,
  type HttpInterceptorFn,
  type HttpRequest,
} from '@angular/common/http';
import { inject, Injectable } from '@angular/core';
import { NavigationCancel, NavigationEnd, NavigationError, Router } from '@angular/router';
import { catchError, defer, EMPTY, from, of, type Observable, switchMap, throwError } from 'rxjs';

import { SERVICE_CONFIG } from '../config/service-config';
import { NetworkService } from '../native/network.service';
import { AuthService } from './auth.service';
import { NativeOAuthTokenError } from './oidc';
import { BFF_LOGIN, CSRF_COOKIE, currentPathAndQuery, navigatePage, readCookie } from './web-session';

/** Sign-in calls never carry a bearer token and are never retried. */
const SIGN_IN_PATHS = ['/auth/login', '/auth/refresh', '/auth/logout', '/oauth/token', '/oauth/authorize'];
/** 403s from these stay with the caller; any other 403 means the account lacks access. */
const OPEN_403_PATHS = ['/api/auth/', '/api/public/', '/api/store/public/'];
const SAFE_METHODS = new Set(['GET', 'HEAD', 'OPTIONS']);

function originOf(url: string, base?: string): URL | null {
  try {
    return new URL(url, base);
  } catch {
    return null;
  }
}

function pageAddress(): string {
  try {
    return window.location.href;
  } catch {
    return 'http://localhost/';
  }
}

/**
 * The access-required redirect: once per wave of 403s. The mark clears when the navigation settles, when the page
 * is shown again and when the history moves.
 */
@Injectable({ providedIn: 'root' })
export class AccessRedirect {
  private readonly router = inject(Router);
  private underWay = false;

  constructor() {
    this.router.events.subscribe((e) => {
      if (e instanceof NavigationEnd || e instanceof NavigationCancel || e instanceof NavigationError) this.underWay = false;
    });
    if (typeof window !== 'undefined') {
      const clear = () => (this.underWay = false);
      window.addEventListener('pageshow', clear);
      window.addEventListener('popstate', clear);
    }
  }

  /** True when the 403 was turned into the redirect (or one is already under way). */
  handle(url: string): boolean {
    if (OPEN_403_PATHS.some((p) => url.includes(p))) return false;
    if (this.underWay) return true;
    let path = this.router.url;
    try {
      path = window.location.pathname;
    } catch {
      // Keep the router's address.
    }
    if (path.split('?')[0] === '/access-required' || this.router.url.split('?')[0] === '/access-required') return true;
    this.underWay = true;
    void this.router.navigate(['/access-required'], { queryParams: { from: 'api' } }).finally(() => (this.underWay = false));
    return true;
  }
}

/** Remembers the token whose refusal already ended the session, so that it ends once. */
@Injectable({ providedIn: 'root' })
export class RefusedToken {
  value: string | null = null;
}

function withBearer(req: HttpRequest<unknown>, token: string): HttpRequest<unknown> {
  return req.clone({ setHeaders: { Authorization: `Bearer ${token}` } });
}

/**
 * The one interceptor of the HTTP client. Browser: cookies and the CSRF header on "/api" calls, a 401 sends the
 * page to the back end's sign-in. Native: the bearer token to the service and identity origins only, a refresh
 * first when only a refresh token is at hand, one retry of a 401. Both: a 403 leads to the access-required page.
 */
export const authInterceptor: HttpInterceptorFn = (req, next) => {
  const auth = inject(AuthService);
  const config = inject(SERVICE_CONFIG);
  const network = inject(NetworkService);
  const access = inject(AccessRedirect);
  const refused = inject(RefusedToken);

  const on403 = (source: Observable<HttpEvent<unknown>>): Observable<HttpEvent<unknown>> =>
    source.pipe(
      catchError((e: unknown) => (e instanceof HttpErrorResponse && e.status === 403 && access.handle(req.url) ? EMPTY : throwError(() => e))),
    );

  if (!auth.isNative) {
    if (!(req.url.startsWith('/api/') || req.url.startsWith('/api?'))) return next(req);
    let sent = req.clone({ withCredentials: true });
    const csrf = readCookie(CSRF_COOKIE);
    if (csrf && !SAFE_METHODS.has(req.method.toUpperCase())) sent = sent.clone({ setHeaders: { 'X-CSRF-Token': csrf } });
    return on403(
      next(sent).pipe(
        catchError((e: unknown) => {
          if (e instanceof HttpErrorResponse && e.status === 401) {
            navigatePage(`${BFF_LOGIN}?returnTo=${encodeURIComponent(currentPathAndQuery())}`);
            return EMPTY;
          }
          return throwError(() => e);
        }),
      ),
    );
  }

  if (SIGN_IN_PATHS.some((p) => req.url.includes(p))) return next(req);

  const page = pageAddress();
  const target = originOf(req.url, page);
  const allowed = new Set(
    [originOf(page), originOf(config.apiBaseUrl, page), originOf(config.authBaseUrl, page)]
      .filter((u): u is URL => !!u && (u.protocol === 'http:' || u.protocol === 'https:'))
      .map((u) => u.origin),
  );
  const eligible = !!target && (target.protocol === 'http:' || target.protocol === 'https:') && allowed.has(target.origin);
  const offline = () => !network.isOnline();

  const send = (token: string | null): Observable<HttpEvent<unknown>> => {
    if (token && token !== refused.value) refused.value = null;
    return next(token ? withBearer(req, token) : req);
  };

  /** Refresh, then retry once; a refused refresh token ends the session once however many requests saw it. */
  const refreshFirst = (stale: string | null): Observable<HttpEvent<unknown>> => {
    if (offline()) return throwError(() => new HttpErrorResponse({ status: 401, statusText: 'Offline', url: req.url }));
    return from(auth.refreshAccessToken()).pipe(
      catchError((e: unknown) => {
        const fresh = auth.getAccessToken();
        if (fresh && fresh !== stale) return of({ accessToken: fresh, refreshToken: '' });
        if (offline()) return throwError(() => e);
        if (e instanceof NativeOAuthTokenError && e.oauthError === 'invalid_grant' && refused.value !== (stale ?? '')) {
          refused.value = stale ?? '';
          void auth.endRevokedSession();
        }
        return throwError(() => e);
      }),
      switchMap(({ accessToken }) => send(accessToken)),
    );
  };

  const on401 = (sentToken: string | null) => (e: unknown): Observable<HttpEvent<unknown>> => {
    if (!(e instanceof HttpErrorResponse) || e.status !== 401 || req.url.includes('/auth/')) return throwError(() => e);
    const now = auth.getAccessToken();
    if (sentToken) {
      if (now && now !== sentToken) return send(now);
      return refreshFirst(sentToken);
    }
    if (now && eligible) return send(now);
    return throwError(() => e);
  };

  return on403(
    defer(() => {
      if (!eligible) return next(req).pipe(catchError(on401(null)));
      const token = auth.getAccessToken();
      if (token) return send(token).pipe(catchError(on401(token)));
      if (auth.getRefreshToken() && !offline()) return refreshFirst(auth.getStoredAccessToken());
      return next(req).pipe(catchError(on401(null)));
    }),
  );
};
