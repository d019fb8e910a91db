import { computed, inject, Injectable, signal } from '@angular/core';

import { purgeOfflineCaches } from '../../sw/cache-rules';
import { SERVICE_CONFIG } from '../config/service-config';
import { base64UrlText } from './base64url';
import { BFF_LOGIN, currentPathAndQuery, navigatePage, readCookie, readHostCsrfCookie } from './web-session';

export const DEFAULT_MAX_ACCOUNTS = 5;
export const ROSTER_COOKIE = 'corelink_accounts';
const MAX_IMAGE_URL = 2_048;

/** One account signed in on this browser. */
export interface RosterAccount {
  slot: number;
  active: boolean;
  sub?: string;
  userId?: string;
  email?: string | null;
  name?: string | null;
  imageUrl?: string | null;
  provisionedLocally: boolean;
  current: boolean;
  [field: string]: unknown;
}

export interface CookieRoster {
  accounts: { userId: string; email: string | null; name: string | null; imageUrl: string | null }[];
  current: string | null;
}

/** An `http:`/`https:` address of at most 2,048 characters, normalised; anything else is null. */
export function safeImageUrl(value: unknown): string | null {
  if (typeof value !== 'string' || value.length > MAX_IMAGE_URL) return null;
  try {
    const url = new URL(value);
    if (url.protocol !== 'http:' && url.protocol !== 'https:') return null;
    return url.href;
  } catch {
    return null;
  }
}

/** The roster cookie's content, or null when it is absent or unreadable. */
export function parseRosterCookie(value: string | null): CookieRoster | null {
  if (!value) return null;
  try {
    const data = JSON.parse(base64UrlText(value)) as { accounts?: unknown; current?: unknown };
    if (!data || typeof data !== 'object') return null;
    const list = Array.isArray(data.accounts) ? data.accounts : [];
    const accounts = list
      .filter((a): a is Record<string, unknown> => !!a && typeof a === 'object' && typeof a['userId'] === 'string' && a['userId'] !== '')
      .map((a) => ({
        userId: a['userId'] as string,
        email: typeof a['email'] === 'string' ? a['email'] : null,
        name: typeof a['name'] === 'string' ? a['name'] : null,
        imageUrl: safeImageUrl(a['imageUrl']),
      }));
    return { accounts, current: typeof data.current === 'string' ? data.current : null };
  } catch {
    return null;
  }
}

/** The back end's accounts in the order of the browser's roster cookie; without one, the back end's order. */
export function mergeRoster(backend: Record<string, unknown>[], roster: CookieRoster | null): RosterAccount[] {
  if (!roster || roster.accounts.length === 0) {
    return backend.map((a) => ({ ...(a as object), provisionedLocally: true, current: a['active'] === true }) as RosterAccount);
  }
  const byId = new Map<string, Record<string, unknown>>();
  for (const a of backend) {
    const id = typeof a['sub'] === 'string' && a['sub'] ? a['sub'] : typeof a['userId'] === 'string' ? a['userId'] : '';
    if (id) byId.set(id, a);
  }
  return roster.accounts.map((entry) => {
    const match = byId.get(entry.userId);
    const current = entry.userId === roster.current;
    if (match) {
      return {
        ...(match as object),
        userId: entry.userId,
        sub: typeof match['sub'] === 'string' && match['sub'] ? match['sub'] : entry.userId,
        email: (match['email'] as string | undefined) ?? entry.email,
        name: (match['name'] as string | undefined) ?? entry.name,
        imageUrl: safeImageUrl(match['imageUrl']) ?? entry.imageUrl,
        provisionedLocally: true,
        current,
      } as RosterAccount;
    }
    return {
      slot: -1,
      active: false,
      userId: entry.userId,
      sub: entry.userId,
      email: entry.email,
      name: entry.name,
      imageUrl: entry.imageUrl,
      provisionedLocally: false,
      current,
    };
  });
}

const LOCAL_HOSTS = new Set(['localhost', '127.0.0.1', '[::1]']);

/** The accounts signed in on this browser (browser edition) and switching between them. */
@Injectable({ providedIn: 'root' })
export class SessionManager {
  private readonly config = inject(SERVICE_CONFIG);
  private loading: Promise<RosterAccount[]> | null = null;

  readonly accounts = signal<RosterAccount[]>([]);
  readonly loaded = signal(false);
  readonly maxAccounts = signal(DEFAULT_MAX_ACCOUNTS);
  readonly isSwitching = signal(false);

  readonly accountCount = computed(() => this.accounts().length);
  readonly activeAccount = computed(() => this.accounts().find((a) => a.active) ?? null);
  readonly otherAccounts = computed(() => this.accounts().filter((a) => !a.active));
  readonly canAddAccount = computed(() => this.accounts().length < this.maxAccounts());
  readonly hasMultipleAccounts = computed(() => this.accounts().length > 1);

  /** Replaceable for tests. */
  fetch: typeof fetch = (...args) => fetch(...args);

  loadAccounts(): Promise<RosterAccount[]> {
    this.loading ??= this.load().finally(() => (this.loading = null));
    return this.loading;
  }

  private async load(): Promise<RosterAccount[]> {
    try {
      let answer: unknown = null;
      try {
        const res = await this.fetch('/api/bff/auth/accounts', { credentials: 'include', headers: { Accept: 'application/json' } });
        answer = res.ok ? await res.json() : null;
      } catch {
        answer = null;
      }
      let list: Record<string, unknown>[] = [];
      let max = DEFAULT_MAX_ACCOUNTS;
      if (Array.isArray(answer)) {
        list = answer as Record<string, unknown>[];
      } else if (answer && typeof answer === 'object') {
        const o = answer as { accounts?: unknown; max?: unknown };
        list = Array.isArray(o.accounts) ? (o.accounts as Record<string, unknown>[]) : [];
        if (typeof o.max === 'number' && o.max > 0) max = o.max;
      }
      const merged = mergeRoster(list, parseRosterCookie(readCookie(ROSTER_COOKIE)));
      this.accounts.set(merged);
      this.maxAccounts.set(max);
      this.loaded.set(true);
      return merged;
    } catch {
      this.accounts.set([]);
      this.loaded.set(true);
      return [];
    }
  }

  async switchToSlot(slot: number): Promise<'ok' | 'reauth_required'> {
    this.isSwitching.set(true);
    try {
      const headers: Record<string, string> = { 'Content-Type': 'application/json', Accept: 'application/json' };
      const csrf = readHostCsrfCookie();
      if (csrf) headers['x-csrf-token'] = csrf;
      const res = await this.fetch('/api/bff/auth/switch', {
        method: 'POST',
        credentials: 'include',
        headers,
        body: JSON.stringify({ slot }),
      });
      if (res.status === 409) return 'reauth_required';
      if (!res.ok) {
        let message = '';
        try {
          const body = (await res.json()) as { message?: unknown };
          message = typeof body?.message === 'string' ? body.message : '';
        } catch {
          message = '';
        }
        throw new Error(message || `Switch failed (${res.status})`);
      }
      // The offline copies belong to the account being left.
      await purgeOfflineCaches();
      return 'ok';
    } finally {
      this.isSwitching.set(false);
    }
  }

  reauthSlot(slot: number, returnTo = currentPathAndQuery()): void {
    navigatePage(`${BFF_LOGIN}?slot=${slot}&prompt=login&returnTo=${encodeURIComponent(returnTo)}`);
  }

  buildAddAccountUrl(returnTo = currentPathAndQuery()): string {
    return `${BFF_LOGIN}?prompt=login&add_account=1&returnTo=${encodeURIComponent(returnTo)}`;
  }

  provisionAndSwitchTo(userId: string, returnTo = currentPathAndQuery()): void {
    navigatePage(`${BFF_LOGIN}?account=${encodeURIComponent(userId)}&returnTo=${encodeURIComponent(returnTo)}`);
  }

  buildAccountLogoutUrl(userId: string, origin: string | null = pageOrigin()): string | null {
    const base = identityOrigin(this.config.authWebUrl, this.config.authBaseUrl);
    if (!base) return null;
    const params = new URLSearchParams({ account: userId });
    if (origin) params.set('post_logout_redirect_uri', origin.replace(/\/+$/, '') + '/');
    return `${base}/oauth/logout?${params.toString()}`;
  }

  logoutAccount(userId: string, origin?: string | null): boolean {
    const url = this.buildAccountLogoutUrl(userId, origin === undefined ? pageOrigin() : origin);
    if (!url) return false;
    navigatePage(url);
    return true;
  }
}

function originOf(value: string): URL | null {
  try {
    return new URL(value);
  } catch {
    return null;
  }
}

/** The identity web origin, or the identity API's origin while the web address is a local host. */
function identityOrigin(webUrl: string, apiUrl: string): string | null {
  const web = originOf(webUrl);
  if (web && !LOCAL_HOSTS.has(web.hostname)) return web.origin;
  const api = originOf(apiUrl);
  return api ? api.origin : null;
}

function pageOrigin(): string | null {
  try {
    const o = window.location.origin;
    return o && o !== 'null' ? o : null;
  } catch {
    return null;
  }
}
