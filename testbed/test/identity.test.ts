import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { authorize, NATIVE_REDIRECT_PATH, pkcePair, tokenRequest } from '../src/harness.ts';
import { call, useTestbed } from './support.ts';

const CLIENT = 'wexly-native';

function decode(token: string) {
  const [h, p, s] = token.split('.');
  return { header: JSON.parse(Buffer.from(h, 'base64url').toString()), claims: JSON.parse(Buffer.from(p, 'base64url').toString()), sig: s };
}

describe('identity platform', () => {
  const { tb } = useTestbed();
  const ada = () => tb().users[0];

  async function codeFor(challenge: string) {
    return authorize(tb().origin, ada().email, ada().password, challenge);
  }

  it('serves the sign-in page for an S256 request and honours prompt=login', async () => {
    const { challenge } = pkcePair();
    const q = new URLSearchParams({
      response_type: 'code', client_id: CLIENT, redirect_uri: `${tb().origin}${NATIVE_REDIRECT_PATH}`,
      scope: 'openid profile email offline_access', code_challenge: challenge, code_challenge_method: 'S256',
      state: 'st4te', prompt: 'login', screen_hint: 'signup',
    });
    const page = await fetch(`${tb().origin}/oauth/authorize?${q}`, { redirect: 'manual' });
    assert.equal(page.status, 200);
    const text = await page.text();
    assert.match(text, /<form method="post" action="\/oauth\/login">/);
    assert.match(text, /name="state" value="st4te"/);
    assert.match(text, /Create your account/);

    // A signed-in browser skips the form unless prompt=login asks for it.
    const login = await fetch(`${tb().origin}/oauth/login`, {
      method: 'POST', redirect: 'manual', headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
      body: new URLSearchParams({ ...Object.fromEntries(q), email: ada().email, password: ada().password }),
    });
    const cookie = login.headers.get('set-cookie')!.split(';')[0];
    q.delete('prompt');
    const again = await fetch(`${tb().origin}/oauth/authorize?${q}`, { redirect: 'manual', headers: { cookie } });
    assert.equal(again.status, 302);
    assert.match(again.headers.get('location')!, /[?&]code=[^&]+&state=st4te$/);
    q.set('prompt', 'login');
    const forced = await fetch(`${tb().origin}/oauth/authorize?${q}`, { redirect: 'manual', headers: { cookie } });
    assert.equal(forced.status, 200);
    assert.match(await (await fetch(`${tb().origin}/account`, { headers: { cookie } })).text(), /Ada Lovelace &lt;ada@wexly.test&gt;/);
  });

  it('answers a silent sign-in without a session with login_required, never with the form', async () => {
    const q = new URLSearchParams({
      response_type: 'code', client_id: CLIENT, redirect_uri: `${tb().origin}${NATIVE_REDIRECT_PATH}`,
      scope: 'openid', code_challenge: pkcePair().challenge, code_challenge_method: 'S256', state: 'quiet', prompt: 'none',
    });
    const res = await fetch(`${tb().origin}/oauth/authorize?${q}`, { redirect: 'manual' });
    assert.equal(res.status, 302);
    assert.match(res.headers.get('location')!, /[?&]error=login_required&state=quiet$/);
  });

  it('refuses requests without S256 or with an unregistered redirect address', async () => {
    const base = {
      response_type: 'code', client_id: CLIENT, redirect_uri: `${tb().origin}${NATIVE_REDIRECT_PATH}`, state: 's',
      code_challenge: pkcePair().challenge, code_challenge_method: 'S256',
    };
    const plain = await fetch(`${tb().origin}/oauth/authorize?${new URLSearchParams({ ...base, code_challenge_method: 'plain' })}`, { redirect: 'manual' });
    assert.equal(plain.status, 302);
    assert.match(plain.headers.get('location')!, /error=invalid_request/);
    for (const redirect_uri of ['https://evil.example/oauth/native-callback/macos', `${tb().origin}/elsewhere`]) {
      const res = await fetch(`${tb().origin}/oauth/authorize?${new URLSearchParams({ ...base, redirect_uri })}`, { redirect: 'manual' });
      assert.equal(res.status, 400, redirect_uri);
      assert.equal(res.headers.get('location'), null);
    }
  });

  it('refuses a wrong password on the page and sends a cancel back as access_denied', async () => {
    await assert.rejects(authorize(tb().origin, ada().email, 'not-the-password', pkcePair().challenge), /sign-in refused \(401\)/);
    const res = await fetch(`${tb().origin}/oauth/login`, {
      method: 'POST', redirect: 'manual', headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
      body: new URLSearchParams({
        response_type: 'code', client_id: CLIENT, redirect_uri: `${tb().origin}${NATIVE_REDIRECT_PATH}`, state: 's1',
        code_challenge: pkcePair().challenge, code_challenge_method: 'S256', cancel: '1',
      }),
    });
    const back = new URL(res.headers.get('location')!);
    assert.equal(back.pathname, NATIVE_REDIRECT_PATH);
    assert.deepEqual([back.searchParams.get('error'), back.searchParams.get('state'), back.searchParams.get('code')], ['access_denied', 's1', null]);
  });

  it('mints RS256 access tokens with the claims the front end reads', async () => {
    const t = await tb().signIn();
    const { header, claims } = decode(t.access_token);
    assert.equal(header.alg, 'RS256');
    assert.equal(claims.iss, tb().origin);
    assert.equal(claims.sub, ada().id);
    assert.ok(claims.aud.includes(CLIENT));
    assert.ok(claims.exp > Date.now() / 1000);
    assert.equal(claims.email, 'ada@wexly.test');
    assert.equal(claims.firstName, 'Ada');
    assert.equal(claims.lastName, 'Lovelace');
    assert.ok('imageUrl' in claims);
    assert.deepEqual(Object.keys(claims.company).sort(), ['id', 'name', 'role']);
    assert.deepEqual(claims.appRoles, { wexly: { role: 'admin' } });
    assert.ok('platformRole' in claims && Array.isArray(claims.roles));
    assert.ok(t.refresh_token);
  });

  it('checks the PKCE verifier and spends a code on its first use', async () => {
    const { challenge, verifier } = pkcePair();
    const { code, redirectUri } = await codeFor(challenge);
    const exchange = (code_verifier: string) =>
      tokenRequest(tb().origin, { grant_type: 'authorization_code', code, code_verifier, redirect_uri: redirectUri, client_id: CLIENT });
    const wrong = await exchange(pkcePair().verifier);
    assert.equal(wrong.status, 400);
    assert.equal((await wrong.json()).error, 'invalid_grant');
    // The failed attempt spent the code: the right verifier comes too late.
    assert.equal((await exchange(verifier)).status, 400);

    const pair = pkcePair();
    const second = await codeFor(pair.challenge);
    const fields = { grant_type: 'authorization_code', code: second.code, code_verifier: pair.verifier, redirect_uri: redirectUri, client_id: CLIENT };
    assert.equal((await tokenRequest(tb().origin, fields)).status, 200);
    const replay = await tokenRequest(tb().origin, fields);
    assert.equal(replay.status, 400);
    assert.equal((await replay.json()).error, 'invalid_grant');
  });

  it('refuses malformed token requests with OAuth errors', async () => {
    const cases: Array<[string, RequestInit, number, string]> = [
      ['JSON body', { body: JSON.stringify({ grant_type: 'refresh_token' }), headers: { 'Content-Type': 'application/json' } }, 400, 'invalid_request'],
      ['unknown client', { body: new URLSearchParams({ grant_type: 'refresh_token', refresh_token: 'x', client_id: 'nobody' }) }, 401, 'invalid_client'],
      ['unknown grant', { body: new URLSearchParams({ grant_type: 'password', client_id: CLIENT }) }, 400, 'unsupported_grant_type'],
      ['missing verifier', { body: new URLSearchParams({ grant_type: 'authorization_code', code: 'c', redirect_uri: 'r', client_id: CLIENT }) }, 400, 'invalid_request'],
      ['unknown refresh token', { body: new URLSearchParams({ grant_type: 'refresh_token', refresh_token: 'nope', client_id: CLIENT }) }, 400, 'invalid_grant'],
    ];
    for (const [name, init, status, error] of cases) {
      const res = await fetch(`${tb().origin}/oauth/token`, { method: 'POST', ...init });
      assert.equal(res.status, status, name);
      assert.equal((await res.json()).error, error, name);
    }
  });

  it('rotates refresh tokens and ends the session when an old one comes back', async () => {
    const first = await tb().signIn();
    const refresh = (token: string) => tokenRequest(tb().origin, { grant_type: 'refresh_token', refresh_token: token, client_id: CLIENT });
    const r1 = await refresh(first.refresh_token);
    assert.equal(r1.status, 200);
    const second = await r1.json();
    assert.notEqual(second.refresh_token, first.refresh_token);
    assert.notEqual(second.access_token, first.access_token);

    const reused = await refresh(first.refresh_token);
    assert.equal(reused.status, 400);
    assert.equal((await reused.json()).error, 'invalid_grant');
    // The reuse ended the whole session: its newest tokens are refused as well.
    assert.equal((await refresh(second.refresh_token)).status, 400);
    assert.equal((await call(tb().origin, 'GET', '/api/notes', { token: second.access_token })).status, 401);
  });

  it('revokes a refresh token, which ends its access tokens too', async () => {
    const t = await tb().signIn();
    const res = await fetch(`${tb().origin}/oauth/revoke`, {
      method: 'POST', headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
      body: new URLSearchParams({ token: t.refresh_token, token_type_hint: 'refresh_token', client_id: CLIENT }),
    });
    assert.equal(res.status, 200);
    const again = await tokenRequest(tb().origin, { grant_type: 'refresh_token', refresh_token: t.refresh_token, client_id: CLIENT });
    assert.equal((await again.json()).error, 'invalid_grant');
    assert.equal((await call(tb().origin, 'GET', '/api/notes', { token: t.access_token })).status, 401);
  });

  it('refuses forged, legacy and expired access tokens', async () => {
    const t = await tb().signIn();
    const [h, p, s] = t.access_token.split('.');
    const claims = JSON.parse(Buffer.from(p, 'base64url').toString());
    const forgedBody = Buffer.from(JSON.stringify({ ...claims, sub: tb().users[1].id })).toString('base64url');
    const hs = Buffer.from(JSON.stringify({ alg: 'HS256', typ: 'JWT' })).toString('base64url');
    for (const [name, token] of [['forged claims', `${h}.${forgedBody}.${s}`], ['HS256 header', `${hs}.${p}.${s}`], ['two segments', `${h}.${p}`], ['garbage', 'abc']]) {
      assert.equal((await call(tb().origin, 'GET', '/api/notes', { token })).status, 401, name);
    }
    assert.equal((await call(tb().origin, 'GET', '/api/notes', { token: t.access_token })).status, 200);
    await call(tb().origin, 'POST', '/__testbed/clock', { body: { advanceMs: 3_601_000 } });
    try {
      assert.equal((await call(tb().origin, 'GET', '/api/notes', { token: t.access_token })).status, 401);
    } finally {
      await call(tb().origin, 'DELETE', '/__testbed/clock');
    }
  });

  it('hands code and state, or the error, to the application scheme', async () => {
    const cases: Array<[string, RegExp]> = [
      ['code=abc&state=xyz', /href="to\.wexly\.desktop\.oauth:\/\/callback\?code=abc&amp;state=xyz"/],
      ['error=access_denied&state=xyz', /href="to\.wexly\.desktop\.oauth:\/\/callback\?state=xyz&amp;error=access_denied"/],
      ['code=%22%3E%3Cscript%3E', /callback\?code=%22%3E%3Cscript%3E"/],
    ];
    for (const [query, expected] of cases) {
      const res = await fetch(`${tb().origin}/oauth/native-callback/macos?${query}`);
      assert.equal(res.status, 200);
      assert.match(await res.text(), expected, query);
    }
    assert.equal((await fetch(`${tb().origin}/oauth/native-callback/windows?code=a`)).status, 404);
  });

  it('serves the application registry to a signed-in account', async () => {
    const t = await tb().signIn(tb().users[1].email);
    const launcher = await call(tb().origin, 'GET', '/api/v1/app-registry/launcher', { token: t.access_token });
    assert.equal(launcher.status, 200);
    assert.equal(launcher.body.launcherHidden, false);
    const byId = Object.fromEntries(launcher.body.apps.map((a: { appId: string }) => [a.appId, a]));
    assert.equal(byId.wexly.hasAccess, true);
    assert.equal(byId.console.hasAccess, false);
    const asked = await call(tb().origin, 'POST', '/api/v1/app-registry/console/request-access', { token: t.access_token, body: { message: 'please' } });
    assert.equal(asked.status, 201);
    const unknown = await call(tb().origin, 'POST', '/api/v1/app-registry/nope/request-access', { token: t.access_token, body: {} });
    assert.equal(unknown.status, 404);
    assert.equal(typeof unknown.body.message, 'string');
    assert.equal((await call(tb().origin, 'GET', '/api/v1/app-registry/launcher')).status, 401);
  });

  it('has an account without Wexly access: the launcher says so, the service refuses it, it may ask for access', async () => {
    const emmy = tb().users.find((u) => u.email === 'emmy@wexly.test')!;
    const t = await tb().signIn(emmy.email);
    const launcher = await call(tb().origin, 'GET', '/api/v1/app-registry/launcher', { token: t.access_token });
    assert.equal(launcher.body.apps.find((a: { appId: string }) => a.appId === 'wexly').hasAccess, false);
    assert.equal((await call(tb().origin, 'GET', '/api/notes', { token: t.access_token })).status, 403);
    const asked = await call(tb().origin, 'POST', '/api/v1/app-registry/wexly/request-access', { token: t.access_token, body: { message: 'may I?' } });
    assert.equal(asked.status, 201);
    const ada = await tb().signIn(tb().users[0].email);
    const adaLauncher = await call(tb().origin, 'GET', '/api/v1/app-registry/launcher', { token: ada.access_token });
    assert.equal(adaLauncher.body.apps.find((a: { appId: string }) => a.appId === 'wexly').hasAccess, true);
  });
});
