import { computed, DestroyRef, inject, Injectable, signal } from '@angular/core';

import { AUTH_API_URL } from '../../../app.config';
import { isLocalHostPage, type LauncherApp } from '../../../auth/access.service';
import { AUTH_CHANNEL, AuthService } from '../../../auth/auth.service';
import { SERVICE_CONFIG } from '../../../config/service-config';
import { launcherEntries } from './launcher-rules';

export const REGISTRY_PERIOD_MS = 60_000;
export const REGISTRY_BFF_PATH = '/api/bff/app-registry/launcher';
export const REGISTRY_CHANNEL = 'corelink_app_registry';
export const REGISTRY_UPDATED = 'APP_REGISTRY_UPDATED';

interface RegistryAnswer {
  apps: LauncherApp[];
  launcherHidden?: unknown;
}

function isAnswer(value: unknown): value is RegistryAnswer {
  return !!value && typeof value === 'object' && Array.isArray((value as { apps?: unknown }).apps);
}

/**
 * The applications the account may open, for one launcher: fetched from the browser back end or the identity
 * API, kept for 60 s, and fetched again on a timer, on focus, on a new token and when another tab says the
 * registry changed. Failures keep the last good list and are never shown.
 */
@Injectable()
export class AppRegistry {
  private readonly auth = inject(AuthService);
  private readonly authApi = (inject(AUTH_API_URL, { optional: true }) ?? inject(SERVICE_CONFIG).authBaseUrl).replace(/\/+$/, '');
  private readonly destroyRef = inject(DestroyRef);

  private readonly apps = signal<LauncherApp[]>([]);
  private readonly hidden = signal(false);
  readonly launcherHidden = this.hidden.asReadonly();
  private readonly loadedState = signal(false);
  readonly loaded = this.loadedState.asReadonly();
  private loadedFromApi = false;
  private lastToken: string | null = null;
  private lastFetchAt = 0;
  private started = false;
  private running: Promise<void> | null = null;

  readonly entries = computed(() => launcherEntries(this.apps(), this.hidden(), isLocalHostPage()));

  /** Replaceable for tests. */
  fetch: typeof fetch = (...args) => fetch(...args);
  now: () => number = () => Date.now();

  start(): void {
    if (this.started) return;
    this.started = true;
    void this.refresh();
    const timer = setInterval(() => void this.refresh(), REGISTRY_PERIOD_MS);
    const onFocus = () => {
      if (this.now() - this.lastFetchAt >= REGISTRY_PERIOD_MS) void this.refresh(true);
    };
    window.addEventListener('focus', onFocus);
    const channels: BroadcastChannel[] = [];
    if (typeof BroadcastChannel !== 'undefined') {
      try {
        const authChannel = new BroadcastChannel(AUTH_CHANNEL);
        authChannel.onmessage = (e: MessageEvent) => void this.onAuthMessage(e.data);
        const registryChannel = new BroadcastChannel(REGISTRY_CHANNEL);
        registryChannel.onmessage = (e: MessageEvent) => void this.onRegistryMessage(e.data);
        channels.push(authChannel, registryChannel);
      } catch {
        // No channels here: the timer and focus still refresh.
      }
    }
    this.destroyRef.onDestroy(() => {
      clearInterval(timer);
      window.removeEventListener('focus', onFocus);
      for (const c of channels) c.close();
    });
  }

  /** A new token from another tab refetches at once; the token already used changes nothing. */
  onAuthMessage(data: unknown): Promise<void> {
    if ((data as { type?: unknown } | null)?.type !== 'TOKEN_REFRESHED') return Promise.resolve();
    return this.auth.getAccessToken() !== this.lastToken ? this.refresh(true) : Promise.resolve();
  }

  onRegistryMessage(data: unknown): Promise<void> {
    return (data as { type?: unknown } | null)?.type === REGISTRY_UPDATED ? this.refresh(true) : Promise.resolve();
  }

  /** One fetch at a time; without `force`, a list younger than 60 s is kept. */
  refresh(force = false): Promise<void> {
    if (!force && this.loadedState() && this.now() - this.lastFetchAt < REGISTRY_PERIOD_MS) return Promise.resolve();
    this.running ??= this.load().finally(() => (this.running = null));
    return this.running;
  }

  private async load(): Promise<void> {
    if (await this.fromBrowserBackEnd()) return;
    const token = this.auth.getAccessToken();
    if (!token) {
      // Not counted as a fetch, so that the first launcher after a sign-in asks at once.
      this.fallback();
      return;
    }
    let res: Response;
    try {
      res = await this.fetch(`${this.authApi}/v1/app-registry/launcher`, {
        credentials: 'include',
        headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
      });
    } catch {
      this.failed();
      return;
    }
    this.lastFetchAt = this.now();
    if (res.status === 401) {
      this.fallback();
      return;
    }
    const body = res.ok ? await res.json().catch(() => null) : null;
    if (!isAnswer(body)) {
      this.failed();
      return;
    }
    this.take(body);
    this.lastToken = token;
  }

  private async fromBrowserBackEnd(): Promise<boolean> {
    try {
      const res = await this.fetch(REGISTRY_BFF_PATH, { credentials: 'include', headers: { Accept: 'application/json' } });
      if (!res.ok) return false;
      const body: unknown = await res.json();
      if (!isAnswer(body)) return false;
      this.lastFetchAt = this.now();
      this.take(body);
      return true;
    } catch {
      // The desktop page's origin answers its own start page here: not JSON, so the bearer road follows.
      return false;
    }
  }

  private take(answer: RegistryAnswer): void {
    this.apps.set(answer.apps);
    this.hidden.set(answer.launcherHidden === true);
    this.loadedState.set(true);
    this.loadedFromApi = true;
  }

  private fallback(): void {
    this.apps.set([]);
    this.hidden.set(false);
    this.loadedState.set(true);
    this.loadedFromApi = false;
  }

  private failed(): void {
    if (!this.loadedFromApi) this.fallback();
  }
}
