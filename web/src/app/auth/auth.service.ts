import { computed, inject, Injectable, untracked } from '@angular/core';
import { Router } from '@angular/router';
import { from, type Observable } from 'rxjs';

import { purgeOfflineCaches } from '../../sw/cache-rules';
import { SERVICE_CONFIG } from '../config/service-config';
import { runtimeKind } from '../native/runtime';
import { AuthChannel, isOwnSessionToken, type AuthChannelMessage } from './auth-channel';
import { decodeToken, isTokenExpired, type TokenClaims } from './jwt';
import { ACCESS_TOKEN, EXPIRATION, Keychain, REFRESH_TOKEN } from './keychain';
import {
  clearSnapshotRows,
  enforceLocalOwner,
  loadSnapshotFromDb,
  persistSnapshot,
  readLocalSnapshot,
  wipeLocalUserData,
  writeLocalSnapshot,
} from './local-user-data';
import { OidcClient } from './oidc';
import { SessionRecovery } from './session-recovery';
import { SessionState } from './session-state';
import { userFromSessionClaims } from './session-user';
import { refreshDelaySeconds, TokenRefresher, type TokenPair } from './token-refresh';
import { BFF_LOGIN, CSRF_COOKIE, currentPathAndQuery, navigatePage, readCookie } from './web-session';

export { AUTH_CHANNEL, type AuthChannelMessage } from './auth-channel';
export { isLoginScreen, RECOVERY_DEBOUNCE_MS } from './session-recovery';
export {
  isTransportFailure,
  MAX_REFRESH_RETRIES,
  MIN_REFRESH_DELAY_S,
  NO_EXPIRY_REFRESH_S,
  OFFLINE_RECONNECT_MS,
  RETRY_DELAYS_MS,
  TOKEN_CHECK_INTERVAL_MS,
  TOKEN_REFRESH_BUFFER_SECONDS,
  type TokenPair,
} from './token-refresh';

/**
 * Who is signed in. In the desktop shell and on iOS it holds the OAuth tokens of the native sign-in, restores the
 * session at start-up (also offline), keeps the access token fresh and ends the session on sign-out, on a refused
 * refresh token or when another user signs in. In the browser it mirrors the back end's cookie session.
 */
@Injectable({ providedIn: 'root' })
export class AuthService {
  private readonly config = inject(SERVICE_CONFIG);
  private readonly keychain = inject(Keychain);
  private readonly oidc = inject(OidcClient);
  private readonly router = inject(Router);
  private readonly state = inject(SessionState);
  private readonly tokens = inject(TokenRefresher);
  private readonly recovery = inject(SessionRecovery);
  private readonly channel = inject(AuthChannel);

  readonly isNative = runtimeKind() !== 'web';

  readonly user = this.state.user.asReadonly();
  readonly isLoading = this.state.loading.asReadonly();
  readonly error = this.state.error.asReadonly();
  readonly offlineMode = this.state.offline.asReadonly();
  readonly ssoChecked = this.state.checked.asReadonly();
  readonly isAuthenticated = computed(() => this.state.user() !== null);
  readonly companyId = computed(() => this.state.user()?.companyId ?? '');
  /** The current claims, following sign-in, refresh and sign-out. */
  readonly claims = computed(() => {
    this.state.tokenVersion();
    this.state.user();
    this.state.sessionClaims();
    return untracked(() => this.getClaims());
  });

  private readonly removers: (() => void)[] = [];

  /** Settles when the start-up check has finished. */
  readonly ready: Promise<void>;

  constructor() {
    this.tokens.onRevoked = () => this.endRevokedSession();
    if (this.isNative) {
      this.ready = this.bootNative();
      this.installNativeHandlers();
    } else {
      this.ready = this.checkSession(false).then(() => undefined);
    }
  }

  // ---- reading the session ----

  getIsAuth(): boolean {
    return this.state.user() !== null;
  }

  hasAnyRole(roles: readonly string[]): boolean {
    const mine = this.state.user()?.roles ?? [];
    return roles.some((r) => mine.includes(r));
  }

  decodeToken(token: string | null | undefined): TokenClaims | null {
    return decodeToken(token);
  }

  isTokenExpired(claims: TokenClaims | null | undefined): boolean {
    return isTokenExpired(claims);
  }

  /** The access token while it is valid; none in the browser and in offline mode. */
  getAccessToken(): string | null {
    if (!this.isNative || this.state.offline()) return null;
    return this.tokens.validStoredToken();
  }

  /**
   * The access token for a decision that needs one, refreshed first (one refresh for all callers) when it ran out
   * while the session went on, as after a sleep. None in the browser, offline, or when the refresh fails.
   */
  freshAccessToken(): Promise<string | null> {
    if (!this.isNative) return Promise.resolve(null);
    return this.tokens.freshAccessToken();
  }

  /** The claims for a decision, after that refresh when one is needed. */
  async freshClaims(): Promise<Record<string, unknown> | null> {
    if (this.isNative) await this.tokens.freshAccessToken();
    return this.getClaims();
  }

  getRefreshToken(): string | null {
    return this.tokens.getRefreshToken();
  }

  getStoredAccessToken(): string | null {
    return this.keychain.getItem(ACCESS_TOKEN);
  }

  /**
   * The session's claims. A native token that ran out while the user is still signed in (a sleep, or offline)
   * keeps answering its claims: the user stays who they were until a refresh answers or the session ends.
   */
  getClaims(): Record<string, unknown> | null {
    if (!this.isNative) return this.state.sessionClaims();
    const valid = this.tokens.validStoredToken();
    if (valid) return decodeToken(valid) as Record<string, unknown>;
    if (!this.state.user()) return null;
    const claims = decodeToken(this.keychain.getItem(ACCESS_TOKEN));
    return claims && claims.sub === this.state.user()?.id ? (claims as Record<string, unknown>) : null;
  }

  // ---- signing in ----

  async login(_credentials?: unknown, _options?: unknown): Promise<void> {
    return this.startSignIn(undefined, 'Login failed');
  }

  async signup(): Promise<void> {
    return this.startSignIn('signup', 'Signup failed');
  }

  async beginPasswordReset(): Promise<void> {
    return this.startSignIn('forgot', 'Password reset failed');
  }

  private async startSignIn(hint: 'signup' | 'forgot' | undefined, fallback: string): Promise<void> {
    if (!this.isNative) {
      const url = hint ? `${BFF_LOGIN}?screen_hint=${hint}` : `${BFF_LOGIN}?returnTo=${encodeURIComponent(currentPathAndQuery())}`;
      navigatePage(url);
      return new Promise<void>(() => undefined);
    }
    this.state.loading.set(true);
    this.state.error.set(null);
    try {
      await this.oidc.beginLogin('/dashboard', hint ? { screenHint: hint } : {});
    } catch (e) {
      this.state.loading.set(false);
      this.state.error.set(e instanceof Error && e.message ? e.message : fallback);
      throw e;
    }
    // The callback page takes over from here.
    return new Promise<void>(() => undefined);
  }

  /** Completes a native sign-in with the tokens of the code exchange. */
  async installNativeAuthorization(tokens: { accessToken: string; refreshToken: string }): Promise<void> {
    const claims = decodeToken(tokens.accessToken);
    const subject = claims?.sub;
    if (typeof subject !== 'string') throw new Error('native access token omitted subject');
    const storedSub = decodeToken(this.keychain.getItem(ACCESS_TOKEN))?.sub;
    const previous = typeof storedSub === 'string' ? storedSub : (this.state.user()?.id ?? null);
    this.tokens.newEpoch();
    if (previous && previous !== subject) {
      this.state.setUser(null);
      this.state.offline.set(false);
      this.keychain.clear();
      await this.keychain.clearNativeSession().catch((e) => console.warn('[Auth] native credential deletion failed; tombstone retained', e));
      await wipeLocalUserData();
    }
    // The local database may still hold another user's data from an earlier page life.
    await enforceLocalOwner(subject);
    await this.tokens.commit(tokens.accessToken, tokens.refreshToken);
    const user = this.state.user();
    if (user) await persistSnapshot(user);
    this.state.offline.set(false);
    this.state.loading.set(false);
  }

  /** Undoes a native sign-in that failed half-way. */
  async invalidateNativeAuthorization(): Promise<void> {
    this.tokens.newEpoch();
    this.stopTimers();
    this.keychain.clear();
    await this.keychain.clearNativeSession().catch((e) => console.warn('[Auth] native credential deletion failed; tombstone retained', e));
    this.state.tokensChanged();
    this.state.setUser(null);
    this.state.offline.set(false);
    this.state.loading.set(false);
    await wipeLocalUserData();
  }

  scheduleRefreshAfterLogin(accessToken: string): void {
    this.state.offline.set(false);
    this.tokens.scheduleRefresh(refreshDelaySeconds(decodeToken(accessToken)?.exp));
  }

  /** Single flight: concurrent callers share one run. */
  refreshAccessToken(): Promise<TokenPair> {
    return this.tokens.refreshAccessToken();
  }

  // ---- start-up ----

  private async bootNative(): Promise<void> {
    // A sign-in completed while start-up runs (a callback on a cold start) wins over what start-up finds.
    const started = this.state.epoch;
    const stale = () => this.state.epoch !== started;
    try {
      await this.keychain.initialize();
    } catch (e) {
      console.error('[auth:boot] native credential vault unavailable', e);
      if (!stale()) {
        this.state.setUser(null);
        this.state.offline.set(false);
      }
      this.finishBoot();
      return;
    }
    try {
      const local = readLocalSnapshot();
      if (local && !stale()) {
        console.info('[auth:boot] localStorage snapshot hit — starting offline-first');
        this.state.setUser(local);
        this.state.offline.set(true);
        void loadSnapshotFromDb().then((row) => {
          if (row && !stale()) {
            this.state.setUser(row);
            writeLocalSnapshot(row);
          }
        });
        await this.tokens.backgroundLiveRefresh();
        this.finishBoot();
        return;
      }
      const row = stale() ? null : await loadSnapshotFromDb();
      if (row && !stale()) {
        console.info('[auth:boot] local table snapshot hit — starting offline-first');
        this.state.setUser(row);
        this.state.offline.set(true);
        writeLocalSnapshot(row);
        await this.tokens.backgroundLiveRefresh();
        this.finishBoot();
        return;
      }
      if (!stale()) {
        console.info('[auth:boot] no snapshot — live probe');
        let confirmed = false;
        try {
          confirmed = await this.tokens.liveSessionRefresh();
        } catch (e) {
          console.warn('[auth:boot] live probe failed during cold boot without snapshot', e);
        }
        if (!stale()) {
          if (!confirmed) this.state.setUser(null);
          this.state.offline.set(false);
        }
      }
    } catch (e) {
      console.error('[auth:boot] start-up failed', e);
    }
    this.finishBoot();
  }

  private finishBoot(): void {
    this.state.checked.set(true);
    const authenticated = this.state.user() !== null;
    console.info(
      '[auth:boot] final state: authenticated=' + authenticated + ', offlineMode=' + this.state.offline() + ', route=' + (authenticated ? '/dashboard' : '/login'),
    );
  }

  // ---- handlers ----

  private installNativeHandlers(): void {
    if (typeof window === 'undefined') return;
    const onVisible = () => {
      if (document.visibilityState === 'visible') void this.tokens.tokenCheck();
    };
    const onOnline = () => {
      if (this.state.offline()) void this.tokens.reconnect();
      else void this.tokens.tokenCheck();
    };
    document.addEventListener('visibilitychange', onVisible);
    window.addEventListener('online', onOnline);
    this.removers.push(
      () => document.removeEventListener('visibilitychange', onVisible),
      () => window.removeEventListener('online', onOnline),
    );
    this.channel.open((message) => this.onChannelMessage(message));
    this.tokens.startTimers();
    this.recovery.watch();
  }

  private stopTimers(): void {
    this.tokens.stopTimers();
    this.recovery.stop();
  }

  /** Messages from other pages; a refreshed token is taken only when it is this session's own. */
  onChannelMessage(message: unknown): void {
    const m = message as Partial<AuthChannelMessage> | null;
    if (!m || typeof m !== 'object') return;
    if (m.type === 'LOGOUT') {
      this.tokens.clearTokens();
      this.state.setUser(null);
      void this.router.navigateByUrl('/login');
      return;
    }
    if (m.type !== 'TOKEN_REFRESHED') return;
    const { accessToken, refreshToken, expiration } = m as Extract<AuthChannelMessage, { type: 'TOKEN_REFRESHED' }>;
    if (typeof accessToken !== 'string' || accessToken === this.tokens.validStoredToken()) return;
    const claims = decodeToken(accessToken);
    const current = this.state.user()?.id ?? decodeToken(this.getStoredAccessToken())?.sub;
    if (!isOwnSessionToken(claims, this.config.oidcIssuer, current)) return;
    this.keychain.setItem(ACCESS_TOKEN, accessToken);
    if (typeof refreshToken === 'string' && refreshToken) this.keychain.setItem(REFRESH_TOKEN, refreshToken);
    if (typeof expiration === 'string' && expiration) this.keychain.setItem(EXPIRATION, expiration);
    this.state.tokensChanged();
    this.tokens.loadUser(accessToken);
    this.tokens.scheduleRefresh(refreshDelaySeconds(claims?.exp));
  }

  // ---- signing out ----

  async logout(): Promise<void> {
    if (!this.isNative) return this.browserLogout('/api/bff/auth/logout');
    const refreshToken = this.getRefreshToken();
    this.tokens.newEpoch();
    this.stopTimers();
    for (const remove of this.removers.splice(0)) remove();
    this.channel.post({ type: 'LOGOUT' });
    this.channel.close();
    this.signOutHere(true);
    void wipeLocalUserData();
    await this.oidc.logout(refreshToken).catch(() => undefined);
  }

  logoutAll(): Observable<void> {
    if (!this.isNative) return from(this.browserLogout('/api/bff/auth/logout?all=1'));
    const work = async () => {
      const refreshToken = this.getRefreshToken();
      this.tokens.newEpoch();
      this.stopTimers();
      this.signOutHere(false);
      void wipeLocalUserData();
      await this.oidc.logout(refreshToken).catch(() => undefined);
    };
    return from(work());
  }

  /** Ends a session whose refresh token was refused; the notes stay on the device. */
  async endRevokedSession(): Promise<void> {
    if (!this.isNative) return this.logout();
    this.tokens.newEpoch();
    this.stopTimers();
    this.signOutHere(true);
    await clearSnapshotRows();
  }

  private signOutHere(clearError: boolean): void {
    this.tokens.clearTokens();
    this.state.setUser(null);
    this.state.offline.set(false);
    this.state.loading.set(false);
    if (clearError) this.state.error.set(null);
    void this.router.navigateByUrl('/login');
  }

  enforceLocalOwner(userId: string): Promise<void> {
    return enforceLocalOwner(userId);
  }

  wipeLocalUserData(): Promise<void> {
    return wipeLocalUserData();
  }

  // ---- browser edition ----

  /** Asks the back end for its session; never throws. */
  async checkSession(fresh: boolean): Promise<boolean> {
    try {
      const res = await fetch('/api/bff/auth/session' + (fresh ? '?fresh=1' : ''), {
        credentials: 'same-origin',
        headers: { Accept: 'application/json' },
      });
      if (!res.ok) return this.signedOutSession();
      const body = (await res.json()) as { authenticated?: unknown; user?: unknown };
      if (body?.authenticated !== true || !body.user || typeof body.user !== 'object') return this.signedOutSession();
      const claims = body.user as Record<string, unknown>;
      const user = userFromSessionClaims(claims);
      await enforceLocalOwner(user.id);
      this.state.sessionClaims.set(claims);
      this.state.setUser(user);
      this.state.checked.set(true);
      return true;
    } catch {
      return this.signedOutSession();
    }
  }

  private signedOutSession(): false {
    this.state.setUser(null);
    this.state.sessionClaims.set(null);
    this.state.checked.set(true);
    return false;
  }

  private async browserLogout(path: string): Promise<void> {
    let target = '/';
    try {
      const headers: Record<string, string> = { Accept: 'application/json' };
      const csrf = readCookie(CSRF_COOKIE);
      if (csrf) headers['X-CSRF-Token'] = csrf;
      const res = await fetch(path, { method: 'POST', credentials: 'same-origin', headers });
      const body = (await res.json().catch(() => null)) as { logoutUrl?: unknown } | null;
      if (typeof body?.logoutUrl === 'string' && /^(https?:\/\/|\/(?![/\\]))/i.test(body.logoutUrl)) target = body.logoutUrl;
    } catch {
      // Sign-out failures are ignored; the page leaves anyway.
    }
    this.state.setUser(null);
    this.state.sessionClaims.set(null);
    this.state.error.set(null);
    await purgeOfflineCaches();
    navigatePage(target);
  }
}
