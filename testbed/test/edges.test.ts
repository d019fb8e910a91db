// CORS, fault hooks, the built front end and geolocation.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { after, before, beforeEach, describe, it } from 'node:test';
import { startEphemeral, type EphemeralTestbed } from '../src/harness.ts';
import { ADA_NOTE, call, client, useTestbed, type Client } from './support.ts';

describe('CORS', () => {
  const { tb } = useTestbed();

  it('answers preflights from the desktop and loopback origins with credentials', async () => {
    for (const origin of ['desktop://localhost', 'http://localhost:4200', 'http://127.0.0.1:9000']) {
      const res = await fetch(`${tb().origin}/api/sync/push`, {
        method: 'OPTIONS',
        headers: { Origin: origin, 'Access-Control-Request-Method': 'POST', 'Access-Control-Request-Headers': 'authorization,content-type,x-csrf-token' },
      });
      assert.equal(res.status, 204, origin);
      assert.equal(res.headers.get('access-control-allow-origin'), origin);
      assert.equal(res.headers.get('access-control-allow-credentials'), 'true');
      const allowed = res.headers.get('access-control-allow-headers')!.toLowerCase();
      for (const h of ['authorization', 'content-type', 'x-csrf-token']) assert.ok(allowed.includes(h), `${origin} ${h}`);
      assert.match(res.headers.get('access-control-allow-methods')!, /PUT/);
    }
  });

  it('exposes X-Total-Count to the desktop page and nothing to other origins', async () => {
    const { access_token } = await tb().signIn();
    const ok = await call(tb().origin, 'GET', '/api/notes/search?q=engine', { token: access_token, headers: { Origin: 'desktop://localhost' } });
    assert.equal(ok.headers.get('access-control-allow-origin'), 'desktop://localhost');
    assert.match(ok.headers.get('access-control-expose-headers')!, /X-Total-Count/);
    for (const origin of ['https://evil.example', 'http://localhost.evil.example', 'desktop://evil']) {
      const res = await call(tb().origin, 'GET', '/api/health', { headers: { Origin: origin } });
      assert.equal(res.headers.get('access-control-allow-origin'), null, origin);
    }
  });
});

describe('fault hooks', () => {
  const { tb, api } = useTestbed();
  let ada: Client;
  beforeEach(async () => {
    await call(tb().origin, 'POST', '/__testbed/reset');
    ada = api((await tb().signIn()).access_token);
  });
  const hook = (body: unknown) => call(tb().origin, 'POST', '/__testbed/faults', { body });

  it('fails the next N answers of a route with the status asked for, then recovers', async () => {
    for (const status of [401, 403, 500, 503]) {
      assert.equal((await hook({ method: 'GET', path: '/api/notes', status, count: 2 })).status, 201);
      assert.equal((await ada.get('/api/notes')).status, status);
      assert.equal((await ada.get('/api/notes')).status, status);
      assert.equal((await ada.get('/api/notes')).status, 200, `${status} wore off`);
    }
    // Other methods and paths are untouched; a "*" path is a prefix.
    await hook({ method: 'PUT', path: '/api/notes/*', status: 500 });
    assert.equal((await ada.get(`/api/notes/${ADA_NOTE}`)).status, 200);
    assert.equal((await ada.put(`/api/notes/${ADA_NOTE}/pin`, {})).status, 500);
    assert.equal((await ada.get(`/api/notes/${ADA_NOTE}`)).body.isPinned, false, 'the failed call changed nothing');
  });

  it('sends the body asked for, JSON or not', async () => {
    await hook({ path: '/api/sync/push', status: 200, body: 'not json' });
    const res = await fetch(`${tb().origin}/api/sync/push`, { method: 'POST' });
    assert.equal(await res.text(), 'not json');
    await hook({ path: '/api/sync/push', status: 200, body: {} });
    assert.deepEqual((await ada.post('/api/sync/push', { ops: [] })).body, {});
  });

  it('delays an answer and closes a connection', async () => {
    await hook({ path: '/api/health', delayMs: 300 });
    const t0 = Date.now();
    assert.equal((await api().get('/api/health')).status, 200);
    assert.ok(Date.now() - t0 >= 280);

    await hook({ path: '/api/health', close: true });
    await assert.rejects(fetch(`${tb().origin}/api/health`));
    assert.equal((await api().get('/api/health')).status, 200);
  });

  it('refuses hooks it cannot apply', async () => {
    for (const body of [{ status: 500 }, { path: '/x', status: 418 }, { path: '/x' }, { path: '/x', delayMs: -1 }]) {
      assert.equal((await hook(body)).status, 400, JSON.stringify(body));
    }
    assert.equal((await call(tb().origin, 'POST', '/__testbed/remote-edit', { body: { noteId: 'nope' } })).status, 404);
  });

  it('sets the clock and resets to the seed', async () => {
    const set = await call(tb().origin, 'POST', '/__testbed/clock', { body: { now: '2030-01-02T03:04:05.000Z' } });
    assert.equal(set.status, 200);
    assert.equal((await ada.get('/api/notes')).status, 401, 'tokens of today have expired by then');
    ada = client(tb().origin, (await tb().signIn()).access_token);
    await ada.put(`/api/notes/${ADA_NOTE}`, { title: 'in the future' });
    assert.match((await ada.get(`/api/notes/${ADA_NOTE}`)).body.updatedAt, /^2030-01-02T03:04:0/);
    await hook({ path: '/api/notes', status: 503 });
    await call(tb().origin, 'PUT', '/__testbed/sync-page-size', { body: { size: 1 } });

    assert.equal((await call(tb().origin, 'POST', '/__testbed/reset')).status, 200);
    assert.equal((await call(tb().origin, 'GET', '/__testbed/faults')).body.length, 0);
    const again = client(tb().origin, (await tb().signIn()).access_token);
    const note = (await again.get(`/api/notes/${ADA_NOTE}`)).body;
    assert.equal(note.title, 'Getting started');
    assert.ok(Date.parse(note.updatedAt) < Date.parse('2030-01-01'));
    assert.equal((await again.get('/api/sync/notes?since=0&limit=500')).body.rows.length, 2, 'page size back to the default');
    // Sign-ins from before the reset are gone with the rest.
    assert.equal((await ada.get('/api/notes')).status, 401);
  });
});

describe('front end and geolocation', () => {
  let tb: EphemeralTestbed;
  let web: string;
  before(async () => {
    web = fs.mkdtempSync(path.join(os.tmpdir(), 'wexly-web-'));
    fs.mkdirSync(path.join(web, 'browser', 'assets'), { recursive: true });
    fs.writeFileSync(path.join(web, 'browser', 'index.html'), '<!doctype html><title>app</title>');
    fs.writeFileSync(path.join(web, 'browser', 'main.js'), 'console.log(1)');
    fs.writeFileSync(path.join(web, 'secret.txt'), 'outside the served folder');
    tb = await startEphemeral({ webDir: web, countryCode: 'FR' });
  });
  after(async () => {
    await tb.stop();
    fs.rmSync(web, { recursive: true, force: true });
  });

  it('serves files, falls back to index.html for app routes and keeps server paths JSON', async () => {
    const js = await fetch(`${tb.origin}/main.js`);
    assert.equal(js.headers.get('content-type'), 'text/javascript; charset=utf-8');
    for (const route of ['/', '/dashboard', '/notes/123?x=1']) {
      const res = await fetch(`${tb.origin}${route}`);
      assert.equal(res.status, 200, route);
      assert.match(await res.text(), /<title>app<\/title>/, route);
    }
    assert.equal((await fetch(`${tb.origin}/missing.js`)).status, 404);
    const api = await fetch(`${tb.origin}/api/unknown`);
    assert.equal(api.status, 404);
    assert.equal((await api.json()).error, 'not_found');
  });

  it('never serves files outside its folder', async () => {
    // fetch() normalises "..", so send the raw request line.
    const raw = await new Promise<string>((resolve, reject) => {
      const s = net.connect(tb.port, '127.0.0.1', () => s.write('GET /../secret.txt HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n'));
      let out = '';
      s.on('data', (d) => (out += d));
      s.on('end', () => resolve(out));
      s.on('error', reject);
    });
    assert.doesNotMatch(raw, /outside the served folder/);
    assert.doesNotMatch(await (await fetch(`${tb.origin}/%2e%2e/secret.txt`)).text(), /outside the served folder/);
  });

  it('answers the country setting', async () => {
    const res = await call(tb.origin, 'GET', '/json/?fields=countryCode', { headers: { Origin: 'desktop://localhost' } });
    assert.deepEqual(res.body, { countryCode: 'FR' });
    assert.equal(res.headers.get('access-control-allow-origin'), 'desktop://localhost');
  });
});

describe('update server', () => {
  const { tb } = useTestbed();

  it('answers a release manifest for the running version', async () => {
    const res = await fetch(`${tb().origin}/updates/latest.json`, { headers: { Accept: 'application/json' } });
    assert.equal(res.status, 200);
    const manifest = await res.json();
    assert.equal(manifest.version, '0.4.1');
    assert.deepEqual(manifest.platforms, {});
    assert.ok(!Number.isNaN(Date.parse(manifest.pub_date)));
  });
});
