// The browser edition's same-origin back end: it runs the sign-in with the identity platform
// itself and keeps up to five signed-in accounts per browser in cookies.
import {
  browserSession, checkCsrf, CSRF_COOKIE, ROSTER_COOKIE, sessionLive, SESSION_COOKIE, userById, type BrowserSession,
} from './auth.ts';
import type { Context } from './context.ts';
import { COMPANY } from './db.ts';
import { cookie, HttpError, redirect, reply, str, type Ctx, type Router } from './http.ts';
import { exchangeCode, launcherApps, OAuthError, requestAccess, revokeSession, WEB_CLIENT } from './identity.ts';
import { displayName } from './service/records.ts';
import { randomToken, sha256, type UserRow } from './tokens.ts';

const MAX_ACCOUNTS = 5;
const PENDING_TTL_MS = 600_000;

interface Browser {
  id: string;
  csrf: string;
  active_slot: number | null;
}

interface Slot {
  slot: number;
  user_id: string;
  sid: string;
}

/** Only a path on this origin: "/x" but neither "//x" nor "/\x". */
export function safeReturnTo(v: string | null): string {
  if (!v || !v.startsWith('/') || v.startsWith('//') || v.startsWith('/\\')) return '/';
  try {
    const u = new URL(v, 'http://origin.invalid');
    return u.origin === 'http://origin.invalid' ? `${u.pathname}${u.search}${u.hash}` : '/';
  } catch {
    return '/';
  }
}

function claimsOf(u: UserRow) {
  return {
    sub: u.id,
    email: u.email,
    firstName: u.first_name,
    lastName: u.last_name,
    name: displayName(u),
    imageUrl: u.image_url,
    companyId: u.company_id,
    company: u.company_id ? { id: u.company_id, role: u.company_role } : null,
    platformRole: u.platform_role,
    appRoles: u.wexly_role ? { wexly: { role: u.wexly_role } } : {},
  };
}

export function bffRoutes(tb: Context, r: Router): void {
  const browserOf = (c: Ctx): Browser | undefined =>
    c.cookies[SESSION_COOKIE]
      ? (tb.db.prepare('SELECT * FROM bff_browsers WHERE id = ?').get(c.cookies[SESSION_COOKIE]) as Browser | undefined)
      : undefined;

  const slotsOf = (b: Browser) =>
    tb.db.prepare('SELECT slot, user_id, sid FROM bff_slots WHERE browser_id = ? ORDER BY slot').all(b.id) as Slot[];

  /** Session, CSRF and roster cookies describing the browser's accounts as they now stand. */
  function cookies(b: Browser): string[] {
    const fresh = tb.db.prepare('SELECT * FROM bff_browsers WHERE id = ?').get(b.id) as Browser;
    const slots = slotsOf(fresh);
    const current = slots.find((s) => s.slot === fresh.active_slot);
    const roster = {
      accounts: slots.map((s) => {
        const u = userById(tb, s.user_id)!;
        return { userId: u.id, email: u.email, name: displayName(u), imageUrl: u.image_url };
      }),
      current: current?.user_id ?? null,
    };
    return [
      cookie(SESSION_COOKIE, fresh.id, { httpOnly: true }),
      cookie(CSRF_COOKIE, fresh.csrf, { secure: true }),
      cookie(ROSTER_COOKIE, Buffer.from(JSON.stringify(roster)).toString('base64url')),
    ];
  }

  function ensureBrowser(c: Ctx): Browser {
    const found = browserOf(c);
    if (found) return found;
    const b = { id: randomToken(), csrf: randomToken(), active_slot: null };
    tb.db.prepare('INSERT INTO bff_browsers(id, csrf, active_slot) VALUES (?, ?, NULL)').run(b.id, b.csrf);
    return b;
  }

  /** State-changing calls: the browser must be known and the CSRF header must match. */
  function csrfBrowser(c: Ctx): Browser {
    const b = browserOf(c);
    if (!b) throw new HttpError(401, 'unauthorized', 'Not signed in');
    checkCsrf(c, b.csrf);
    return b;
  }

  r.get('/api/bff/auth/login', (c) => {
    const b = ensureBrowser(c);
    const returnTo = safeReturnTo(c.query.get('returnTo'));
    const slots = slotsOf(b);
    let loginHint = c.query.get('login_hint') ?? '';
    let slot: number | null = null;
    const account = c.query.get('account');
    if (account) {
      const held = slots.find((s) => s.user_id === account);
      if (held && sessionLive(tb, held.sid)) {
        tb.db.prepare('UPDATE bff_browsers SET active_slot = ? WHERE id = ?').run(held.slot, b.id);
        return redirect(returnTo, { 'Set-Cookie': cookies(b) });
      }
      const u = userById(tb, account);
      if (u) loginHint = u.email;
      if (held) slot = held.slot;
    }
    const asked = c.query.get('slot');
    if (asked !== null && slots.some((s) => String(s.slot) === asked)) slot = Number(asked);
    if (slot === null && c.query.get('add_account') !== '1' && b.active_slot !== null) slot = b.active_slot;
    const state = randomToken(16);
    const verifier = randomToken(32);
    tb.db
      .prepare('INSERT INTO bff_pending(state, browser_id, verifier, return_to, slot, created_at) VALUES (?, ?, ?, ?, ?, ?)')
      .run(state, b.id, verifier, returnTo, slot, tb.now());
    const q = new URLSearchParams({
      response_type: 'code',
      client_id: WEB_CLIENT,
      redirect_uri: `${c.origin}/api/bff/auth/callback`,
      scope: 'openid profile email offline_access',
      code_challenge: sha256(verifier),
      code_challenge_method: 'S256',
      state,
    });
    for (const k of ['prompt', 'screen_hint']) {
      const v = c.query.get(k);
      if (v) q.set(k, v);
    }
    if (c.query.get('add_account') === '1' || slot !== null) q.set('prompt', 'login');
    if (loginHint) q.set('login_hint', loginHint);
    return redirect(`/oauth/authorize?${q}`, { 'Set-Cookie': cookies(b) });
  });

  r.get('/api/bff/auth/callback', (c) => {
    const state = c.query.get('state') ?? '';
    const pending = tb.db.prepare('SELECT * FROM bff_pending WHERE state = ?').get(state) as
      | { state: string; browser_id: string; verifier: string; return_to: string; slot: number | null; created_at: number }
      | undefined;
    const b = browserOf(c);
    if (!pending || !b || pending.browser_id !== b.id || tb.now() - pending.created_at > PENDING_TTL_MS) {
      throw new HttpError(400, 'invalid_state', 'Unknown or expired sign-in');
    }
    tb.db.prepare('DELETE FROM bff_pending WHERE state = ?').run(state);
    const code = c.query.get('code');
    if (!code) return redirect(pending.return_to);
    let signedIn;
    try {
      signedIn = exchangeCode(tb, { code, verifier: pending.verifier, redirectUri: `${c.origin}/api/bff/auth/callback`, clientId: WEB_CLIENT });
    } catch (e) {
      if (e instanceof OAuthError) throw new HttpError(400, e.code, e.message);
      throw e;
    }
    tb.db.transaction(() => {
      const slots = slotsOf(b);
      const same = slots.find((s) => s.user_id === signedIn.user.id);
      const target = pending.slot ?? same?.slot ?? null;
      let slot: number;
      if (target !== null) {
        const old = slots.find((s) => s.slot === target);
        if (old && old.user_id !== signedIn.user.id) {
          // Another person signed in at the reauthentication prompt: keep the old account, add a slot.
          slot = same?.slot ?? nextSlot(slots);
        } else {
          slot = target;
        }
      } else {
        slot = nextSlot(slots);
      }
      if (slot >= MAX_ACCOUNTS && !slots.some((s) => s.slot === slot)) {
        throw new HttpError(409, 'too_many_accounts', `At most ${MAX_ACCOUNTS} accounts per browser`);
      }
      for (const s of slots) if (s.slot === slot && s.sid !== signedIn.sid) revokeSession(tb, s.sid);
      if (same && same.slot !== slot) {
        revokeSession(tb, same.sid);
        tb.db.prepare('DELETE FROM bff_slots WHERE browser_id = ? AND slot = ?').run(b.id, same.slot);
      }
      tb.db
        .prepare('INSERT OR REPLACE INTO bff_slots(browser_id, slot, user_id, sid) VALUES (?, ?, ?, ?)')
        .run(b.id, slot, signedIn.user.id, signedIn.sid);
      tb.db.prepare('UPDATE bff_browsers SET active_slot = ? WHERE id = ?').run(slot, b.id);
    })();
    return redirect(pending.return_to, { 'Set-Cookie': cookies(b) });
  });

  r.get('/api/bff/auth/session', (c) => {
    const s = browserSession(tb, c);
    const headers = { 'Cache-Control': 'no-store' };
    if (!s) return reply(200, { authenticated: false, user: null }, headers);
    return reply(200, { authenticated: true, user: claimsOf(s.user) }, headers);
  });

  r.post('/api/bff/auth/logout', (c) => {
    const b = csrfBrowser(c);
    const all = c.query.get('all') === '1';
    const slots = slotsOf(b);
    const gone = all ? slots : slots.filter((s) => s.slot === b.active_slot);
    tb.db.transaction(() => {
      for (const s of gone) {
        revokeSession(tb, s.sid);
        tb.db.prepare('DELETE FROM bff_slots WHERE browser_id = ? AND slot = ?').run(b.id, s.slot);
      }
      const left = slotsOf(b);
      tb.db.prepare('UPDATE bff_browsers SET active_slot = ? WHERE id = ?').run(left[0]?.slot ?? null, b.id);
    })();
    const left = slotsOf(b).length;
    const body = left ? {} : { logoutUrl: `${c.origin}/oauth/logout?post_logout_redirect_uri=${encodeURIComponent(`${c.origin}/`)}` };
    return reply(200, body, { 'Set-Cookie': cookies(b) });
  });

  r.get('/api/bff/auth/accounts', (c) => {
    const b = browserOf(c);
    if (!b) return { accounts: [], max: MAX_ACCOUNTS };
    const accounts = slotsOf(b).map((s) => {
      const u = userById(tb, s.user_id)!;
      return {
        slot: s.slot, active: s.slot === b.active_slot, sub: u.id, userId: u.id, email: u.email, name: displayName(u),
        firstName: u.first_name, lastName: u.last_name, imageUrl: u.image_url, companyName: u.company_id ? COMPANY.name : null,
        needsReauth: !sessionLive(tb, s.sid),
      };
    });
    return { accounts, max: MAX_ACCOUNTS };
  });

  r.post('/api/bff/auth/switch', async (c) => {
    const b = csrfBrowser(c);
    const slot = (await c.json()).slot;
    if (!Number.isInteger(slot)) throw new HttpError(400, 'invalid_request', 'slot must be an integer');
    const s = slotsOf(b).find((x) => x.slot === slot);
    if (!s) throw new HttpError(404, 'not_found', 'No account in that slot');
    if (!sessionLive(tb, s.sid)) throw new HttpError(409, 'reauth_required', 'This account must sign in again');
    tb.db.prepare('UPDATE bff_browsers SET active_slot = ? WHERE id = ?').run(s.slot, b.id);
    return reply(200, { ok: true }, { 'Set-Cookie': cookies(b) });
  });

  const signedIn = (c: Ctx): BrowserSession => {
    const s = browserSession(tb, c);
    if (!s) throw new HttpError(401, 'unauthorized', 'Not signed in');
    return s;
  };

  r.post('/api/bff/auth/request-access', async (c) => {
    const s = signedIn(c);
    checkCsrf(c, s.csrf);
    const b = await c.json();
    return requestAccess(tb, s.user, str(b, 'appId', { required: true })!, b.message);
  });

  r.get('/api/bff/app-registry/launcher', (c) => launcherApps(tb, signedIn(c).user));
}

function nextSlot(slots: Slot[]): number {
  let n = 0;
  while (slots.some((s) => s.slot === n)) n++;
  return n;
}
