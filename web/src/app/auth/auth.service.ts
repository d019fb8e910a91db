import { computed, effect, inject, Injectable, signal, untracked } from '@angular/core';
import { Router } from '@angular/router';
import { from, type Observable } from 'rxjs';

import { purgeOfflineCaches } from '../../sw/cache-rules';
import { SERVICE_CONFIG } from '../config/service-config';
import { NetworkService } from '../native/network.service';
import { runtimeKind } from '../native/runtime';
import { ToastService } from '../shell/toast.service';
import { identifyUser, resetIdentity } from '../telemetry/telemetry';
import { audienceList, decodeToken, isLegacyToken, isTokenExpired, type TokenClaims } from './jwt';
import { ACCESS_TOKEN, EXPIRATION, Keychain, NATIVE_CLIENT_ID, REFRESH_TOKEN } from './keychain';
import {
  clearSnapshotRows,
  enforceLocalOwner,
  loadSnapshotFromDb,
  persistSnapshot,
  readLocalSnapshot,
  wipeLocalUserData,
  writeLocalSnapshot,
} from './local-user-data';
import { NativeOAuthTokenError, OidcClient, type TokenResponse } from './oidc';
import { SessionManager } from './session-manager';
import { userFromClaims, userFromSessionClaims, type SessionUser } from './session-user';
import { BFF_LOGIN, CSRF_COOKIE, currentPathAndQuery, navigatePage, readCookie } from './web-session';

export const TOKEN_REFRESH_BUFFER_SECONDS = 300;
export const TOKEN_CHECK_INTERVAL_MS = 60_000;
export const MAX_REFRESH_RETRIES = 3;
export const RETRY_DELAYS_MS = [1_000, 2_000, 4_000] as const;
export const OFFLINE_RECONNECT_MS = 60_000;
export const RECOVERY_DEBOUNCE_MS = 2_000;
export const MIN_REFRESH_DELAY_S = 10;
export const NO_EXPIRY_REFRESH_S = 1_500;
export const AUTH_CHANNEL = 'corelink_auth';

export interface TokenPair {
  accessToken: string;
  refreshToken: string;
}

export type AuthChannelMessage =
  | { type: 'TOKEN_REFRESHED'; accessToken: string; refreshToken?: string | null; expiration?: string | null }
  | { type: 'LOGOUT' };

/** Login screens are the routes the recovery after a lost connection watches. */
export function isLoginScreen(url: string): boolean {
  return url.startsWith('/login') || url.startsWith('/auth/');
}

/** A failure of the network rather than an answer of the identity platform. */
export function isTransportFailure(error: unknown, offline = false): boolean {
  if (offline) return true;
  if (error instanceof NativeOAuthTokenError) return false;
  if (error instanceof TypeError) return true;
  const name = (error as { name?: unknown })?.name;
  if (name === 'AbortError' || name === 'TimeoutError') return true;
  const message = String((error as { message?: unknown })?.message ?? '').toLowerCase();
  return message.includes('abort') || message.includes('timeout') || message.includes('fetch');
}

function refreshDelaySeconds(exp: number | undefined, now = Date.now()): number {
  if (typeof exp !== 'number') return NO_EXPIRY_REFRESH_S;
  return Math.max(exp - now / 1000 - TOKEN_REFRESH_BUFFER_SECONDS, MIN_REFRESH_DELAY_S);
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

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
  private readonly network = inject(NetworkService);
  private readonly toast = inject(ToastService);
  private readonly sessions = inject(SessionManager);

  readonly isNative = runtimeKind() !== 'web';

  private readonly userState = signal<SessionUser | null>(null);
  private readonly loadingState = signal(false);
  private readonly errorState = signal<string | null>(null);
  private readonly offlineState = signal(false);
  private readonly checkedState = signal(false);
  private readonly claimsState = signal<Record<string, unknown> | null>(null);
  /** Bumps whenever the working tokens change, so that claim readers follow refreshes. */
  private readonly tokenVersion = signal(0);

  readonly user = this.userState.asReadonly();
  readonly isLoading = this.loadingState.asReadonly();
  readonly error = this.errorState.asReadonly();
  readonly offlineMode = this.offlineState.asReadonly();
  readonly ssoChecked = this.checkedState.asReadonly();
  readonly isAuthenticated = computed(() => this.userState() !== null);
  readonly companyId = computed(() => this.userState()?.companyId ?? '');
  /** The current claims, following sign-in, refresh and sign-out. */
  readonly claims = computed(() => {
    this.tokenVersion();
    this.userState();
    return untracked(() => this.getClaims());
  });

  private epoch = 0;
  private sharedRefresh: Promise<TokenResponse> | null = null;
  private refreshRun: Promise<TokenPair> | null = null;
  private refreshTimer: ReturnType<typeof setTimeout> | null = null;
  private tokenCheckTimer: ReturnType<typeof setInterval> | null = null;
  private reconnectTimer: ReturnType<typeof setInterval> | null = null;
  private recoveryTimer: ReturnType<typeof setTimeout> | null = null;
  private recovering = false;
  private channel: BroadcastChannel | null = null;
  private readonly removers: (() => void)[] = [];
  private lastIdentified: string | null = null;

  /** Settles when the start-up check has finished. */
  readonly ready: Promise<void>;

  constructor() {
    if (this.isNative) {
      this.ready = this.bootNative();
      this.installNativeHandlers();
    } else {
      this.ready = this.checkSession(false).then(() => undefined);
    }
  }

  // ---- reading the session ----

  getIsAuth(): boolean {
    return this.userState() !== null;
  }

  hasAnyRole(roles: readonly string[]): boolean {
    const mine = this.userState()?.roles ?? [];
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
    if (!this.isNative || this.offlineState()) return null;
    return this.validStoredToken();
  }

  getRefreshToken(): string | null {
    const token = this.keychain.getItem(REFRESH_TOKEN);
    return token && token !== 'undefined' && token !== 'null' ? token : null;
  }

  getStoredAccessToken(): string | null {
    return this.keychain.getItem(ACCESS_TOKEN);
  }

  getClaims(): Record<string, unknown> | null {
    if (!this.isNative) return this.claimsState();
    const token = this.validStoredToken();
    return token ? (decodeToken(token) as Record<string, unknown>) : null;
  }

  private validStoredToken(): string | null {
    const token = this.keychain.getItem(ACCESS_TOKEN);
    const claims = decodeToken(token);
    return token && claims && !isTokenExpired(claims) ? token : null;
  }

  private setUser(user: SessionUser | null): void {
    this.userState.set(user);
    if (user && user.id !== this.lastIdentified) {
      this.lastIdentified = user.id;
      identifyUser(user.id);
    } else if (!user && this.lastIdentified !== null) {
      this.lastIdentified = null;
      resetIdentity();
    }
  }

  private tokensChanged(): void {
    this.tokenVersion.update((v) => v + 1);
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
    this.loadingState.set(true);
    this.errorState.set(null);
    try {
      await this.oidc.beginLogin('/dashboard', hint ? { screenHint: hint } : {});
    } catch (e) {
      this.loadingState.set(false);
      this.errorState.set(e instanceof Error && e.message ? e.message : fallback);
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
    const previous = typeof storedSub === 'string' ? storedSub : (this.userState()?.id ?? null);
    this.newEpoch();
    if (previous && previous !== subject) {
      this.setUser(null);
      this.offlineState.set(false);
      this.keychain.clear();
      await this.keychain.clearNativeSession().catch((e) => console.warn('[Auth] native credential deletion failed; tombstone retained', e));
      await wipeLocalUserData();
    }
    // The local database may still hold another user's data from an earlier page life.
    await enforceLocalOwner(subject);
    await this.keychain.commitTokenGeneration(tokens.accessToken, tokens.refreshToken);
    this.tokensChanged();
    this.loadUser(tokens.accessToken);
    const user = this.userState();
    if (user) await persistSnapshot(user);
    this.offlineState.set(false);
    this.loadingState.set(false);
  }

  /** Undoes a native sign-in that failed half-way. */
  async invalidateNativeAuthorization(): Promise<void> {
    this.newEpoch();
    this.stopTimers();
    this.keychain.clear();
    await this.keychain.clearNativeSession().catch((e) => console.warn('[Auth] native credential deletion failed; tombstone retained', e));
    this.tokensChanged();
    this.setUser(null);
    this.offlineState.set(false);
    this.loadingState.set(false);
    await wipeLocalUserData();
  }

  scheduleRefreshAfterLogin(accessToken: string): void {
    this.offlineState.set(false);
    this.scheduleRefresh(refreshDelaySeconds(decodeToken(accessToken)?.exp));
  }

  // ---- refreshing ----

  /** Single flight: concurrent callers share one run. */
  refreshAccessToken(): Promise<TokenPair> {
    this.refreshRun ??= this.runRefresh().finally(() => (this.refreshRun = null));
    return this.refreshRun;
  }

  private knownOffline(): boolean {
    return !this.network.isOnline();
  }

  private async runRefresh(): Promise<TokenPair> {
    if (this.knownOffline()) {
      this.offlineState.set(true);
      throw new TypeError('offline: refresh skipped');
    }
    if (isLegacyToken(this.getStoredAccessToken())) {
      console.warn('[Auth] legacy HS256 token on refresh — routing to OIDC migration');
      void this.oidc.beginLogin('/dashboard').catch((e) => console.warn('[Auth] OIDC migration failed to start', e));
      throw new TypeError('legacy token migration: OIDC re-auth in progress');
    }
    let lastError: unknown = null;
    for (let attempt = 0; attempt < MAX_REFRESH_RETRIES; attempt++) {
      try {
        const refreshToken = this.getRefreshToken() ?? '';
        const answer = await this.shared(refreshToken);
        const accessToken = answer.access_token;
        if (typeof accessToken !== 'string' || !accessToken) throw new Error('No access token in response');
        const nextRefresh = typeof answer.refresh_token === 'string' && answer.refresh_token ? answer.refresh_token : refreshToken;
        await this.keychain.commitTokenGeneration(accessToken, nextRefresh);
        this.tokensChanged();
        this.loadUser(accessToken);
        this.post({ type: 'TOKEN_REFRESHED', accessToken, refreshToken: nextRefresh, expiration: this.keychain.getItem(EXPIRATION) });
        const user = this.userState();
        if (user) void persistSnapshot(user);
        this.offlineState.set(false);
        return { accessToken, refreshToken: nextRefresh };
      } catch (e) {
        lastError = e;
        if (e instanceof NativeOAuthTokenError || !isTransportFailure(e, this.knownOffline())) throw e;
        if (attempt < MAX_REFRESH_RETRIES - 1) {
          const delay = RETRY_DELAYS_MS[attempt];
          console.warn('[Auth] Refresh attempt ', attempt + 1, ' failed, retrying in ', delay, 'ms...');
          await sleep(delay);
        }
      }
    }
    throw lastError ?? new Error('Token refresh failed after retries');
  }

  /** One refresh-token exchange at a time; an answer from before a sign-in or sign-out is discarded. */
  private shared(refreshToken: string): Promise<TokenResponse> {
    if (!this.sharedRefresh) {
      const started = this.epoch;
      const run = this.oidc.refresh(refreshToken).then((answer) => {
        if (this.epoch !== started) throw new Error('oidc: stale refresh response after session change');
        return answer;
      });
      this.sharedRefresh = run;
      const forget = () => {
        if (this.sharedRefresh === run) this.sharedRefresh = null;
      };
      run.then(forget, forget);
    }
    return this.sharedRefresh;
  }

  /** True when a session was confirmed with the identity platform. */
  private async liveSessionRefresh(): Promise<boolean> {
    const refreshToken = this.getRefreshToken();
    if (!refreshToken) return false;
    let answer: TokenResponse;
    try {
      answer = await this.shared(refreshToken);
    } catch {
      return false;
    }
    const accessToken = answer.access_token;
    if (typeof accessToken !== 'string' || !accessToken) return false;
    const nextRefresh = typeof answer.refresh_token === 'string' && answer.refresh_token ? answer.refresh_token : refreshToken;
    await this.keychain.commitTokenGeneration(accessToken, nextRefresh);
    this.tokensChanged();
    this.loadUser(accessToken);
    const exp = decodeToken(accessToken)?.exp;
    if (typeof exp === 'number') this.scheduleRefresh(refreshDelaySeconds(exp));
    const user = this.userState();
    if (user) await persistSnapshot(user);
    return true;
  }

  private loadUser(token: string): void {
    const claims = decodeToken(token);
    if (claims && !isTokenExpired(claims)) this.setUser(userFromClaims(claims));
    else this.clearTokens();
  }

  private clearTokens(): void {
    this.keychain.clear();
    this.tokensChanged();
    void this.keychain.clearNativeSession().catch((e) => console.warn('[Auth] native credential deletion failed; tombstone retained', e));
  }

  private scheduleRefresh(seconds: number): void {
    if (this.refreshTimer) clearTimeout(this.refreshTimer);
    this.refreshTimer = setTimeout(() => {
      this.refreshTimer = null;
      void this.refreshAttempt();
    }, seconds * 1000);
  }

  /** The refresh of the timer and the token checks. */
  private async refreshAttempt(): Promise<void> {
    if (this.sessions.isSwitching() || this.knownOffline()) return;
    try {
      const { accessToken } = await this.refreshAccessToken();
      this.scheduleRefresh(refreshDelaySeconds(decodeToken(accessToken)?.exp));
    } catch (e) {
      console.warn('[Auth] Token refresh failed:', e);
      const transport = isTransportFailure(e, this.knownOffline());
      if (!transport && e instanceof NativeOAuthTokenError && e.oauthError === 'invalid_grant') {
        await this.endRevokedSession();
      } else if (transport) {
        console.warn('[Auth] Refresh failed at transport layer — entering offline mode');
        this.offlineState.set(true);
      } else {
        console.warn('[Auth] Refresh rejected without invalid_grant; keeping local state');
      }
    }
  }

  private async tokenCheck(): Promise<void> {
    if (this.sessions.isSwitching() || this.knownOffline()) return;
    const token = this.validStoredToken();
    if (!token) return;
    const exp = decodeToken(token)?.exp ?? 0;
    if (exp - Date.now() / 1000 <= TOKEN_REFRESH_BUFFER_SECONDS) await this.refreshAttempt();
  }

  // ---- start-up ----

  private async bootNative(): Promise<void> {
    // A sign-in completed while start-up runs (a callback on a cold start) wins over what start-up finds.
    const started = this.epoch;
    const stale = () => this.epoch !== started;
    try {
      await this.keychain.initialize();
    } catch (e) {
      console.error('[auth:boot] native credential vault unavailable', e);
      if (!stale()) {
        this.setUser(null);
        this.offlineState.set(false);
      }
      this.finishBoot();
      return;
    }
    try {
      const local = readLocalSnapshot();
      if (local && !stale()) {
        console.info('[auth:boot] localStorage snapshot hit — starting offline-first');
        this.setUser(local);
        this.offlineState.set(true);
        void loadSnapshotFromDb().then((row) => {
          if (row && !stale()) {
            this.setUser(row);
            writeLocalSnapshot(row);
          }
        });
        await this.backgroundLiveRefresh();
        this.finishBoot();
        return;
      }
      const row = stale() ? null : await loadSnapshotFromDb();
      if (row && !stale()) {
        console.info('[auth:boot] local table snapshot hit — starting offline-first');
        this.setUser(row);
        this.offlineState.set(true);
        writeLocalSnapshot(row);
        await this.backgroundLiveRefresh();
        this.finishBoot();
        return;
      }
      if (!stale()) {
        console.info('[auth:boot] no snapshot — live probe');
        let confirmed = false;
        try {
          confirmed = await this.liveSessionRefresh();
        } catch (e) {
          console.warn('[auth:boot] live probe failed during cold boot without snapshot', e);
        }
        if (!stale()) {
          if (!confirmed) this.setUser(null);
          this.offlineState.set(false);
        }
      }
    } catch (e) {
      console.error('[auth:boot] start-up failed', e);
    }
    this.finishBoot();
  }

  private finishBoot(): void {
    this.checkedState.set(true);
    const authenticated = this.userState() !== null;
    console.info(
      '[auth:boot] final state: authenticated=' + authenticated + ', offlineMode=' + this.offlineState() + ', route=' + (authenticated ? '/dashboard' : '/login'),
    );
  }

  private async backgroundLiveRefresh(): Promise<void> {
    if (this.knownOffline()) {
      console.info('[auth:boot] background live refresh skipped — network offline');
      return;
    }
    if (isLegacyToken(this.getStoredAccessToken())) {
      console.warn('[auth:boot] legacy HS256 token detected — migrating to OIDC (silent re-auth)');
      void this.oidc.beginLogin('/dashboard').catch((e) => console.warn('[auth:boot] OIDC migration failed to start', e));
      return;
    }
    try {
      if (await this.liveSessionRefresh()) this.offlineState.set(false);
    } catch (e) {
      console.warn('[auth:boot] background live refresh failed (non-destructive)', e);
    }
  }

  // ---- handlers ----

  private installNativeHandlers(): void {
    if (typeof window === 'undefined') return;
    const onVisible = () => {
      if (document.visibilityState === 'visible') void this.tokenCheck();
    };
    const onOnline = () => {
      if (this.offlineState()) void this.reconnect();
      else void this.tokenCheck();
    };
    document.addEventListener('visibilitychange', onVisible);
    window.addEventListener('online', onOnline);
    this.removers.push(
      () => document.removeEventListener('visibilitychange', onVisible),
      () => window.removeEventListener('online', onOnline),
    );
    if (typeof BroadcastChannel !== 'undefined') {
      try {
        this.channel = new BroadcastChannel(AUTH_CHANNEL);
        this.channel.onmessage = (event: MessageEvent) => this.onChannelMessage(event.data);
      } catch {
        this.channel = null;
      }
    }
    this.tokenCheckTimer = setInterval(() => void this.tokenCheck(), TOKEN_CHECK_INTERVAL_MS);
    this.reconnectTimer = setInterval(() => void this.reconnect(), OFFLINE_RECONNECT_MS);
    // Recovery on the login screen once the connection returns.
    window.addEventListener('online', () => this.armRecovery());
    let wasOnline = this.network.isOnline();
    effect(() => {
      const online = this.network.isOnline();
      if (online && !wasOnline) untracked(() => this.armRecovery());
      wasOnline = online;
    });
  }

  private async reconnect(): Promise<void> {
    if (!this.offlineState() || this.knownOffline()) return;
    try {
      if (await this.liveSessionRefresh()) this.offlineState.set(false);
    } catch {
      // The next poll tries again.
    }
  }

  private recoveryApplies(): boolean {
    return this.userState() === null && !this.recovering && isLoginScreen(this.router.url);
  }

  private armRecovery(): void {
    if (!this.recoveryApplies()) return;
    if (this.recoveryTimer) clearTimeout(this.recoveryTimer);
    this.recoveryTimer = setTimeout(() => {
      this.recoveryTimer = null;
      void this.recover();
    }, RECOVERY_DEBOUNCE_MS);
  }

  private async recover(): Promise<void> {
    if (!this.recoveryApplies() || this.knownOffline()) return;
    this.recovering = true;
    try {
      const snapshot = readLocalSnapshot() ?? (await loadSnapshotFromDb());
      if (!snapshot) return;
      this.setUser(snapshot);
      this.offlineState.set(true);
      this.toast.info('Connection restored — signing you back in…');
      await this.router.navigateByUrl('/dashboard');
      void this.backgroundLiveRefresh();
    } catch (e) {
      console.warn('[auth:recover] login-screen recovery failed', e);
    } finally {
      this.recovering = false;
    }
  }

  private stopTimers(): void {
    if (this.refreshTimer) clearTimeout(this.refreshTimer);
    if (this.tokenCheckTimer) clearInterval(this.tokenCheckTimer);
    if (this.reconnectTimer) clearInterval(this.reconnectTimer);
    if (this.recoveryTimer) clearTimeout(this.recoveryTimer);
    this.refreshTimer = this.tokenCheckTimer = this.reconnectTimer = this.recoveryTimer = null;
  }

  private post(message: AuthChannelMessage): void {
    try {
      this.channel?.postMessage(message);
    } catch {
      // The channel is closed.
    }
  }

  /** Messages from other pages; a refreshed token is taken only when it is this session's own. */
  onChannelMessage(message: unknown): void {
    const m = message as Partial<AuthChannelMessage> | null;
    if (!m || typeof m !== 'object') return;
    if (m.type === 'LOGOUT') {
      this.clearTokens();
      this.setUser(null);
      void this.router.navigateByUrl('/login');
      return;
    }
    if (m.type !== 'TOKEN_REFRESHED') return;
    const { accessToken, refreshToken, expiration } = m as Extract<AuthChannelMessage, { type: 'TOKEN_REFRESHED' }>;
    if (typeof accessToken !== 'string' || accessToken === this.validStoredToken()) return;
    const claims = decodeToken(accessToken);
    const current = this.userState()?.id ?? decodeToken(this.getStoredAccessToken())?.sub;
    if (
      !claims ||
      typeof claims.iss !== 'string' ||
      claims.iss.replace(/\/+$/, '') !== this.config.oidcIssuer.replace(/\/+$/, '') ||
      !audienceList(claims.aud).includes(NATIVE_CLIENT_ID) ||
      !current ||
      claims.sub !== current
    ) {
      return;
    }
    this.keychain.setItem(ACCESS_TOKEN, accessToken);
    if (typeof refreshToken === 'string' && refreshToken) this.keychain.setItem(REFRESH_TOKEN, refreshToken);
    if (typeof expiration === 'string' && expiration) this.keychain.setItem(EXPIRATION, expiration);
    this.tokensChanged();
    this.loadUser(accessToken);
    this.scheduleRefresh(refreshDelaySeconds(claims.exp));
  }

  // ---- signing out ----

  async logout(): Promise<void> {
    if (!this.isNative) return this.browserLogout('/api/bff/auth/logout');
    const refreshToken = this.getRefreshToken();
    this.newEpoch();
    this.stopTimers();
    for (const remove of this.removers.splice(0)) remove();
    this.post({ type: 'LOGOUT' });
    this.channel?.close();
    this.channel = null;
    this.signOutHere(true);
    void wipeLocalUserData();
    await this.oidc.logout(refreshToken).catch(() => undefined);
  }

  logoutAll(): Observable<void> {
    if (!this.isNative) return from(this.browserLogout('/api/bff/auth/logout?all=1'));
    const work = async () => {
      const refreshToken = this.getRefreshToken();
      this.newEpoch();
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
    this.newEpoch();
    this.stopTimers();
    this.signOutHere(true);
    await clearSnapshotRows();
  }

  /** A new session epoch: refreshes under way are forgotten and their answers discarded. */
  private newEpoch(): void {
    this.epoch++;
    this.sharedRefresh = null;
    this.refreshRun = null;
  }

  private signOutHere(clearError: boolean): void {
    this.clearTokens();
    this.setUser(null);
    this.offlineState.set(false);
    this.loadingState.set(false);
    if (clearError) this.errorState.set(null);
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
      this.claimsState.set(claims);
      this.setUser(user);
      this.checkedState.set(true);
      return true;
    } catch {
      return this.signedOutSession();
    }
  }

  private signedOutSession(): false {
    this.setUser(null);
    this.claimsState.set(null);
    this.checkedState.set(true);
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
    this.setUser(null);
    this.claimsState.set(null);
    this.errorState.set(null);
    await purgeOfflineCaches();
    navigatePage(target);
  }
}
