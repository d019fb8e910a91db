import { inject, Injectable } from '@angular/core';

import { APP_ACCESS_CONTEXT, AUTH_API_URL, IDP_WEB_URL, type AppAccessContext } from '../app.config';
import { PRODUCT_SITE_URL } from '../config/build-settings';
import { SERVICE_CONFIG } from '../config/service-config';
import { runtimeKind } from '../native/runtime';
import { AUTH_CHANNEL, AuthService } from './auth.service';
import { COMPANY_ADMIN_ROLES, companyRoleOf } from './authz';
import { readHostCsrfCookie } from './web-session';

export const LAUNCHER_CACHE_MS = 300_000;
export const PENDING_REQUEST_MS = 604_800_000;
export const PENDING_KEY_PREFIX = 'corelink_access_requested:';
export const LOCAL_APP_PORT = 4208;
export const LOCAL_HUB_PORT = 4219;

/** One application of the identity platform's launcher. */
export interface LauncherApp {
  appId: string;
  name: string;
  description?: string;
  iconUrl?: string;
  baseUrl?: string;
  hasAccess?: boolean;
}

/** The access part of the browser back end's session. */
export interface SessionAccess {
  appRoles: Record<string, unknown>;
  platformRole: string | null;
  companyRole: string | null;
}

interface AccessContext extends AppAccessContext {
  validRoles?: Record<string, readonly string[]> | readonly string[];
  companyAdminBypass?: boolean;
}

/** Where each application lives; the product's own entry first. */
export const APP_CATALOGUE: readonly { appId: string; url: string; localPort: number }[] = [
  { appId: 'wexly', url: PRODUCT_SITE_URL, localPort: LOCAL_APP_PORT },
];

const LOOPBACK = new Set(['localhost', '127.0.0.1', '[::1]']);

/** An `http:`/`https:` page on a loopback host; the desktop shell's own scheme is not a local host. */
export function isLocalHostPage(loc: { protocol: string; hostname: string } | null = pageLocation()): boolean {
  if (!loc) return false;
  return (loc.protocol === 'http:' || loc.protocol === 'https:') && LOOPBACK.has(loc.hostname);
}

function pageLocation(): { protocol: string; hostname: string } | null {
  try {
    return { protocol: window.location.protocol, hostname: window.location.hostname };
  } catch {
    return null;
  }
}

function webUrl(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  try {
    const url = new URL(value);
    return url.protocol === 'http:' || url.protocol === 'https:' ? url.href : null;
  } catch {
    return null;
  }
}

function roleText(entry: unknown): string | undefined {
  if (typeof entry === 'string') return entry;
  if (entry && typeof entry === 'object' && typeof (entry as { role?: unknown }).role === 'string') return (entry as { role: string }).role;
  return undefined;
}

/** Whether an account may use the application at all, access requests, and the addresses of other applications. */
@Injectable({ providedIn: 'root' })
export class AccessService {
  private readonly auth = inject(AuthService);
  private readonly context = (inject(APP_ACCESS_CONTEXT, { optional: true }) ?? { appId: 'wexly', appName: 'Wexly' }) as AccessContext;
  private readonly authApi = inject(AUTH_API_URL, { optional: true }) ?? inject(SERVICE_CONFIG).authBaseUrl;
  private readonly idpWeb = inject(IDP_WEB_URL, { optional: true }) ?? inject(SERVICE_CONFIG).authWebUrl;

  private launcher: Map<string, LauncherApp> | null = null;
  private launcherAt = 0;
  private launcherRun: Promise<Map<string, LauncherApp> | null> | null = null;
  private sessionAccess: SessionAccess | null = null;

  /** Replaceable for tests. */
  fetch: typeof fetch = (...args) => fetch(...args);
  now: () => number = () => Date.now();

  constructor() {
    if (typeof BroadcastChannel !== 'undefined') {
      try {
        const channel = new BroadcastChannel(AUTH_CHANNEL);
        channel.onmessage = (e: MessageEvent) => {
          const type = (e.data as { type?: unknown } | null)?.type;
          if (type === 'TOKEN_REFRESHED' || type === 'LOGOUT') this.forget();
        };
      } catch {
        // No channel in this runtime.
      }
    }
  }

  private forget(): void {
    this.launcher = null;
    this.launcherAt = 0;
    this.sessionAccess = null;
  }

  /** From the claims only. */
  hasAccess(appId: string): boolean {
    const claims = this.auth.getClaims();
    if (!claims) return false;
    return this.decide(appId, {
      appRoles: (claims['appRoles'] as Record<string, unknown>) ?? {},
      platformRole: typeof claims['platformRole'] === 'string' ? claims['platformRole'] : null,
      companyRole: companyRoleOf(claims) ?? null,
    });
  }

  private decide(appId: string, access: SessionAccess): boolean {
    if (access.platformRole === 'platform_admin') return true;
    if (COMPANY_ADMIN_ROLES.includes(access.companyRole ?? '') && this.context.companyAdminBypass !== false) return true;
    const roles = access.appRoles && typeof access.appRoles === 'object' ? access.appRoles : {};
    if (!(appId in roles)) return false;
    const valid = this.context.validRoles;
    const list = Array.isArray(valid) ? valid : valid && !Array.isArray(valid) ? (valid as Record<string, readonly string[]>)[appId] : undefined;
    if (!list) return true;
    const role = roleText(roles[appId]);
    return !!role && list.includes(role);
  }

  /** The claims first, then the back end's session, then the launcher. Never throws. */
  async hasAccessAsync(appId: string): Promise<boolean> {
    try {
      // A token that ran out during a sleep is refreshed first, once for every caller.
      await this.auth.freshClaims();
      if (this.hasAccess(appId)) return true;
      const session = await this.fetchSessionAccess(true);
      if (session) return this.decide(appId, session);
      const apps = await this.fetchLauncher(true);
      const app = apps?.get(appId);
      return !!app && app.hasAccess !== false;
    } catch {
      return false;
    }
  }

  async refreshAccess(): Promise<void> {
    this.forget();
    const session = await this.fetchSessionAccess(true);
    if (!session) await this.fetchLauncher(true);
  }

  /** The browser back end's session (browser edition only); null when it does not answer. */
  private async fetchSessionAccess(fresh: boolean): Promise<SessionAccess | null> {
    if (runtimeKind() !== 'web') return null;
    try {
      const res = await this.fetch('/api/bff/auth/session' + (fresh ? '?fresh=1' : ''), {
        credentials: 'same-origin',
        headers: { Accept: 'application/json' },
      });
      if (!res.ok || !(res.headers.get('Content-Type') ?? '').includes('json')) return null;
      const body = (await res.json()) as { authenticated?: unknown; user?: Record<string, unknown> };
      if (body?.authenticated !== true || !body.user || typeof body.user !== 'object') return null;
      const user = body.user;
      this.sessionAccess = {
        appRoles: user['appRoles'] && typeof user['appRoles'] === 'object' ? (user['appRoles'] as Record<string, unknown>) : {},
        platformRole: typeof user['platformRole'] === 'string' ? user['platformRole'] : null,
        companyRole: companyRoleOf(user) ?? null,
      };
      return this.sessionAccess;
    } catch {
      return null;
    }
  }

  /** The launcher map, reused for 5 minutes; a failed fetch answers the previous map. */
  fetchLauncher(force = false): Promise<Map<string, LauncherApp> | null> {
    if (!force && this.launcher && this.now() - this.launcherAt < LAUNCHER_CACHE_MS) return Promise.resolve(this.launcher);
    if (this.launcherRun) return this.launcherRun;
    this.launcherRun = (async () => {
      const token = await this.auth.freshAccessToken();
      if (!token) return null;
      try {
        const res = await this.fetch(`${this.authApi.replace(/\/+$/, '')}/v1/app-registry/launcher`, {
          headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
          credentials: 'include',
        });
        if (res.status < 200 || res.status > 299) return this.launcher;
        const body = (await res.json()) as { apps?: unknown };
        const map = new Map<string, LauncherApp>();
        for (const app of Array.isArray(body?.apps) ? (body.apps as LauncherApp[]) : []) {
          if (app && typeof app.appId === 'string') map.set(app.appId, app);
        }
        this.launcher = map;
        this.launcherAt = this.now();
        return map;
      } catch {
        return this.launcher;
      }
    })().finally(() => (this.launcherRun = null));
    return this.launcherRun;
  }

  /** Asks an administrator for access; fails with the service's message. */
  async requestAccess(appId: string, message?: string): Promise<void> {
    const note = message?.trim() || undefined;
    const token = await this.auth.freshAccessToken();
    let res: Response;
    if (token) {
      res = await this.fetch(`${this.authApi.replace(/\/+$/, '')}/v1/app-registry/${encodeURIComponent(appId)}/request-access`, {
        method: 'POST',
        headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
        credentials: 'include',
        body: JSON.stringify({ message: note }),
      });
    } else {
      const headers: Record<string, string> = { 'Content-Type': 'application/json' };
      const csrf = readHostCsrfCookie();
      if (csrf) headers['X-CSRF-Token'] = csrf;
      res = await this.fetch('/api/bff/auth/request-access', {
        method: 'POST',
        headers,
        credentials: 'include',
        body: JSON.stringify({ appId, message: note }),
      });
    }
    if (res.status < 200 || res.status > 299) {
      const body = (await res.json().catch(() => null)) as { message?: unknown } | null;
      throw new Error(typeof body?.message === 'string' && body.message ? body.message : `Request access failed (${res.status})`);
    }
  }

  markRequestPending(appId: string): void {
    try {
      localStorage.setItem(PENDING_KEY_PREFIX + appId, String(this.now()));
    } catch {
      // Storage is unavailable.
    }
  }

  hasPendingRequest(appId: string): boolean {
    try {
      const raw = localStorage.getItem(PENDING_KEY_PREFIX + appId);
      if (raw === null) return false;
      const at = Number(raw);
      if (raw.trim() !== '' && Number.isFinite(at) && this.now() - at <= PENDING_REQUEST_MS) return true;
      localStorage.removeItem(PENDING_KEY_PREFIX + appId);
      return false;
    } catch {
      return false;
    }
  }

  clearPendingRequest(appId: string): void {
    try {
      localStorage.removeItem(PENDING_KEY_PREFIX + appId);
    } catch {
      // Storage is unavailable.
    }
  }

  /** The platform home. */
  resolveHubUrl(): string {
    const web = (this.idpWeb ?? '').replace(/\/+$/, '');
    if (web) return web;
    try {
      const api = new URL(this.authApi.replace(/\/api\/?$/, ''));
      if (isLocalHostPage()) return `${api.protocol}//${api.hostname}:${LOCAL_HUB_PORT}`;
      return api.origin;
    } catch {
      return '/';
    }
  }

  /** Another application the account may use, or null. */
  async resolveSwitchTargetUrl(currentAppId: string): Promise<string | null> {
    try {
      const claims = this.auth.getClaims() ?? {};
      const claimIds = Object.keys((claims['appRoles'] as object | undefined) ?? {});
      const session = await this.fetchSessionAccess(true);
      let ids: string[];
      let launcher: Map<string, LauncherApp> | null = null;
      if (session) {
        ids = [...claimIds, ...(session.platformRole === 'platform_admin' ? APP_CATALOGUE.map((a) => a.appId) : []), ...Object.keys(session.appRoles)];
      } else {
        launcher = await this.fetchLauncher(true);
        ids = launcher ? [...launcher.values()].filter((a) => a.hasAccess !== false && a.baseUrl).map((a) => a.appId) : claimIds;
      }
      launcher ??= this.launcher;
      const local = isLocalHostPage();
      const order = APP_CATALOGUE.map((a) => a.appId);
      const candidates = [...new Set(ids)]
        .filter((id) => id !== currentAppId)
        .map((id) => {
          const entry = APP_CATALOGUE.find((a) => a.appId === id);
          const fromCatalogue = entry ? (local ? `${window.location.protocol}//${window.location.hostname}:${entry.localPort}` : entry.url) : null;
          return { id, url: webUrl(launcher?.get(id)?.baseUrl) ?? fromCatalogue };
        })
        .filter((c): c is { id: string; url: string } => !!c.url)
        .sort((a, b) => {
          const ra = order.indexOf(a.id) < 0 ? order.length : order.indexOf(a.id);
          const rb = order.indexOf(b.id) < 0 ? order.length : order.indexOf(b.id);
          return ra - rb || a.id.localeCompare(b.id);
        });
      return candidates[0]?.url ?? null;
    } catch {
      return null;
    }
  }
}
