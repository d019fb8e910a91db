import { inject, Injectable } from '@angular/core';
import { Router } from '@angular/router';

import { SERVICE_CONFIG } from '../config/service-config';
import { NativeBridge } from '../native/native-bridge';
import { iosRuntime, runtimeKind } from '../native/runtime';
import { base64Url } from './jwt';
import { Keychain, NATIVE_CLIENT_ID, type PendingAuthorization } from './keychain';
import { BrowserUnavailableError } from './sign-in-problem';

export const OIDC_SCOPE = 'openid profile email offline_access';
export const PENDING_MAX_AGE_MS = 600_000;
export const TOKEN_REQUEST_TIMEOUT_MS = 10_000;
export const DEFAULT_NATIVE_REDIRECT = 'wexly://oauth/callback';

export type ProtocolErrorCode = 'missing_pending' | 'invalid_state' | 'expired_code' | 'missing_code';

const PROTOCOL_TEXTS: Record<ProtocolErrorCode, string> = {
  missing_pending: 'oidc: no pending authorization',
  invalid_state: 'oidc: state mismatch',
  expired_code: 'oidc: pending authorization expired',
  missing_code: 'oidc: authorization code missing',
};

export class NativeOAuthProtocolError extends Error {
  constructor(readonly code: ProtocolErrorCode) {
    super(PROTOCOL_TEXTS[code]);
    this.name = 'NativeOAuthProtocolError';
  }
}

export class NativeOAuthCallbackReplay extends Error {
  constructor(readonly transactionId: string) {
    super('oidc: callback already consumed');
    this.name = 'NativeOAuthCallbackReplay';
  }
}

export class NativeOAuthTokenError extends Error {
  constructor(
    readonly oauthError: string,
    readonly status: number,
    readonly description?: string,
  ) {
    super(`oidc: ${oauthError}${description ? `: ${description}` : ''}`);
    this.name = 'NativeOAuthTokenError';
  }
}

/** The token endpoint's answer. */
export interface TokenResponse {
  access_token?: string;
  refresh_token?: string;
  id_token?: string;
  expires_in?: number;
  token_type?: string;
  [field: string]: unknown;
}

export interface CallbackResult {
  tokens: TokenResponse;
  returnTo: string;
}

export interface BeginLoginOptions {
  screenHint?: 'signup' | 'forgot';
}

interface IosSystemAuth {
  authenticate?(o: { url: string }): Promise<{ url?: string }>;
  cancel?(): Promise<void>;
}

/** The OIDC base: the identity API base without its trailing "/api". */
export function oidcBase(authBaseUrl: string): string {
  return authBaseUrl.replace(/\/api\/?$/, '').replace(/\/+$/, '');
}

async function sha256(text: string): Promise<Uint8Array> {
  return new Uint8Array(await crypto.subtle.digest('SHA-256', new TextEncoder().encode(text)));
}

/** A code verifier (32 random bytes), a state (16 random bytes) and the S256 challenge of the verifier. */
export async function createPkce(): Promise<{ verifier: string; state: string; challenge: string }> {
  const verifier = base64Url(crypto.getRandomValues(new Uint8Array(32)));
  const state = base64Url(crypto.getRandomValues(new Uint8Array(16)));
  return { verifier, state, challenge: base64Url(await sha256(verifier)) };
}

function formBody(fields: [string, string][]): string {
  return new URLSearchParams(fields).toString();
}

/** Native sign-in at the identity platform: authorization code with PKCE in the system browser. */
@Injectable({ providedIn: 'root' })
export class OidcClient {
  private readonly config = inject(SERVICE_CONFIG);
  private readonly keychain = inject(Keychain);
  private readonly bridge = inject(NativeBridge);
  private readonly router = inject(Router);
  private readonly inFlight = new Map<string, Promise<CallbackResult>>();

  /** Replaceable for tests. */
  fetch: typeof fetch = (...args) => fetch(...args);
  now: () => number = () => Date.now();

  get base(): string {
    return oidcBase(this.config.authBaseUrl);
  }

  get redirectUri(): string {
    const kind = runtimeKind();
    if (kind === 'web') return DEFAULT_NATIVE_REDIRECT;
    return `${this.base}/oauth/native-callback/${kind === 'ios' ? 'ios' : 'macos'}`;
  }

  authorizationUrl(challenge: string, state: string, options: BeginLoginOptions = {}): string {
    const params: [string, string][] = [
      ['response_type', 'code'],
      ['client_id', NATIVE_CLIENT_ID],
      ['redirect_uri', this.redirectUri],
      ['scope', OIDC_SCOPE],
      ['code_challenge', challenge],
      ['code_challenge_method', 'S256'],
      ['state', state],
      ['prompt', 'login'],
    ];
    if (options.screenHint === 'signup' || options.screenHint === 'forgot') params.push(['screen_hint', options.screenHint]);
    return `${this.base}/oauth/authorize?${formBody(params)}`;
  }

  /** Starts an authorization in the system browser; the callback page completes it. */
  async beginLogin(returnTo = '/dashboard', options: BeginLoginOptions = {}): Promise<void> {
    await this.keychain.initialize();
    const { verifier, state, challenge } = await createPkce();
    const pending: PendingAuthorization = { codeVerifier: verifier, state, returnTo, createdAt: this.now() };
    await this.keychain.writePendingAuthorization(JSON.stringify(pending));
    const url = this.authorizationUrl(challenge, state, options);
    try {
      await this.open(url);
    } catch (e) {
      // On the desktop the address can still be opened by hand, so its pending record stays.
      if (runtimeKind() === 'desktop') throw new BrowserUnavailableError(url, e instanceof Error ? e.message : String(e));
      await this.keychain.clearPendingAuthorization().catch(() => undefined);
      throw e;
    }
  }

  private async open(url: string): Promise<void> {
    const kind = runtimeKind();
    if (kind === 'desktop') return this.bridge.openExternal(url);
    if (kind === 'ios') {
      const auth = iosRuntime()?.Plugins?.['WexlySystemAuth'] as IosSystemAuth | undefined;
      if (!auth?.authenticate) throw new Error('iOS system authentication plugin is unavailable');
      const answer = await auth.authenticate({ url });
      let callback: URL | null = null;
      try {
        callback = new URL(String(answer?.url ?? ''));
      } catch {
        callback = null;
      }
      if (!callback || callback.protocol !== 'to.wexly.ios.oauth:' || callback.host !== 'callback') {
        throw new Error('iOS authentication returned an unowned callback');
      }
      const queryParams: Record<string, string> = {};
      callback.searchParams.forEach((v, k) => (queryParams[k] = v));
      await this.router.navigate(['/callback'], { queryParams });
      return;
    }
    window.open(url, '_blank', 'noopener,noreferrer');
  }

  /** Checks a callback and exchanges its code; concurrent calls with one state share one run. */
  completeCallback(code: string | null | undefined, state: string | null | undefined): Promise<CallbackResult> {
    const key = state ?? '';
    const running = this.inFlight.get(key);
    if (running) return running;
    const run = this.runCallback(code ?? '', key).finally(() => this.inFlight.delete(key));
    this.inFlight.set(key, run);
    return run;
  }

  private async runCallback(code: string, state: string): Promise<CallbackResult> {
    await this.keychain.initialize();
    const pending = await this.keychain.readPendingAuthorization();
    const consumed = await this.keychain.readConsumedCallbacks();
    if (state && consumed.has(state)) throw new NativeOAuthCallbackReplay(state);
    if (!pending) throw new NativeOAuthProtocolError('missing_pending');
    if (!state || state !== pending.state) throw new NativeOAuthProtocolError('invalid_state');
    if (this.now() - pending.createdAt > PENDING_MAX_AGE_MS) throw new NativeOAuthProtocolError('expired_code');
    if (!code) throw new NativeOAuthProtocolError('missing_code');
    // Used once, even when the exchange fails.
    await this.keychain.clearPendingAuthorization();
    await this.keychain.markCallbackConsumed(state);
    const response = await this.post('/oauth/token', [
      ['grant_type', 'authorization_code'],
      ['code', code],
      ['code_verifier', pending.codeVerifier],
      ['redirect_uri', this.redirectUri],
      ['client_id', NATIVE_CLIENT_ID],
    ]);
    if (!response.ok) {
      const body = await response.text().catch(() => '');
      throw new Error(`oidc: token exchange failed (${response.status}) ${body}`.trim());
    }
    const tokens = (await response.json()) as TokenResponse;
    void this.bridge.showWindow().catch(() => undefined);
    const sheet = iosRuntime()?.Plugins?.['WexlySystemAuth'] as IosSystemAuth | undefined;
    if (sheet?.cancel) void sheet.cancel().catch(() => undefined);
    return { tokens, returnTo: pending.returnTo };
  }

  /** Exchanges a refresh token; a refusal carries the endpoint's OAuth error. */
  async refresh(refreshToken: string): Promise<TokenResponse> {
    const response = await this.post('/oauth/token', [
      ['grant_type', 'refresh_token'],
      ['refresh_token', refreshToken],
      ['client_id', NATIVE_CLIENT_ID],
    ]);
    if (!response.ok) {
      type ErrorBody = { error?: unknown; error_description?: unknown } | null;
      const body: ErrorBody = await response.json().then(
        (b: unknown) => (b && typeof b === 'object' ? (b as ErrorBody) : null),
        () => null,
      );
      throw new NativeOAuthTokenError(
        typeof body?.error === 'string' && body.error ? body.error : 'server_error',
        response.status,
        typeof body?.error_description === 'string' ? body.error_description : undefined,
      );
    }
    return (await response.json()) as TokenResponse;
  }

  async revoke(refreshToken: string | null | undefined): Promise<void> {
    if (!refreshToken) return;
    const response = await this.post('/oauth/revoke', [
      ['token', refreshToken],
      ['token_type_hint', 'refresh_token'],
      ['client_id', NATIVE_CLIENT_ID],
    ]);
    if (!response.ok) throw new Error(`oidc: token revocation failed (${response.status})`);
  }

  logout(refreshToken: string | null | undefined): Promise<void> {
    return this.revoke(refreshToken);
  }

  /** Every token-endpoint request is aborted after 10 s. */
  private async post(path: string, fields: [string, string][]): Promise<Response> {
    const abort = new AbortController();
    const timer = setTimeout(() => abort.abort(new DOMException('token request timeout', 'TimeoutError')), TOKEN_REQUEST_TIMEOUT_MS);
    try {
      const response = await this.fetch(this.base + path, {
        method: 'POST',
        headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
        body: formBody(fields),
        signal: abort.signal,
      });
      // The body is read within the same time limit.
      const body = await response.arrayBuffer();
      return new Response(body.byteLength ? body : null, { status: response.status, headers: response.headers });
    } finally {
      clearTimeout(timer);
    }
  }
}
