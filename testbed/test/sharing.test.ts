import assert from 'node:assert/strict';
import { beforeEach, describe, it } from 'node:test';
import { ADA_NOTE, ADA_PROJECT, call, GRACE_NOTE, useTestbed } from './support.ts';

const GRACE = 'a0000000-0000-4000-8000-000000000002';

describe('sharing and API access', () => {
  const { tb } = useTestbed();
  let ada = '';
  let grace = '';
  beforeEach(async () => {
    await call(tb().origin, 'POST', '/__testbed/reset');
    ada = (await tb().signIn('ada@wexly.test')).access_token;
    grace = (await tb().signIn('grace@wexly.test')).access_token;
  });
  const as = (token: string, method: string, path: string, body?: object) => call(tb().origin, method, path, { token, body });

  it('shares a note with a colleague, who reads and (with edit) saves it; revoking ends it', async () => {
    const found = await as(ada, 'GET', '/api/users/search?q=grace');
    assert.deepEqual(found.body.map((u: { email: string }) => u.email), ['grace@wexly.test']);
    const share = await as(ada, 'POST', `/api/shares/note/${ADA_NOTE}`, { userId: GRACE, permission: 'view' });
    assert.equal(share.status, 201);
    assert.equal((await as(ada, 'POST', `/api/shares/note/${ADA_NOTE}`, { userId: GRACE })).status, 409);
    const list = await as(grace, 'GET', '/api/shares/received');
    assert.deepEqual(list.body.map((n: { id: string; permission: string }) => [n.id, n.permission]), [[ADA_NOTE, 'view']]);
    assert.equal((await as(grace, 'PUT', `/api/shares/received/${ADA_NOTE}`, { title: 'x', content: 'y' })).status, 403);
    await as(ada, 'PUT', `/api/shares/${share.body.id}`, { permission: 'edit' });
    const saved = await as(grace, 'PUT', `/api/shares/received/${ADA_NOTE}`, { title: 'Edited', content: 'Body' });
    assert.equal(saved.body.title, 'Edited');
    assert.equal((await as(grace, 'GET', `/api/shares/note/${ADA_NOTE}`)).status, 404, 'only the owner lists shares');
    assert.equal((await as(ada, 'DELETE', `/api/shares/${share.body.id}`)).status, 204);
    assert.equal((await as(grace, 'GET', `/api/shares/received/${ADA_NOTE}`)).status, 404);
  });

  it('answers invitations: a known address directly, an unknown one once, then through the link and the claim', async () => {
    const direct = await as(ada, 'POST', `/api/shares/note/${ADA_NOTE}/invite`, { email: 'Grace@wexly.test' });
    assert.equal(direct.body.type, 'direct');
    assert.equal((await as(ada, 'POST', `/api/shares/note/${ADA_NOTE}/invite`, { email: 'grace@wexly.test' })).status, 409);
    const first = await as(ada, 'POST', `/api/shares/note/${ADA_NOTE}/invite`, { email: 'new@outside.test' });
    const again = await as(ada, 'POST', `/api/shares/note/${ADA_NOTE}/invite`, { email: 'new@outside.test', permission: 'edit' });
    assert.equal(first.body.type, 'invite');
    assert.equal(again.body.invite.id, first.body.invite.id);
    assert.equal((await as(ada, 'GET', `/api/shares/note/${ADA_NOTE}/invites`)).body.length, 1);
    const [{ token }] = (await call(tb().origin, 'GET', '/__testbed/invites?email=new@outside.test')).body;
    const preview = await call(tb().origin, 'GET', `/api/public/shared/${encodeURIComponent(token)}`);
    assert.equal(preview.body.invitedEmail, 'new@outside.test');
    assert.equal(preview.body.sharerName, 'Ada Lovelace');
    const join = await call(tb().origin, 'POST', `/api/public/shared/${token}/accept`, {
      body: { email: 'new@outside.test', firstName: 'N', lastName: 'O' },
    });
    assert.deepEqual(join.body, { existingUser: false, needsVerification: true });
    assert.equal((await call(tb().origin, 'GET', '/api/public/shared/nope')).status, 404);

    // An invitation left for an existing address becomes a share at that account's claim, once.
    const pending = await call(tb().origin, 'POST', '/__testbed/invites', { body: { noteId: ADA_NOTE, email: 'grace@wexly.test' } });
    assert.equal(pending.status, 201);
    await as(ada, 'DELETE', `/api/shares/${direct.body.share.id}`);
    assert.deepEqual((await as(grace, 'POST', '/api/shares/claim', {})).body, [{ noteTitle: 'Getting started' }]);
    assert.deepEqual((await as(grace, 'POST', '/api/shares/claim', {})).body, []);
    assert.equal((await call(tb().origin, 'GET', `/api/public/shared/${pending.body.token}`)).body.status, 'accepted');
  });

  it('keeps project members, roles with Read notes always on, and tokens whose secret is answered once', async () => {
    await as(ada, 'POST', `/api/projects/${ADA_PROJECT}/shares`, { userId: GRACE, role: 'editor' });
    const shares = await as(ada, 'GET', `/api/projects/${ADA_PROJECT}/shares`);
    assert.equal(shares.body.owner.userEmail, 'ada@wexly.test');
    assert.deepEqual(shares.body.shares.map((s: { role: string }) => s.role), ['editor']);
    const saved = await as(ada, 'PUT', `/api/projects/${ADA_PROJECT}/roles/viewer`, { canReadNotes: false, canCreateNotes: true });
    assert.equal(saved.body.permissions.canReadNotes, true);
    assert.equal(saved.body.permissions.canCreateNotes, true);
    assert.equal(saved.body.defaults.canCreateNotes, false);
    const made = await as(ada, 'POST', '/api/tokens', { name: 'CI', scopes: ['notes:read'], expiresInDays: null, projectId: null, accessibleProjectIds: null });
    assert.match(made.body.token, /^wxly_/);
    const listed = await as(ada, 'GET', '/api/tokens');
    assert.equal(listed.body.length, 1);
    assert.equal('token' in listed.body[0], false);
    assert.ok(made.body.token.startsWith(listed.body[0].tokenPrefix));
    assert.equal((await as(grace, 'DELETE', `/api/tokens/${made.body.id}`)).status, 404);
    assert.equal((await as(ada, 'DELETE', `/api/tokens/${made.body.id}`)).status, 204);
  });

  it('serves published notes to anyone and consents only for registered callbacks', async () => {
    await call(tb().origin, 'POST', '/__testbed/public-links', { body: { slug: 'hello', noteId: ADA_NOTE } });
    await call(tb().origin, 'POST', '/__testbed/public-links', { body: { slug: 'old', noteId: GRACE_NOTE, expiresAt: 1 } });
    assert.equal((await call(tb().origin, 'GET', '/api/public/read/hello')).body.title, 'Getting started');
    assert.equal((await call(tb().origin, 'GET', '/api/public/read/old')).status, 410);
    assert.equal((await call(tb().origin, 'GET', '/api/public/read/none')).status, 404);
    const base = { client_id: 'wexly-mcp-demo', redirect_uri: 'http://127.0.0.1:9/callback', state: 's1' };
    const ok = await as(ada, 'POST', '/oauth/authorize', { ...base, approved: true });
    assert.match(ok.body.redirect_url, /^http:\/\/127\.0\.0\.1:9\/callback\?code=.+&state=s1$/);
    const no = await as(ada, 'POST', '/oauth/authorize', { ...base, approved: false });
    assert.match(no.body.redirect_url, /error=access_denied/);
    assert.equal((await as(ada, 'POST', '/oauth/authorize', { ...base, redirect_uri: 'javascript:alert(1)', approved: true })).status, 400);
  });
});
