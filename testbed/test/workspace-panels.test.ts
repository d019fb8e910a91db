import assert from 'node:assert/strict';
import { beforeEach, describe, it } from 'node:test';
import { ADA_NOTE, call, GRACE_NOTE, useTestbed } from './support.ts';

describe('workspace share claims and team engagement', () => {
  const { tb } = useTestbed();
  let token = '';
  beforeEach(async () => {
    await call(tb().origin, 'POST', '/__testbed/reset');
    token = (await tb().signIn('ada@wexly.test')).access_token;
  });

  it('claims nothing for an address nobody invited', async () => {
    const claimed = await call(tb().origin, 'POST', '/api/shares/claim', { token, body: {} });
    assert.equal(claimed.status, 200);
    assert.deepEqual(claimed.body, []);
    assert.equal((await call(tb().origin, 'POST', '/api/shares/claim', { body: {} })).status, 401);
  });

  it("answers the owner's own reading of a note, and nothing for another account's note", async () => {
    const own = await call(tb().origin, 'GET', `/api/notes/${ADA_NOTE}/team-engagement`, { token });
    assert.equal(own.status, 200);
    assert.equal(own.body.summary.total, 1);
    assert.deepEqual(Object.keys(own.body.members[0]).sort(), ['lastOpenedAt', 'openCount', 'readState', 'totalActiveTimeMs', 'userId', 'userName']);
    assert.equal(own.body.members[0].userName, 'Ada Lovelace');
    assert.equal((await call(tb().origin, 'GET', `/api/notes/${GRACE_NOTE}/team-engagement`, { token })).status, 404);
  });
});
