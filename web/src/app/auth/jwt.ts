import { base64UrlText } from './base64url';

export { base64Url } from './base64url';

/** The claims of an access token that the front end reads. The identity platform may send more. */
export interface TokenClaims {
  iss?: string;
  sub?: string;
  aud?: string | string[];
  exp?: number;
  email?: string;
  firstName?: string;
  lastName?: string;
  imageUrl?: string | null;
  companyId?: string;
  company?: { id?: string; name?: string; role?: string } | null;
  platformRole?: string;
  appRoles?: Record<string, string | { role?: string } | undefined>;
  roles?: unknown[];
  [claim: string]: unknown;
}

function decodeSegment(segment: string): unknown {
  return JSON.parse(base64UrlText(segment));
}

/** The token's middle segment decoded from base64url as UTF-8 JSON, or null when it does not decode. */
export function decodeToken(token: string | null | undefined): TokenClaims | null {
  if (typeof token !== 'string' || token === '') return null;
  const parts = token.split('.');
  if (parts.length < 2) return null;
  try {
    const claims = decodeSegment(parts[1]);
    return claims && typeof claims === 'object' && !Array.isArray(claims) ? (claims as TokenClaims) : null;
  } catch {
    return null;
  }
}

/** Expired when `exp` is missing or its seconds are not in the future. */
export function isTokenExpired(claims: TokenClaims | null | undefined, now = Date.now()): boolean {
  const exp = claims?.exp;
  return typeof exp !== 'number' || !Number.isFinite(exp) || exp * 1000 <= now;
}

/**
 * Tokens of the earlier sign-in are recognised by their header: one that does not decode, names no algorithm
 * or names an "HS" one. An empty or missing token is not a legacy token.
 */
export function isLegacyToken(token: string | null | undefined): boolean {
  if (typeof token !== 'string' || token === '') return false;
  try {
    const header = decodeSegment(token.split('.')[0]) as { alg?: unknown } | null;
    const alg = header && typeof header === 'object' ? header.alg : undefined;
    if (typeof alg !== 'string') return true;
    return alg.toUpperCase().startsWith('HS');
  } catch {
    return true;
  }
}

/** The audience claim as a list of texts. */
export function audienceList(aud: unknown): string[] {
  if (typeof aud === 'string') return [aud];
  if (Array.isArray(aud)) return aud.filter((a): a is string => typeof a === 'string');
  return [];
}
