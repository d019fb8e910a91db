import { TestBed } from '@angular/core/testing';
import { provideRouter } from '@angular/router';

import { SERVICE_CONFIG } from '../config/service-config';
import { fakeFetch, installFakeKeychainDesktop, jsonResponse, TEST_CONFIG } from '../../testing/auth-fakes';
import { base64Url, isLegacyToken } from './jwt';
import { Keychain, PENDING_ACCOUNT } from './keychain';
import { NativeOAuthCallbackReplay, NativeOAuthProtocolError, NativeOAuthTokenError, OidcClient } from './oidc';
import { BrowserUnavailableError } from './sign-in-problem';

const SERVICE = 'wexly.native.v2/production/https%3A%2F%2Fid.test/wexly-native';

describe('native sign-in client', () => {
  let fake: ReturnType<typeof installFakeKeychainDesktop>;
  let oidc: OidcClient;
  let tokenFetch: ReturnType<typeof fakeFetch>;
  let now: number;

  beforeEach(() => {
    fake = installFakeKeychainDesktop();
    localStorage.clear();
    TestBed.configureTestingModule({ providers: [provideRouter([]), { provide: SERVICE_CONFIG, useValue: TEST_CONFIG }] });
    oidc = TestBed.inject(OidcClient);
    tokenFetch = fakeFetch(() => jsonResponse({ access_token: 'at', refresh_token: 'rt' }));
    oidc.fetch = tokenFetch;
    now = 1_000_000;
    oidc.now = () => now;
  });
  afterEach(() => {
    fake.uninstall();
    TestBed.resetTestingModule();
  });

  async function begin(hint?: 'signup' | 'forgot'): Promise<URL> {
    await oidc.beginLogin('/dashboard', hint ? { screenHint: hint } : {});
    return new URL(String(fake.callsOf('open_url_external').at(-1)!['url']));
  }

  it('opens the authorization address with its parameters in order and a pending record', async () => {
    const url = await begin();
    expect(url.origin + url.pathname).toBe('https://id.test/oauth/authorize');
    expect([...url.searchParams.keys()]).toEqual([
      'response_type', 'client_id', 'redirect_uri', 'scope', 'code_challenge', 'code_challenge_method', 'state', 'prompt',
    ]);
    expect(Object.fromEntries(url.searchParams)).toMatchObject({
      response_type: 'code',
      client_id: 'wexly-native',
      redirect_uri: 'https://id.test/oauth/native-callback/macos',
      scope: 'openid profile email offline_access',
      code_challenge_method: 'S256',
      prompt: 'login',
    });
    const pending = JSON.parse(fake.keychain.get(`${SERVICE}|${PENDING_ACCOUNT}`)!);
    expect(pending.codeVerifier).toMatch(/^[A-Za-z0-9_-]{43}$/);
    expect(pending.state).toMatch(/^[A-Za-z0-9_-]{22}$/);
    expect(pending.state).toBe(url.searchParams.get('state'));
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', new TextEncoder().encode(pending.codeVerifier)));
    expect(url.searchParams.get('code_challenge')).toBe(base64Url(digest));
    expect(pending).toMatchObject({ returnTo: '/dashboard', createdAt: now });
  });

  it.each(['signup', 'forgot'] as const)('adds screen_hint %s last', async (hint) => {
    const url = await begin(hint);
    expect([...url.searchParams.keys()].slice(-2)).toEqual(['prompt', 'screen_hint']);
    expect(url.searchParams.get('screen_hint')).toBe(hint);
  });

  it('keeps the pending record and hands over the address when no browser opens it', async () => {
    fake.answers['open_url_external'] = () => {
      throw 'no program could open the address';
    };
    const failure = await oidc.beginLogin().then(() => null, (e: unknown) => e);
    expect(failure).toBeInstanceOf(BrowserUnavailableError);
    const { authorizationUrl, reason } = failure as BrowserUnavailableError;
    expect(reason).toBe('no program could open the address');
    const pending = JSON.parse(fake.keychain.get(`${SERVICE}|${PENDING_ACCOUNT}`)!);
    expect(new URL(authorizationUrl).searchParams.get('state')).toBe(pending.state);

    // The address opened by hand later still completes the sign-in.
    const result = await oidc.completeCallback('code-1', pending.state);
    expect(result.tokens.access_token).toBe('at');
  });

  describe('callback checks, in order', () => {
    it.each([
      ['no pending record', { pending: false, state: 'S', code: 'c', age: 0 }, 'missing_pending', false],
      ['another state', { pending: true, state: 'other', code: 'c', age: 0 }, 'invalid_state', true],
      ['no state', { pending: true, state: null, code: 'c', age: 0 }, 'invalid_state', true],
      ['601 s old', { pending: true, state: 'S', code: 'c', age: 601_000 }, 'expired_code', true],
      ['no code', { pending: true, state: 'S', code: '', age: 0 }, 'missing_code', true],
      ['expired and no code', { pending: true, state: 'S', code: '', age: 601_000 }, 'expired_code', true],
    ])('%s → %s', async (_name, c, code, pendingKept) => {
      if (c.pending) {
        await TestBed.inject(Keychain).writePendingAuthorization(JSON.stringify({ codeVerifier: 'v', state: 'S', returnTo: '/x', createdAt: now }));
      }
      now += c.age;
      const error = await oidc.completeCallback(c.code, c.state).catch((e: unknown) => e);
      expect(error).toBeInstanceOf(NativeOAuthProtocolError);
      expect((error as NativeOAuthProtocolError).code).toBe(code);
      expect(fake.keychain.has(`${SERVICE}|${PENDING_ACCOUNT}`)).toBe(pendingKept);
      expect(tokenFetch.calls).toHaveLength(0);
    });

    it('accepts a callback at 599 s and exchanges the code once', async () => {
      const url = await begin();
      const state = url.searchParams.get('state')!;
      const verifier = JSON.parse(fake.keychain.get(`${SERVICE}|${PENDING_ACCOUNT}`)!).codeVerifier;
      now += 599_000;
      const [a, b] = await Promise.all([oidc.completeCallback('code-1', state), oidc.completeCallback('code-1', state)]);
      expect(a).toEqual({ tokens: { access_token: 'at', refresh_token: 'rt' }, returnTo: '/dashboard' });
      expect(b).toBe(a);
      expect(tokenFetch.calls).toHaveLength(1);
      expect(Object.fromEntries(tokenFetch.calls[0].body)).toEqual({
        grant_type: 'authorization_code',
        code: 'code-1',
        code_verifier: verifier,
        redirect_uri: 'https://id.test/oauth/native-callback/macos',
        client_id: 'wexly-native',
      });
      expect(fake.callsOf('show_window')).toHaveLength(1);
      const replay = await oidc.completeCallback('code-1', state).catch((e: unknown) => e);
      expect(replay).toBeInstanceOf(NativeOAuthCallbackReplay);
      expect(tokenFetch.calls).toHaveLength(1);
    });

    it('consumes a callback whose exchange fails; the second try is a replay', async () => {
      tokenFetch = fakeFetch(() => new Response('bad code\n', { status: 400 }));
      oidc.fetch = tokenFetch;
      const state = (await begin()).searchParams.get('state')!;
      await expect(oidc.completeCallback('c', state)).rejects.toThrow('oidc: token exchange failed (400) bad code');
      await expect(oidc.completeCallback('c', state)).rejects.toBeInstanceOf(NativeOAuthCallbackReplay);
    });
  });

  it('refresh carries the OAuth error of a refusal', async () => {
    oidc.fetch = fakeFetch(() => jsonResponse({ error: 'invalid_grant', error_description: 'revoked' }, 400));
    const error = await oidc.refresh('r').catch((e: unknown) => e);
    expect(error).toBeInstanceOf(NativeOAuthTokenError);
    expect(error).toMatchObject({ oauthError: 'invalid_grant', status: 400, message: 'oidc: invalid_grant: revoked' });
    oidc.fetch = fakeFetch(() => new Response('<html>', { status: 502 }));
    await expect(oidc.refresh('r')).rejects.toMatchObject({ oauthError: 'server_error', status: 502, message: 'oidc: server_error' });
  });

  it.each([
    [`${base64Url(new TextEncoder().encode('{"alg":"HS256"}'))}.e30.x`, true],
    [`${base64Url(new TextEncoder().encode('{"alg":"RS256"}'))}.e30.x`, false],
    [`${base64Url(new TextEncoder().encode('{"typ":"JWT"}'))}.e30.x`, true],
    ['..', true],
    ['', false],
  ])('isLegacyToken(%j) is %s', (token, legacy) => {
    expect(isLegacyToken(token)).toBe(legacy);
  });
});
