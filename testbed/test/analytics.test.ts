import assert from 'node:assert/strict';
import { beforeEach, describe, it } from 'node:test';
import { call, useTestbed } from './support.ts';

describe('analytics and notification hook', () => {
  const { tb } = useTestbed();
  let token = '';
  beforeEach(async () => {
    await call(tb().origin, 'POST', '/__testbed/reset');
    token = (await tb().signIn('grace@wexly.test')).access_token;
  });
  const get = (path: string) => call(tb().origin, 'GET', path, { token });

  it('counts the caller\'s notes by read state and origin, and lists what was read', async () => {
    const imported = await call(tb().origin, 'POST', '/api/notes/import', {
      token,
      body: { files: [{ filename: 'a.md', content: '# A' }, { filename: 'b.md', content: '# B' }], folderId: null },
    });
    assert.equal(imported.status < 300, true);
    const a = (await get('/api/notes/analytics')).body;
    assert.equal(a.readState.total, 3);
    assert.equal(a.readState.read + a.readState.skimmed + a.readState.unread, 3);
    assert.equal(Object.values(a.origins as Record<string, number>).reduce((x, y) => x + y, 0), 3);
    assert.equal(a.activity.thisWeek, 3);
    assert.deepEqual(Object.keys(a.engagement).sort(), ['avgTimePerNoteMs', 'notesReadThisWeek', 'totalReadingTimeMs']);
    assert.ok(a.recentlyRevisited.every((n: { id: string; readAt: string }) => n.id && !Number.isNaN(Date.parse(n.readAt))));
    assert.equal((await call(tb().origin, 'GET', '/api/notes/analytics')).status, 401);
  });

  it('gives an account a notification through the hook, and refuses bad input', async () => {
    const made = await call(tb().origin, 'POST', '/__testbed/notifications', {
      body: { email: 'grace@wexly.test', type: 'project_shared', message: 'Ada shared "Plans" with you' },
    });
    assert.equal(made.status, 201);
    const list = (await get('/api/notifications')).body;
    assert.deepEqual(list.map((n: { type: string; isRead: boolean }) => [n.type, n.isRead]), [['project_shared', false]]);
    for (const body of [{ email: 'nobody@x.test', message: 'm' }, { email: 'grace@wexly.test', type: 'spam', message: 'm' }, { email: 'grace@wexly.test' }]) {
      assert.notEqual((await call(tb().origin, 'POST', '/__testbed/notifications', { body })).status, 201);
    }
  });
});
