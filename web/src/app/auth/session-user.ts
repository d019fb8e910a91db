import type { TokenClaims } from './jwt';

/** Who is signed in, as every screen sees it. */
export interface SessionUser {
  id: string;
  email: string;
  firstName: string;
  lastName: string;
  avatarUrl: string | null;
  /** Empty when the account belongs to no company. */
  companyId: string;
  roles: string[];
}

export const APP_ROLE_KEY = 'wexly';

function text(value: unknown): string | undefined {
  return typeof value === 'string' ? value : undefined;
}

/** The role of this application under `appRoles`: a text, or the `role` of an object. */
export function appRoleOf(appRoles: unknown, appId = APP_ROLE_KEY): string | undefined {
  if (!appRoles || typeof appRoles !== 'object') return undefined;
  const entry = (appRoles as Record<string, unknown>)[appId];
  if (typeof entry === 'string') return entry;
  if (entry && typeof entry === 'object') return text((entry as { role?: unknown }).role);
  return undefined;
}

function pushRole(roles: string[], role: unknown): void {
  if (typeof role === 'string' && role !== '' && !roles.includes(role)) roles.push(role);
}

/** The session user of a native access token's claims. */
export function userFromClaims(claims: TokenClaims): SessionUser {
  const roles: string[] = [];
  pushRole(roles, claims.platformRole);
  pushRole(roles, appRoleOf(claims.appRoles));
  if (Array.isArray(claims.roles)) for (const r of claims.roles) pushRole(roles, r);
  const company = claims.company && typeof claims.company === 'object' ? claims.company : null;
  return {
    id: text(claims.sub) ?? '',
    email: text(claims.email) ?? '',
    firstName: text(claims.firstName) ?? '',
    lastName: text(claims.lastName) ?? '',
    avatarUrl: text(claims.imageUrl) ?? null,
    companyId: text(company?.id) || text(claims.companyId) || '',
    roles,
  };
}

/** The session user of the browser back end's session claims. */
export function userFromSessionClaims(claims: Record<string, unknown>): SessionUser {
  const words = (text(claims['name']) ?? '').split(/\s+/).filter((w) => w !== '');
  const company = claims['company'] && typeof claims['company'] === 'object' ? (claims['company'] as Record<string, unknown>) : null;
  const roles: string[] = [];
  pushRole(roles, claims['platformRole']);
  pushRole(roles, appRoleOf(claims['appRoles']));
  return {
    id: text(claims['sub']) ?? '',
    email: text(claims['email']) ?? '',
    firstName: text(claims['firstName']) ?? text(claims['given_name']) ?? words[0] ?? '',
    lastName: text(claims['lastName']) ?? text(claims['family_name']) ?? words.slice(1).join(' '),
    avatarUrl: text(claims['imageUrl']) ?? text(claims['picture']) ?? null,
    companyId: text(company?.['id']) ?? text(claims['companyId']) ?? '',
    roles,
  };
}

/** A stored snapshot counts when `id` and `email` are texts. */
export function parseSnapshot(json: string | null | undefined): SessionUser | null {
  if (!json) return null;
  try {
    const value = JSON.parse(json) as Partial<SessionUser> | null;
    if (!value || typeof value !== 'object' || typeof value.id !== 'string' || typeof value.email !== 'string') return null;
    return value as SessionUser;
  } catch {
    return null;
  }
}
