import type { ServiceConfig } from '../app/config/service-config';
import { base64Url } from '../app/auth/jwt';
import { installFakeDesktop, type FakeDesktop } from './fake-desktop';

export const TEST_ISSUER = 'https://id.test';

export const TEST_CONFIG: ServiceConfig = Object.freeze({
  production: true,
  apiBaseUrl: 'https://api.test/api',
  authBaseUrl: 'https://id.test/api',
  oidcIssuer: TEST_ISSUER,
  authWebUrl: 'https://id.test',
  appName: 'Wexly',
  version: '0.1.0',
});

function segment(value: unknown): string {
  return base64Url(new TextEncoder().encode(JSON.stringify(value)));
}

/** An unsigned access token with the given claims over sensible defaults (valid for an hour). */
export function makeToken(claims: Record<string, unknown> = {}, header: Record<string, unknown> = { alg: 'RS256', typ: 'JWT' }): string {
  const body = {
    iss: TEST_ISSUER,
    sub: 'user-1',
    aud: 'wexly-native',
    exp: Math.floor(Date.now() / 1000) + 3600,
    email: 'ada@example.org',
    firstName: 'Ada',
    lastName: 'Lovelace',
    ...claims,
  };
  return `${segment(header)}.${segment(body)}.sig`;
}

/** A desktop shell whose keychain is a map "service|account" → value. */
export function installFakeKeychainDesktop(): FakeDesktop & { keychain: Map<string, string> } {
  const keychain = new Map<string, string>();
  const fake = installFakeDesktop({
    secure_storage_get: ({ service, account }: Record<string, unknown>) => keychain.get(`${service}|${account}`) ?? null,
    secure_storage_set: ({ service, account, value }: Record<string, unknown>) => void keychain.set(`${service}|${account}`, String(value)),
    secure_storage_remove: ({ service, account }: Record<string, unknown>) => void keychain.delete(`${service}|${account}`),
    show_window: null,
    open_url_external: null,
    check_connectivity: true,
    drain_deep_links: [],
  });
  return Object.assign(fake, { keychain });
}

/** A fetch stand-in answering from a function, recording every call. */
export function fakeFetch(answer: (url: string, init: RequestInit) => Response | Promise<Response>) {
  const calls: { url: string; init: RequestInit; body: URLSearchParams }[] = [];
  const fn = async (input: RequestInfo | URL, init: RequestInit = {}) => {
    const url = String(input);
    calls.push({ url, init, body: new URLSearchParams(String(init.body ?? '')) });
    return answer(url, init);
  };
  return Object.assign(fn as typeof fetch, { calls });
}

export function jsonResponse(body: unknown, status = 200): Response {
  return new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } });
}
