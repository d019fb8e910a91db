// The browser edition's back end, driven as a browser would: cookies, redirects, CSRF header.
import assert from 'node:assert/strict';
import { beforeEach, describe, it } from 'node:test';
import { ADA_NOTE, call, useTestbed } from './support.ts';

class Browser {
  jar = new Map<string, string>();
  constructor(readonly origin: string) {}

  async fetch(pathOrUrl: string, init: RequestInit = {}): Promise<Response> {
    const headers = new Headers(init.headers);
    if (this.jar.size) headers.set('cookie', [...this.jar].map(([k, v]) => `${k}=${v}`).join('; '));
    const res = await fetch(new URL(pathOrUrl, this.origin), { ...init, headers, redirect: 'manual' });
    for (const line of res.headers.getSetCookie()) {
      const [pair, ...attrs] = line.split(';');
      const [name, value] = [pair.slice(0, pair.indexOf('=')), pair.slice(pair.indexOf('=') + 1)];
      if (attrs.some((a) => a.trim() === 'Max-Age=0')) this.jar.delete(name);
      else this.jar.set(name, value);
    }
    return res;
  }

  /** Follows the back end's sign-in through the identity page; answers where it lands. */
  async signIn(query: string, email: string, password: string): Promise<string> {
    const start = await this.fetch(`/api/bff/auth/login?${query}`);
    assert.equal(start.status, 302);
    let res = await this.fetch(start.headers.get('location')!);
    if (res.status === 200) {
      const page = await res.text();
      const form = new URLSearchParams();
      for (const m of page.matchAll(/<input type="hidden" name="([^"]+)" value="([^"]*)">/g)) {
        form.set(m[1], m[2].replace(/&amp;/g, '&').replace(/&quot;/g, '"'));
      }
      form.set('email', email);
      form.set('password', password);
      res = await this.fetch('/oauth/login', { method: 'POST', body: form, headers: { 'Content-Type': 'application/x-www-form-urlencoded' } });
    }
    assert.equal(res.status, 302);
    const back = await this.fetch(res.headers.get('location')!);
    assert.equal(back.status, 302);
    return back.headers.get('location')!;
  }

  json = async (path: string, init: RequestInit = {}) => {
    const res = await this.fetch(path, init);
    return { status: res.status, body: await res.json() };
  };

  send = (method: string, path: string, body: unknown, csrf = true) =>
    this.json(path, {
      method, body: JSON.stringify(body),
      headers: { 'Content-Type': 'application/json', ...(csrf ? { 'X-CSRF-Token': decodeURIComponent(this.jar.get('__Host-wexly_csrf') ?? '') } : {}) },
    });

  roster() {
    return JSON.parse(Buffer.from(decodeURIComponent(this.jar.get('corelink_accounts')!), 'base64url').toString());
  }
}

describe('browser back end', () => {
  const { tb } = useTestbed();
  let b: Browser;
  const ada = () => tb().users[0];
  const grace = () => tb().users[1];
  beforeEach(async () => {
    await call(tb().origin, 'POST', '/__testbed/reset');
    b = new Browser(tb().origin);
  });

  it('signs in, answers the session and returns only to paths of this origin', async () => {
    assert.deepEqual((await b.json('/api/bff/auth/session')).body, { authenticated: false, user: null });
    assert.equal(await b.signIn('returnTo=%2Fnotes%3Fx%3D1', ada().email, ada().password), '/notes?x=1');
    const s = (await b.json('/api/bff/auth/session?fresh=1')).body;
    assert.equal(s.authenticated, true);
    assert.deepEqual(
      [s.user.sub, s.user.email, s.user.firstName, s.user.lastName, s.user.name, s.user.company.role, s.user.appRoles.wexly.role],
      [ada().id, ada().email, 'Ada', 'Lovelace', 'Ada Lovelace', 'company_admin', 'admin'],
    );
    for (const returnTo of ['//evil.example', '/\\evil.example', 'https://evil.example/']) {
      assert.equal(await b.signIn(`returnTo=${encodeURIComponent(returnTo)}`, ada().email, ada().password), '/', returnTo);
    }
  });

  it('keeps the sign-in on the host name the browser used', async () => {
    const local = new Browser(`http://localhost:${tb().port}`);
    const start = await local.fetch('/api/bff/auth/login?returnTo=%2F');
    assert.match(new URL(start.headers.get('location')!, local.origin).searchParams.get('redirect_uri')!, /^http:\/\/localhost:\d+\/api\/bff\/auth\/callback$/);
    assert.equal(await local.signIn('returnTo=%2Fhome', ada().email, ada().password), '/home');
    assert.equal((await local.json('/api/bff/auth/session')).body.authenticated, true);
  });

  it('lets the session cookie call the service, with the CSRF header on changes', async () => {
    await b.signIn('returnTo=%2F', ada().email, ada().password);
    assert.equal((await b.json('/api/notes')).status, 200);
    const noHeader = await b.send('PUT', `/api/notes/${ADA_NOTE}`, { title: 'x' }, false);
    assert.equal(noHeader.status, 403);
    assert.equal((await b.json(`/api/notes/${ADA_NOTE}`, {
      method: 'PUT', body: JSON.stringify({ title: 'x' }), headers: { 'Content-Type': 'application/json', 'X-CSRF-Token': 'guess' },
    })).status, 403);
    assert.equal((await b.send('PUT', `/api/notes/${ADA_NOTE}`, { title: 'changed' })).status, 200);
    assert.equal((await b.json(`/api/notes/${ADA_NOTE}`)).body.title, 'changed');
    assert.equal((await b.json('/api/bff/app-registry/launcher')).body.apps[0].appId, 'wexly');
    assert.equal((await b.send('POST', '/api/bff/auth/request-access', { appId: 'console', message: 'hi' })).status, 201);
  });

  it('keeps several accounts, switches between them and asks for a new sign-in when one ended', async () => {
    await b.signIn('returnTo=%2F', ada().email, ada().password);
    await b.signIn('add_account=1&returnTo=%2F', grace().email, grace().password);
    const { body } = await b.json('/api/bff/auth/accounts');
    assert.equal(body.max, 5);
    assert.deepEqual(body.accounts.map((a: any) => [a.slot, a.email, a.active]), [[0, ada().email, false], [1, grace().email, true]]);
    assert.deepEqual(b.roster().accounts.map((a: any) => a.userId), [ada().id, grace().id]);
    assert.equal(b.roster().current, grace().id);

    assert.deepEqual((await b.send('POST', '/api/bff/auth/switch', { slot: 0 })).body, { ok: true });
    assert.equal((await b.json('/api/bff/auth/session')).body.user.sub, ada().id);
    assert.equal((await b.send('POST', '/api/bff/auth/switch', { slot: 7 })).status, 404);
    assert.equal((await b.send('POST', '/api/bff/auth/switch', { slot: 1 }, false)).status, 403);

    // Grace's session ends elsewhere: switching to her needs a new sign-in, which reuses her slot.
    tb().testbed.context.db.prepare('UPDATE sessions SET revoked_at = 1 WHERE user_id = ?').run(grace().id);
    assert.equal((await b.send('POST', '/api/bff/auth/switch', { slot: 1 })).status, 409);
    await b.signIn('slot=1&prompt=login&returnTo=%2F', grace().email, grace().password);
    assert.deepEqual((await b.json('/api/bff/auth/accounts')).body.accounts.map((a: any) => [a.slot, a.active]), [[0, false], [1, true]]);
  });

  it('signs out one account, then the last one with the identity sign-out address', async () => {
    await b.signIn('returnTo=%2F', ada().email, ada().password);
    await b.signIn('add_account=1&returnTo=%2F', grace().email, grace().password);
    const first = await b.send('POST', '/api/bff/auth/logout', {});
    assert.deepEqual(first.body, {});
    assert.equal((await b.json('/api/bff/auth/session')).body.user.sub, ada().id);
    const last = await b.send('POST', '/api/bff/auth/logout', {});
    assert.match(last.body.logoutUrl, /\/oauth\/logout\?post_logout_redirect_uri=/);
    assert.equal((await b.json('/api/bff/auth/session')).body.authenticated, false);
    assert.equal((await b.json('/api/notes')).status, 401);
    const out = await b.fetch(last.body.logoutUrl);
    assert.equal(out.status, 302);
    assert.equal(out.headers.get('location'), `${tb().origin}/`);
  });
});
