// Access tokens: three base64url segments, RS256-signed, with the claims the front end reads.
import { createHash, randomBytes, sign, verify } from 'node:crypto';
import type { Context } from './context.ts';
import { COMPANY } from './db.ts';

export interface UserRow {
  id: string;
  email: string;
  first_name: string;
  last_name: string;
  image_url: string | null;
  company_id: string | null;
  company_role: string | null;
  platform_role: string | null;
  wexly_role: string | null;
}

export interface AccessClaims {
  iss: string;
  sub: string;
  aud: string[];
  exp: number;
  iat: number;
  sid: string;
  jti: string;
  email: string;
  firstName: string;
  lastName: string;
  imageUrl: string | null;
  company: { id: string; name: string; role: string | null } | null;
  platformRole: string | null;
  appRoles: Record<string, { role: string }>;
  roles: string[];
}

const b64url = (b: Buffer | string) => Buffer.from(b).toString('base64url');

export const randomToken = (bytes = 32) => randomBytes(bytes).toString('base64url');
export const sha256 = (s: string) => createHash('sha256').update(s).digest('base64url');

export function claimsFor(ctx: Context, user: UserRow, clientId: string, sid: string): AccessClaims {
  const iat = Math.floor(ctx.now() / 1000);
  return {
    iss: ctx.issuer,
    sub: user.id,
    aud: [clientId],
    exp: iat + ctx.settings.accessTokenTtlSeconds,
    iat,
    sid,
    jti: randomToken(12),
    email: user.email,
    firstName: user.first_name,
    lastName: user.last_name,
    imageUrl: user.image_url,
    company: user.company_id ? { id: user.company_id, name: COMPANY.name, role: user.company_role } : null,
    platformRole: user.platform_role,
    appRoles: user.wexly_role ? { wexly: { role: user.wexly_role } } : {},
    roles: [],
  };
}

export function mintAccessToken(ctx: Context, claims: AccessClaims): string {
  const head = b64url(JSON.stringify({ alg: 'RS256', typ: 'JWT', kid: 'testbed-1' }));
  const body = b64url(JSON.stringify(claims));
  const sig = sign('sha256', Buffer.from(`${head}.${body}`), ctx.privateKey);
  return `${head}.${body}.${b64url(sig)}`;
}

/** The claims of a well-formed, correctly signed, unexpired token of this issuer; null otherwise. */
export function verifyAccessToken(ctx: Context, token: string): AccessClaims | null {
  const parts = token.split('.');
  if (parts.length !== 3) return null;
  try {
    const head = JSON.parse(Buffer.from(parts[0], 'base64url').toString('utf8'));
    if (head?.alg !== 'RS256') return null;
    const ok = verify('sha256', Buffer.from(`${parts[0]}.${parts[1]}`), ctx.publicKey, Buffer.from(parts[2], 'base64url'));
    if (!ok) return null;
    const claims = JSON.parse(Buffer.from(parts[1], 'base64url').toString('utf8')) as AccessClaims;
    if (claims.iss !== ctx.issuer) return null;
    if (typeof claims.exp !== 'number' || claims.exp * 1000 <= ctx.now()) return null;
    if (typeof claims.sub !== 'string' || typeof claims.sid !== 'string') return null;
    return claims;
  } catch {
    return null;
  }
}
