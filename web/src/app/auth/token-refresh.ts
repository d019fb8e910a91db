import { inject, Injectable } from '@angular/core';

import { NetworkService } from '../native/network.service';
import { AuthChannel } from './auth-channel';
import { decodeToken, isLegacyToken, isTokenExpired } from './jwt';
import { ACCESS_TOKEN, EXPIRATION, Keychain, REFRESH_TOKEN } from './keychain';
import { persistSnapshot } from './local-user-data';
import { NativeOAuthTokenError, OidcClient, type TokenResponse } from './oidc';
import { SessionManager } from './session-manager';
import { SessionState } from './session-state';
import { userFromClaims } from './session-user';

export const TOKEN_REFRESH_BUFFER_SECONDS = 300;
export const TOKEN_CHECK_INTERVAL_MS = 60_000;
export const MAX_REFRESH_RETRIES = 3;
export const RETRY_DELAYS_MS = [1_000, 2_000, 4_000] as const;
export const OFFLINE_RECONNECT_MS = 60_000;
export const MIN_REFRESH_DELAY_S = 10;
export const NO_EXPIRY_REFRESH_S = 1_500;

export interface TokenPair {
  accessToken: string;
  refreshToken: string;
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

export function refreshDelaySeconds(exp: number | undefined, now = Date.now()): number {
  if (typeof exp !== 'number') return NO_EXPIRY_REFRESH_S;
  return Math.max(exp - now / 1000 - TOKEN_REFRESH_BUFFER_SECONDS, MIN_REFRESH_DELAY_S);
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/**
 * Keeps the native session's access token fresh: one refresh at a time for every caller, a timer shortly before
 * expiry, a check each minute and on return to the page, and a reconnect poll while in offline mode.
 */
@Injectable({ providedIn: 'root' })
export class TokenRefresher {
  private readonly keychain = inject(Keychain);
  private readonly oidc = inject(OidcClient);
  private readonly network = inject(NetworkService);
  private readonly sessions = inject(SessionManager);
  private readonly state = inject(SessionState);
  private readonly channel = inject(AuthChannel);

  /** What to do when the identity platform refuses the refresh token for good; the session service sets it. */
  onRevoked: () => Promise<void> = async () => undefined;

  private sharedRefresh: Promise<TokenResponse> | null = null;
  private refreshRun: Promise<TokenPair> | null = null;
  private refreshTimer: ReturnType<typeof setTimeout> | null = null;
  private tokenCheckTimer: ReturnType<typeof setInterval> | null = null;
  private reconnectTimer: ReturnType<typeof setInterval> | null = null;

  getRefreshToken(): string | null {
    const token = this.keychain.getItem(REFRESH_TOKEN);
    return token && token !== 'undefined' && token !== 'null' ? token : null;
  }

  validStoredToken(): string | null {
    const token = this.keychain.getItem(ACCESS_TOKEN);
    const claims = decodeToken(token);
    return token && claims && !isTokenExpired(claims) ? token : null;
  }

  knownOffline(): boolean {
    return !this.network.isOnline();
  }

  /** Single flight: concurrent callers share one run. */
  refreshAccessToken(): Promise<TokenPair> {
    this.refreshRun ??= this.runRefresh().finally(() => (this.refreshRun = null));
    return this.refreshRun;
  }

  /**
   * The access token for a decision that needs one: the stored one while it is valid, else the result of one
   * shared refresh (after a sleep past its expiry, for example). Null offline, signed out, or when the refresh
   * failed; a failure of the network turns offline mode on, a refused refresh token ends the session.
   */
  async freshAccessToken(): Promise<string | null> {
    if (this.state.offline()) return null;
    const valid = this.validStoredToken();
    if (valid) return valid;
    if (!this.state.user() || !this.getRefreshToken()) return null;
    if (this.knownOffline()) {
      // No way to renew it now: the snapshot carries the session until the connection returns.
      this.state.offline.set(true);
      return null;
    }
    return this.refreshAttempt();
  }

  /** A new session epoch: refreshes under way are forgotten and their answers discarded. */
  newEpoch(): void {
    this.state.epoch++;
    this.sharedRefresh = null;
    this.refreshRun = null;
  }

  /** Commits the tokens of a sign-in or a refresh and shows their user. */
  async commit(accessToken: string, refreshToken: string): Promise<void> {
    await this.keychain.commitTokenGeneration(accessToken, refreshToken);
    this.state.tokensChanged();
    this.loadUser(accessToken);
  }

  loadUser(token: string): void {
    const claims = decodeToken(token);
    if (claims && !isTokenExpired(claims)) this.state.setUser(userFromClaims(claims));
    else this.clearTokens();
  }

  clearTokens(): void {
    this.keychain.clear();
    this.state.tokensChanged();
    void this.keychain.clearNativeSession().catch((e) => console.warn('[Auth] native credential deletion failed; tombstone retained', e));
  }

  scheduleRefresh(seconds: number): void {
    if (this.refreshTimer) clearTimeout(this.refreshTimer);
    this.refreshTimer = setTimeout(() => {
      this.refreshTimer = null;
      void this.refreshAttempt();
    }, seconds * 1000);
  }

  /** The minute's token check and the reconnect poll of offline mode. */
  startTimers(): void {
    this.tokenCheckTimer ??= setInterval(() => void this.tokenCheck(), TOKEN_CHECK_INTERVAL_MS);
    this.reconnectTimer ??= setInterval(() => void this.reconnect(), OFFLINE_RECONNECT_MS);
  }

  stopTimers(): void {
    if (this.refreshTimer) clearTimeout(this.refreshTimer);
    if (this.tokenCheckTimer) clearInterval(this.tokenCheckTimer);
    if (this.reconnectTimer) clearInterval(this.reconnectTimer);
    this.refreshTimer = this.tokenCheckTimer = this.reconnectTimer = null;
  }

  /** Refreshes when the token is within five minutes of its expiry. */
  async tokenCheck(): Promise<void> {
    if (this.sessions.isSwitching() || this.knownOffline()) return;
    const token = this.validStoredToken();
    if (!token) return;
    const exp = decodeToken(token)?.exp ?? 0;
    if (exp - Date.now() / 1000 <= TOKEN_REFRESH_BUFFER_SECONDS) await this.refreshAttempt();
  }

  /** The refresh of the timer, the token checks and of decisions that need a token; answers the new token or null. */
  async refreshAttempt(): Promise<string | null> {
    if (this.sessions.isSwitching() || this.knownOffline()) return null;
    try {
      const { accessToken } = await this.refreshAccessToken();
      this.scheduleRefresh(refreshDelaySeconds(decodeToken(accessToken)?.exp));
      return accessToken;
    } catch (e) {
      console.warn('[Auth] Token refresh failed:', e);
      const transport = isTransportFailure(e, this.knownOffline());
      if (!transport && e instanceof NativeOAuthTokenError && e.oauthError === 'invalid_grant') {
        await this.onRevoked();
      } else if (transport) {
        console.warn('[Auth] Refresh failed at transport layer — entering offline mode');
        this.state.offline.set(true);
      } else {
        console.warn('[Auth] Refresh rejected without invalid_grant; keeping local state');
      }
      return null;
    }
  }

  /** True when a session was confirmed with the identity platform. */
  async liveSessionRefresh(): Promise<boolean> {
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
    await this.commit(accessToken, nextRefresh);
    const exp = decodeToken(accessToken)?.exp;
    if (typeof exp === 'number') this.scheduleRefresh(refreshDelaySeconds(exp));
    const user = this.state.user();
    if (user) await persistSnapshot(user);
    return true;
  }

  /** Start-up and recovery: confirm the session in the background; a failure keeps the offline state. */
  async backgroundLiveRefresh(): Promise<void> {
    if (this.knownOffline()) {
      console.info('[auth:boot] background live refresh skipped — network offline');
      return;
    }
    if (isLegacyToken(this.keychain.getItem(ACCESS_TOKEN))) {
      console.warn('[auth:boot] legacy HS256 token detected — migrating to OIDC (silent re-auth)');
      void this.oidc.beginLogin('/dashboard').catch((e) => console.warn('[auth:boot] OIDC migration failed to start', e));
      return;
    }
    try {
      if (await this.liveSessionRefresh()) this.state.offline.set(false);
    } catch (e) {
      console.warn('[auth:boot] background live refresh failed (non-destructive)', e);
    }
  }

  /** Leaves offline mode once the identity platform answers again. */
  async reconnect(): Promise<void> {
    if (!this.state.offline() || this.knownOffline()) return;
    try {
      if (await this.liveSessionRefresh()) this.state.offline.set(false);
    } catch {
      // The next poll tries again.
    }
  }

  private async runRefresh(): Promise<TokenPair> {
    if (this.knownOffline()) {
      this.state.offline.set(true);
      throw new TypeError('offline: refresh skipped');
    }
    if (isLegacyToken(this.keychain.getItem(ACCESS_TOKEN))) {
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
        await this.commit(accessToken, nextRefresh);
        this.channel.post({ type: 'TOKEN_REFRESHED', accessToken, refreshToken: nextRefresh, expiration: this.keychain.getItem(EXPIRATION) });
        const user = this.state.user();
        if (user) void persistSnapshot(user);
        this.state.offline.set(false);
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
      const started = this.state.epoch;
      const run = this.oidc.refresh(refreshToken).then((answer) => {
        if (this.state.epoch !== started) throw new Error('oidc: stale refresh response after session change');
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
}
