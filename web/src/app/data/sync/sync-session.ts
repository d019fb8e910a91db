import { inject, InjectionToken } from '@angular/core';

import { AuthService } from '../../auth/auth.service';
import { CSRF_COOKIE, readCookie } from '../../auth/web-session';
import { SERVICE_CONFIG } from '../../config/service-config';
import { localDb } from '../local-db/local-db';
import type { LocalDbAdapter } from '../local-db/types';

export interface SyncUser {
  id: string;
  companyId: string;
}

/** What the sync code needs of the session: who is signed in and how requests are authorised. */
export interface SyncSession {
  user(): SyncUser | null;
  accessToken(): string | null;
  /** True for the plain web page, whose requests ride on the cookie session. */
  cookieSession(): boolean;
  csrfToken(): string | null;
}

/** Everything the outbox, the caches and the fallback queue reach outside themselves through. */
export interface SyncEnv {
  db(): Promise<LocalDbAdapter | null>;
  session: SyncSession;
  /** The service API base, from the frozen service configuration. */
  apiBase: string;
  fetch: typeof fetch;
  now(): number;
}

export const SYNC_ENV = new InjectionToken<SyncEnv>('SYNC_ENV', {
  providedIn: 'root',
  factory: () => {
    const auth = inject(AuthService);
    const config = inject(SERVICE_CONFIG);
    return {
      db: () => localDb.getDb(),
      session: {
        user: () => {
          const u = auth.user();
          return u && u.id ? { id: u.id, companyId: u.companyId } : null;
        },
        accessToken: () => auth.getAccessToken(),
        cookieSession: () => !auth.isNative,
        csrfToken: () => readCookie(CSRF_COOKIE),
      },
      apiBase: config.apiBaseUrl,
      fetch: (input, init) => fetch(input, init),
      now: () => Date.now(),
    };
  },
});

/** The headers of a sync request: JSON both ways, the bearer token when there is one, CSRF when asked. */
export function syncHeaders(session: SyncSession, withCsrf: boolean, withBody = true): Record<string, string> {
  const headers: Record<string, string> = { Accept: 'application/json' };
  if (withBody) headers['Content-Type'] = 'application/json';
  const token = session.accessToken();
  if (token) headers['Authorization'] = `Bearer ${token}`;
  if (withCsrf) {
    const csrf = session.csrfToken();
    if (csrf) headers['X-CSRF-Token'] = csrf;
  }
  return headers;
}

export type SyncOpKind = 'insert' | 'update' | 'delete';

export interface SyncOp {
  table: string;
  op: SyncOpKind;
  id: string;
  payload: Record<string, unknown>;
  client_updated_at: number;
}

export interface SyncResult {
  id: string;
  status: string;
  serverRow?: Record<string, unknown> | null;
  message?: string;
}

/** A time as epoch ms, from ms or an ISO text; null when it is neither. */
export function epochMs(value: unknown): number | null {
  if (typeof value === 'number' && Number.isFinite(value)) return value;
  if (typeof value === 'string' && value !== '') {
    const n = Number(value);
    if (Number.isFinite(n)) return n;
    const t = Date.parse(value);
    return Number.isNaN(t) ? null : t;
  }
  return null;
}
