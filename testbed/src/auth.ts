// Who is calling: a bearer access token, or the browser edition's session cookie with its CSRF header.
import type { Context } from './context.ts';
import { HttpError, type Ctx } from './http.ts';
import { verifyAccessToken, type UserRow } from './tokens.ts';

export const SESSION_COOKIE = 'wexly_bff';
export const CSRF_COOKIE = '__Host-wexly_csrf';
export const ROSTER_COOKIE = 'corelink_accounts';

export interface Caller {
  user: UserRow;
  /** The sign-in session the call came from: conflicts are decided by writer. */
  writer: string;
  via: 'bearer' | 'cookie';
}

const unauthorized = (message: string) =>
  new HttpError(401, 'unauthorized', message, {});

export function userById(tb: Context, id: string): UserRow | undefined {
  return tb.db.prepare('SELECT * FROM users WHERE id = ?').get(id) as UserRow | undefined;
}

export function sessionLive(tb: Context, sid: string): boolean {
  const row = tb.db.prepare('SELECT revoked_at FROM sessions WHERE sid = ?').get(sid) as
    | { revoked_at: number | null }
    | undefined;
  return !!row && row.revoked_at === null;
}

export interface BrowserSession {
  browserId: string;
  csrf: string;
  slot: number;
  sid: string;
  user: UserRow;
}

/** The browser's active account, when its sign-in session is still live. */
export function browserSession(tb: Context, c: Ctx): BrowserSession | null {
  const browserId = c.cookies[SESSION_COOKIE];
  if (!browserId) return null;
  const row = tb.db
    .prepare(
      `SELECT b.id, b.csrf, s.slot, s.sid, s.user_id FROM bff_browsers b
       JOIN bff_slots s ON s.browser_id = b.id AND s.slot = b.active_slot WHERE b.id = ?`,
    )
    .get(browserId) as { id: string; csrf: string; slot: number; sid: string; user_id: string } | undefined;
  if (!row || !sessionLive(tb, row.sid)) return null;
  const user = userById(tb, row.user_id);
  return user ? { browserId: row.id, csrf: row.csrf, slot: row.slot, sid: row.sid, user } : null;
}

const SAFE_METHODS = new Set(['GET', 'HEAD', 'OPTIONS']);

/** The CSRF double submit: the header must carry the browser's token on every state-changing call. */
export function checkCsrf(c: Ctx, csrf: string): void {
  if (SAFE_METHODS.has(c.method)) return;
  const sent = c.req.headers['x-csrf-token'];
  if (typeof sent !== 'string' || sent !== csrf) {
    throw new HttpError(403, 'csrf_failed', 'Missing or wrong X-CSRF-Token header');
  }
}

/** Resolves the caller or answers 401. `app` adds the Wexly access rule (403 without access). */
export function authenticate(tb: Context, c: Ctx, opts: { app?: boolean } = { app: true }): Caller {
  const header = c.req.headers.authorization;
  let caller: Caller | null = null;
  if (typeof header === 'string' && header.length > 0) {
    const m = /^Bearer\s+(\S+)$/i.exec(header);
    const claims = m ? verifyAccessToken(tb, m[1]) : null;
    if (!claims || !sessionLive(tb, claims.sid)) throw unauthorized('The access token is invalid or expired');
    const user = userById(tb, claims.sub);
    if (!user) throw unauthorized('Unknown user');
    caller = { user, writer: claims.sid, via: 'bearer' };
  } else {
    const s = browserSession(tb, c);
    if (!s) throw unauthorized('Not signed in');
    checkCsrf(c, s.csrf);
    caller = { user: s.user, writer: s.sid, via: 'cookie' };
  }
  if (opts.app !== false && !hasWexlyAccess(caller.user)) {
    throw new HttpError(403, 'access_denied', 'This account may not use Wexly');
  }
  return caller;
}

export function hasWexlyAccess(u: UserRow): boolean {
  return (
    u.platform_role === 'platform_admin' ||
    u.company_role === 'company_owner' ||
    u.company_role === 'company_admin' ||
    !!u.wexly_role
  );
}
