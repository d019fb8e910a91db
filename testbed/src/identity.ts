// The identity platform: sign-in page, PKCE code flow, rotating refresh tokens, revocation,
// the native-callback page and the application registry.
import { randomUUID, timingSafeEqual } from 'node:crypto';
import { authenticate } from './auth.ts';
import type { Context } from './context.ts';
import { COMPANY, SEED_USERS } from './db.ts';
import { cookie, escapeHtml, html, HttpError, redirect, reply, type Ctx, type Router } from './http.ts';
import { claimsFor, mintAccessToken, randomToken, sha256, type UserRow } from './tokens.ts';

export const NATIVE_CLIENT = 'wexly-native';
export const WEB_CLIENT = 'wexly-web';
export const APP_SCHEME_CALLBACK = 'to.wexly.desktop.oauth://callback';
const IDP_COOKIE = 'wexly_idp';
const CODE_TTL_MS = 300_000;
const LOOPBACK = new Set(['127.0.0.1', 'localhost', '[::1]']);

export class OAuthError extends HttpError {
  constructor(code: string, description: string, status = 400) {
    super(status, code, description);
  }
}

/** Token-endpoint errors use the OAuth body shape. */
export const oauthErrorReply = (e: OAuthError) =>
  reply(e.status, { error: e.code, error_description: e.message }, { 'Cache-Control': 'no-store' });

/** Redirect addresses each client may use: its callback path on a loopback origin of this port. */
function redirectAllowed(tb: Context, clientId: string, uri: string): boolean {
  let u: URL;
  try {
    u = new URL(uri);
  } catch {
    return false;
  }
  const own = new URL(tb.origin);
  if (u.protocol !== 'http:' || !LOOPBACK.has(u.hostname) || u.port !== own.port || u.search || u.hash) return false;
  if (clientId === NATIVE_CLIENT) return u.pathname === '/oauth/native-callback/macos' || u.pathname === '/oauth/native-callback/ios';
  if (clientId === WEB_CLIENT) return u.pathname === '/api/bff/auth/callback';
  return false;
}

const KNOWN_CLIENTS = new Set([NATIVE_CLIENT, WEB_CLIENT]);

function checkPassword(tb: Context, email: string, password: string): UserRow | null {
  const user = tb.db.prepare('SELECT * FROM users WHERE email = ? COLLATE NOCASE').get(email.trim()) as
    | UserRow
    | undefined;
  if (!user) return null;
  const seed = SEED_USERS.find((s) => s.id === user.id);
  const expected = seed ? tb.settings.passwords[seed.key] : undefined;
  if (!expected) return null;
  const a = Buffer.from(sha256(password));
  const b = Buffer.from(sha256(expected));
  return timingSafeEqual(a, b) ? user : null;
}

interface AuthorizeRequest {
  clientId: string;
  redirectUri: string;
  state: string;
  scope: string;
  codeChallenge: string;
  codeChallengeMethod: string;
  responseType: string;
  prompt: string;
  screenHint: string;
  loginHint: string;
}

function readAuthorize(p: URLSearchParams): AuthorizeRequest {
  const g = (k: string) => p.get(k) ?? '';
  return {
    clientId: g('client_id'), redirectUri: g('redirect_uri'), state: g('state'), scope: g('scope'),
    codeChallenge: g('code_challenge'), codeChallengeMethod: g('code_challenge_method'),
    responseType: g('response_type'), prompt: g('prompt'), screenHint: g('screen_hint'), loginHint: g('login_hint'),
  };
}

function withQuery(base: string, q: Record<string, string>): string {
  const u = new URL(base);
  for (const [k, v] of Object.entries(q)) if (v) u.searchParams.set(k, v);
  return u.toString();
}

/** Checks a request; a bad client or redirect address is answered on the page, never redirected to. */
function validateAuthorize(tb: Context, a: AuthorizeRequest): { page?: string; redirectError?: [string, string] } {
  if (!KNOWN_CLIENTS.has(a.clientId)) return { page: 'Unknown application.' };
  if (!redirectAllowed(tb, a.clientId, a.redirectUri)) return { page: 'This redirect address is not registered.' };
  if (a.responseType !== 'code') return { redirectError: ['unsupported_response_type', 'response_type must be code'] };
  if (a.codeChallengeMethod !== 'S256' || !/^[A-Za-z0-9_-]{43}$/.test(a.codeChallenge)) {
    return { redirectError: ['invalid_request', 'a PKCE code_challenge with method S256 is required'] };
  }
  return {};
}

function issueCode(tb: Context, a: AuthorizeRequest, user: UserRow): string {
  const code = randomToken();
  tb.db
    .prepare(
      'INSERT INTO auth_codes(code, client_id, redirect_uri, challenge, user_id, scope, expires_at) VALUES (?, ?, ?, ?, ?, ?, ?)',
    )
    .run(sha256(code), a.clientId, a.redirectUri, a.codeChallenge, user.id, a.scope, tb.now() + CODE_TTL_MS);
  return code;
}

const HEADINGS: Record<string, string> = {
  signup: 'Create your account',
  forgot: 'Reset your password',
};

function signInPage(a: AuthorizeRequest, opts: { error?: string; email?: string } = {}): string {
  const hidden = (
    [
      ['client_id', a.clientId], ['redirect_uri', a.redirectUri], ['state', a.state], ['scope', a.scope],
      ['code_challenge', a.codeChallenge], ['code_challenge_method', a.codeChallengeMethod],
      ['response_type', a.responseType], ['screen_hint', a.screenHint],
    ] as const
  )
    .map(([k, v]) => `<input type="hidden" name="${k}" value="${escapeHtml(v)}">`)
    .join('\n      ');
  const heading = HEADINGS[a.screenHint] ?? 'Sign in to Wexly';
  const note = a.screenHint in HEADINGS
    ? '<p class="note">This test identity platform has only its seeded accounts; sign in with one of them.</p>'
    : '';
  return `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>${escapeHtml(heading)}</title>
<meta name="viewport" content="width=device-width, initial-scale=1">
<style>
  body { font-family: system-ui, sans-serif; background: #f4f1ec; display: grid; place-items: center; min-height: 100vh; margin: 0; }
  form { background: #fff; padding: 2rem; border-radius: 12px; box-shadow: 0 2px 12px rgba(0,0,0,.08); width: 320px; }
  h1 { font-size: 1.25rem; margin: 0 0 1rem; }
  label { display: block; margin: .75rem 0 .25rem; font-size: .875rem; }
  input[type=email], input[type=password] { width: 100%; box-sizing: border-box; padding: .5rem; font-size: 1rem; }
  button { margin-top: 1.25rem; width: 100%; padding: .6rem; font-size: 1rem; background: #c2573a; color: #fff; border: 0; border-radius: 6px; }
  button.secondary { margin-top: .5rem; background: none; color: #555; }
  .error { color: #b00020; font-size: .875rem; } .note { color: #555; font-size: .8rem; }
</style></head>
<body>
  <form method="post" action="/oauth/login">
    <h1>${escapeHtml(heading)}</h1>
    ${note}
    ${opts.error ? `<p class="error" role="alert">${escapeHtml(opts.error)}</p>` : ''}
    <label for="email">E-mail</label>
    <input id="email" name="email" type="email" autocomplete="username" required value="${escapeHtml(opts.email ?? a.loginHint)}">
    <label for="password">Password</label>
    <input id="password" name="password" type="password" autocomplete="current-password" required>
      ${hidden}
    <button id="sign-in" type="submit">Sign in</button>
    <button id="cancel" type="submit" name="cancel" value="1" formnovalidate class="secondary">Cancel</button>
  </form>
</body></html>`;
}

const messagePage = (title: string, text: string) =>
  `<!doctype html><html lang="en"><head><meta charset="utf-8"><title>${escapeHtml(title)}</title></head>
<body style="font-family: system-ui, sans-serif; padding: 2rem"><h1>${escapeHtml(title)}</h1><p>${escapeHtml(text)}</p></body></html>`;

function idpUser(tb: Context, c: Ctx): UserRow | null {
  const id = c.cookies[IDP_COOKIE];
  if (!id) return null;
  const row = tb.db.prepare('SELECT u.* FROM idp_sessions s JOIN users u ON u.id = s.user_id WHERE s.id = ?').get(id);
  return (row as UserRow | undefined) ?? null;
}

export interface TokenSet {
  access_token: string;
  token_type: 'Bearer';
  expires_in: number;
  refresh_token: string;
  scope: string;
}

function newSession(tb: Context, user: UserRow, clientId: string): string {
  const sid = randomUUID();
  tb.db.prepare('INSERT INTO sessions(sid, user_id, client_id, created_at) VALUES (?, ?, ?, ?)').run(sid, user.id, clientId, tb.now());
  return sid;
}

function tokensFor(tb: Context, user: UserRow, clientId: string, sid: string, scope: string): TokenSet {
  const refresh = randomToken();
  tb.db.prepare('INSERT INTO refresh_tokens(token_hash, sid, created_at) VALUES (?, ?, ?)').run(sha256(refresh), sid, tb.now());
  return {
    access_token: mintAccessToken(tb, claimsFor(tb, user, clientId, sid)),
    token_type: 'Bearer',
    expires_in: tb.settings.accessTokenTtlSeconds,
    refresh_token: refresh,
    scope,
  };
}

export function revokeSession(tb: Context, sid: string): void {
  tb.db.prepare('UPDATE sessions SET revoked_at = ? WHERE sid = ? AND revoked_at IS NULL').run(tb.now(), sid);
}

const VERIFIER = /^[A-Za-z0-9\-._~]{43,128}$/;

/** The authorization-code exchange; the code is spent by the first attempt, right or wrong. */
export function exchangeCode(
  tb: Context,
  p: { code: string; verifier: string; redirectUri: string; clientId: string },
): { tokens: TokenSet; user: UserRow; sid: string } {
  const out = tb.db.transaction(() => {
    const row = tb.db.prepare('SELECT * FROM auth_codes WHERE code = ?').get(sha256(p.code)) as
      | { code: string; client_id: string; redirect_uri: string; challenge: string; user_id: string; scope: string; expires_at: number; used: number; sid: string | null }
      | undefined;
    if (!row) throw new OAuthError('invalid_grant', 'unknown authorization code');
    if (row.used) {
      // A replayed code ends whatever session it produced.
      if (row.sid) revokeSession(tb, row.sid);
      return new OAuthError('invalid_grant', 'authorization code already used');
    }
    // Spent by this attempt whatever its outcome; the refusals below are answers, not roll-backs.
    tb.db.prepare('UPDATE auth_codes SET used = 1 WHERE code = ?').run(row.code);
    if (row.expires_at <= tb.now()) return new OAuthError('invalid_grant', 'authorization code expired');
    if (row.client_id !== p.clientId) return new OAuthError('invalid_grant', 'code issued to another client');
    if (row.redirect_uri !== p.redirectUri) return new OAuthError('invalid_grant', 'redirect_uri does not match');
    if (!VERIFIER.test(p.verifier) || sha256(p.verifier) !== row.challenge) {
      return new OAuthError('invalid_grant', 'code_verifier does not match the code challenge');
    }
    const user = tb.db.prepare('SELECT * FROM users WHERE id = ?').get(row.user_id) as UserRow;
    const sid = newSession(tb, user, p.clientId);
    tb.db.prepare('UPDATE auth_codes SET sid = ? WHERE code = ?').run(sid, row.code);
    return { tokens: tokensFor(tb, user, p.clientId, sid, row.scope), user, sid };
  })();
  if (out instanceof OAuthError) throw out;
  return out;
}

/** Refresh with rotation: every refresh token works once; a reused one ends its session. */
export function refreshTokens(tb: Context, token: string, clientId: string): TokenSet {
  const out = tb.db.transaction(() => {
    const row = tb.db
      .prepare(
        `SELECT r.token_hash, r.used, s.sid, s.user_id, s.client_id, s.revoked_at, s.created_at
         FROM refresh_tokens r JOIN sessions s ON s.sid = r.sid WHERE r.token_hash = ?`,
      )
      .get(sha256(token)) as
      | { token_hash: string; used: number; sid: string; user_id: string; client_id: string; revoked_at: number | null }
      | undefined;
    if (!row) throw new OAuthError('invalid_grant', 'unknown refresh token');
    if (row.revoked_at !== null) throw new OAuthError('invalid_grant', 'refresh token revoked');
    if (row.client_id !== clientId) throw new OAuthError('invalid_grant', 'refresh token issued to another client');
    if (row.used) {
      revokeSession(tb, row.sid);
      return new OAuthError('invalid_grant', 'refresh token already used');
    }
    tb.db.prepare('UPDATE refresh_tokens SET used = 1 WHERE token_hash = ?').run(row.token_hash);
    const user = tb.db.prepare('SELECT * FROM users WHERE id = ?').get(row.user_id) as UserRow;
    return tokensFor(tb, user, clientId, row.sid, 'openid profile email offline_access');
  })();
  if (out instanceof OAuthError) throw out;
  return out;
}

/** Applications of the launcher, with access decided per account. */
export function launcherApps(tb: Context, user: UserRow) {
  const admin = user.company_role === 'company_owner' || user.company_role === 'company_admin';
  return {
    apps: [
      { appId: 'wexly', name: 'Wexly', description: 'Notes and knowledge base', baseUrl: `${tb.origin}/`, hasAccess: !!user.wexly_role },
      { appId: 'console', name: 'Console', description: 'Company administration', baseUrl: `${tb.origin}/console/`, hasAccess: admin },
    ],
    launcherHidden: false,
  };
}

export function requestAccess(tb: Context, user: UserRow, appId: string, message: unknown) {
  if (!launcherApps(tb, user).apps.some((a) => a.appId === appId)) {
    throw new HttpError(404, 'not_found', 'Unknown application');
  }
  if (message !== undefined && message !== null && (typeof message !== 'string' || message.length > 2000)) {
    throw new HttpError(400, 'invalid_request', 'message must be a text of at most 2000 characters');
  }
  tb.db
    .prepare('INSERT INTO access_requests(id, user_id, app_id, message, created_at) VALUES (?, ?, ?, ?, ?)')
    .run(randomUUID(), user.id, appId, (message as string | undefined) ?? null, tb.now());
  return reply(201, { requested: true, appId });
}

export function identityRoutes(tb: Context, r: Router): void {
  r.get('/oauth/authorize', (c) => {
    const a = readAuthorize(c.query);
    const v = validateAuthorize(tb, a);
    if (v.page) return html(400, messagePage('Sign-in request refused', v.page));
    if (v.redirectError) {
      const [error, description] = v.redirectError;
      return redirect(withQuery(a.redirectUri, { error, error_description: description, state: a.state }));
    }
    const known = a.prompt === 'login' ? null : idpUser(tb, c);
    if (known) return redirect(withQuery(a.redirectUri, { code: issueCode(tb, a, known), state: a.state }));
    // A silent sign-in never shows the form: without a session it goes straight back.
    if (a.prompt === 'none') return redirect(withQuery(a.redirectUri, { error: 'login_required', state: a.state }));
    return html(200, signInPage(a), { 'Cache-Control': 'no-store' });
  });

  r.post('/oauth/login', async (c) => {
    const f = await c.form();
    const a = readAuthorize(f);
    const v = validateAuthorize(tb, a);
    if (v.page || v.redirectError) return html(400, messagePage('Sign-in request refused', v.page ?? v.redirectError![1]));
    if (f.get('cancel')) {
      return redirect(withQuery(a.redirectUri, { error: 'access_denied', error_description: 'The user cancelled the sign-in', state: a.state }));
    }
    const email = f.get('email') ?? '';
    const user = checkPassword(tb, email, f.get('password') ?? '');
    if (!user) return html(401, signInPage(a, { error: 'Incorrect e-mail or password.', email }));
    const sessionId = randomToken();
    tb.db.prepare('INSERT INTO idp_sessions(id, user_id, created_at) VALUES (?, ?, ?)').run(sessionId, user.id, tb.now());
    return redirect(withQuery(a.redirectUri, { code: issueCode(tb, a, user), state: a.state }), {
      'Set-Cookie': cookie(IDP_COOKIE, sessionId, { httpOnly: true }),
    });
  });

  r.get('/oauth/native-callback/:platform', (c) => {
    if (c.params.platform !== 'macos' && c.params.platform !== 'ios') throw new HttpError(404, 'not_found', 'No such page');
    const pass = new URLSearchParams();
    for (const k of ['code', 'state', 'error', 'error_description']) {
      const v = c.query.get(k);
      if (v !== null) pass.set(k, v);
    }
    if (!pass.has('code') && !pass.has('error')) pass.set('error', 'invalid_request');
    const target = `${APP_SCHEME_CALLBACK}?${pass.toString()}`;
    const t = escapeHtml(target);
    return html(
      200,
      `<!doctype html><html lang="en"><head><meta charset="utf-8"><title>Return to Wexly</title>
<meta name="wexly-callback" content="${t}"></head>
<body style="font-family: system-ui, sans-serif; padding: 2rem">
<h1>${pass.has('code') ? 'Signed in' : 'Sign-in failed'}</h1>
<p><a id="open-app" href="${t}">Open Wexly</a> to continue.</p>
<script>location.href = document.getElementById('open-app').href;</script>
</body></html>`,
      { 'Cache-Control': 'no-store' },
    );
  });

  r.post('/oauth/token', async (c) => {
    try {
      const f = await c.form().catch((e) => {
        throw e instanceof HttpError && e.status === 415 ? new OAuthError('invalid_request', e.message) : e;
      });
      const clientId = f.get('client_id') ?? '';
      if (!KNOWN_CLIENTS.has(clientId)) throw new OAuthError('invalid_client', 'unknown client', 401);
      const grant = f.get('grant_type');
      const need = (k: string) => {
        const v = f.get(k);
        if (!v) throw new OAuthError('invalid_request', `missing ${k}`);
        return v;
      };
      if (grant === 'authorization_code') {
        const out = exchangeCode(tb, {
          code: need('code'), verifier: need('code_verifier'), redirectUri: need('redirect_uri'), clientId,
        });
        return reply(200, out.tokens, { 'Cache-Control': 'no-store' });
      }
      if (grant === 'refresh_token') {
        return reply(200, refreshTokens(tb, need('refresh_token'), clientId), { 'Cache-Control': 'no-store' });
      }
      throw new OAuthError('unsupported_grant_type', 'grant_type must be authorization_code or refresh_token');
    } catch (e) {
      if (e instanceof OAuthError) return oauthErrorReply(e);
      throw e;
    }
  });

  r.post('/oauth/revoke', async (c) => {
    const f = await c.form();
    const token = f.get('token') ?? '';
    const row = tb.db.prepare('SELECT sid FROM refresh_tokens WHERE token_hash = ?').get(sha256(token)) as
      | { sid: string }
      | undefined;
    if (row) revokeSession(tb, row.sid);
    // Unknown tokens are answered the same way, so a caller learns nothing.
    return reply(200, {});
  });

  r.get('/oauth/logout', (c) => {
    const id = c.cookies[IDP_COOKIE];
    if (id) tb.db.prepare('DELETE FROM idp_sessions WHERE id = ?').run(id);
    const clear = { 'Set-Cookie': cookie(IDP_COOKIE, '', { httpOnly: true, maxAge: 0 }) };
    const back = c.query.get('post_logout_redirect_uri');
    if (back) {
      try {
        const u = new URL(back);
        if ((u.protocol === 'http:' || u.protocol === 'https:') && LOOPBACK.has(u.hostname)) return redirect(u.toString(), clear);
      } catch {
        /* fall through to the page */
      }
    }
    return html(200, messagePage('Signed out', 'You are signed out of the identity platform.'), clear);
  });

  // The identity platform's own account pages, which the app's account links open.
  for (const [path, title] of [['/account', 'My account'], ['/account/company', 'My company']] as const) {
    r.get(path, (c) => {
      const u = idpUser(tb, c);
      if (!u) return html(200, messagePage(title, 'You are not signed in to the identity platform.'));
      const text = path === '/account' ? `${u.first_name} ${u.last_name} <${u.email}>` : `${COMPANY.name}: ${u.company_role ?? 'member'}`;
      return html(200, messagePage(title, text));
    });
  }

  r.get('/api/v1/app-registry/launcher', (c) => launcherApps(tb, authenticate(tb, c, { app: false }).user));

  r.post('/api/v1/app-registry/:appId/request-access', async (c) => {
    const caller = authenticate(tb, c, { app: false });
    const body = await c.json();
    return requestAccess(tb, caller.user, c.params.appId, body.message);
  });
}
