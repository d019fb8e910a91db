import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { beforeEach, describe, it } from 'node:test';
import type { Op } from '../src/service/sync.ts';
import { ADA_FOLDER, ADA_NOTE, call, GRACE_NOTE, useSignedIn, type Client } from './support.ts';

const insert = (id: string, title = `note ${id.slice(0, 4)}`): Op => ({
  table: 'notes', op: 'insert', id, payload: { title, content: 'body', folderId: null, isPinned: false, tags: null },
  client_updated_at: Date.now(),
});

async function pullAll(c: Client, table: string, since = 0) {
  const rows: any[] = [];
  const cursors: number[] = [];
  for (;;) {
    const page = await c.get(`/api/sync/${table}?since=${since}&limit=500`);
    assert.equal(page.status, 200);
    assert.equal(typeof page.body.next_cursor, 'number');
    rows.push(...page.body.rows);
    cursors.push(page.body.next_cursor);
    since = page.body.next_cursor;
    if (!page.body.has_more) return { rows, cursors };
  }
}

describe('sync', () => {
  const { tb, api, accounts } = useSignedIn();
  let ada: Client;
  let grace: Client;
  beforeEach(() => ({ ada, grace } = accounts()));

  it('pushes 1,200 inserts and pulls them back in pages with a growing integer cursor', async () => {
    const ids = Array.from({ length: 1200 }, () => randomUUID());
    for (let i = 0; i < ids.length; i += 100) {
      const res = await ada.post('/api/sync/push', { ops: ids.slice(i, i + 100).map((id) => insert(id)) });
      assert.equal(res.status, 200);
      assert.ok(res.body.results.every((r: { status: string }) => r.status === 'ok'));
    }
    const { rows, cursors } = await pullAll(ada, 'notes');
    assert.equal(cursors.length, 3);
    assert.ok(cursors.every((c, i) => i === 0 || c > cursors[i - 1]));
    const pulled = new Set(rows.map((r) => r.id));
    assert.equal(rows.length, 1202, 'the two seeded notes and every pushed one, each once');
    assert.ok(ids.every((id) => pulled.has(id)));
    assert.ok(rows.every((r) => r.userId === tb().users[0].id));
    assert.deepEqual(Object.keys(rows[0]).sort(), [
      'content', 'createdAt', 'deletedAt', 'folderId', 'id', 'isPinned', 'isTrashed', 'tags', 'title', 'updatedAt', 'userId', 'versionHash',
    ]);

    // From the last cursor nothing is new; one later change is the only row after it.
    const last = cursors[cursors.length - 1];
    assert.deepEqual((await ada.get(`/api/sync/notes?since=${last}&limit=500`)).body, { rows: [], next_cursor: last, has_more: false });
    await ada.put(`/api/notes/${ids[0]}`, { title: 'changed' });
    const after = (await ada.get(`/api/sync/notes?since=${last}&limit=500`)).body;
    assert.deepEqual(after.rows.map((r: { title: string }) => r.title), ['changed']);
  });

  it('pulls only the caller\'s rows, with trashed and deleted ones', async () => {
    await ada.post('/api/sync/push', { ops: [{ table: 'notes', op: 'update', id: ADA_NOTE, payload: { isTrashed: true }, client_updated_at: Date.now() }] });
    const copy = (await ada.post(`/api/notes/${ADA_NOTE}/duplicate`, {})).body.id;
    await ada.delete(`/api/notes/${copy}/destroy`);
    const { rows } = await pullAll(ada, 'notes');
    const byId = Object.fromEntries(rows.map((r) => [r.id, r]));
    assert.equal(byId[ADA_NOTE].isTrashed, true);
    assert.ok(Date.parse(byId[copy].deletedAt) > 0);
    assert.equal(byId[GRACE_NOTE], undefined);
    const graceRows = (await pullAll(grace, 'notes')).rows;
    assert.deepEqual(graceRows.map((r) => r.id), [GRACE_NOTE]);

    const folders = (await pullAll(ada, 'folders')).rows;
    assert.deepEqual(folders.map((f) => [f.id, f.name]), [[ADA_FOLDER, 'Ideas']]);
    assert.deepEqual((await pullAll(grace, 'folders')).rows, []);
  });

  it('decides conflicts by writer: own later edits never conflict, another writer\'s do', async () => {
    const seeded = (await ada.get(`/api/notes/${ADA_NOTE}`)).body;
    const base = Date.parse(seeded.updatedAt);
    const update = (payload: Record<string, unknown>, at: number): Op => ({ table: 'notes', op: 'update', id: ADA_NOTE, payload, client_updated_at: at });

    // Two edits from one session, each based on the time before the first: no conflict.
    const first = await ada.post('/api/sync/push', { ops: [update({ title: 'one' }, base)] });
    assert.equal(first.body.results[0].status, 'ok');
    const second = await ada.post('/api/sync/push', { ops: [update({ content: 'two' }, base)] });
    assert.equal(second.body.results[0].status, 'ok');
    assert.deepEqual([second.body.results[0].serverRow.title, second.body.results[0].serverRow.content], ['one', 'two']);

    // Another writer changes the note after this session's base time: conflict, with the service's row.
    const remote = await call(tb().origin, 'POST', '/__testbed/remote-edit', { body: { noteId: ADA_NOTE, title: 'theirs' } });
    assert.equal(remote.status, 200);
    const clash = await ada.post('/api/sync/push', { ops: [update({ title: 'mine' }, base)] });
    assert.equal(clash.body.results[0].status, 'conflict');
    assert.equal(clash.body.results[0].serverRow.title, 'theirs');
    assert.equal((await ada.get(`/api/notes/${ADA_NOTE}`)).body.title, 'theirs');

    // Based on the remote change, the edit goes through.
    const rebased = await ada.post('/api/sync/push', { ops: [update({ title: 'mine' }, Date.parse(clash.body.results[0].serverRow.updatedAt))] });
    assert.equal(rebased.body.results[0].status, 'ok');

    // A second sign-in of the same person is another writer too.
    const other = api((await tb().signIn()).access_token);
    await other.put(`/api/notes/${ADA_NOTE}`, { content: 'from the other device' });
    const stale = await ada.post('/api/sync/push', { ops: [update({ content: 'late' }, base)] });
    assert.equal(stale.body.results[0].status, 'conflict');
  });

  it('answers each operation in order: refusals, re-sent inserts and deleted notes', async () => {
    const fresh = randomUUID();
    const ops = [
      insert(fresh, 'new'),
      insert(fresh, 'sent again'),
      { table: 'notes', op: 'update', id: randomUUID(), payload: { title: 'x' }, client_updated_at: Date.now() },
      { table: 'notes', op: 'update', id: GRACE_NOTE, payload: { title: 'stolen' }, client_updated_at: Date.now() },
      insert(GRACE_NOTE, 'taken over'),
      { table: 'notes', op: 'update', id: ADA_NOTE, payload: { title: 5 }, client_updated_at: Date.now() },
      { table: 'widgets', op: 'insert', id: 'w', payload: {}, client_updated_at: Date.now() },
      { table: 'notes', op: 'update', id: ADA_NOTE, payload: {}, client_updated_at: 'soon' },
    ];
    const res = await ada.post('/api/sync/push', { ops });
    assert.equal(res.status, 200);
    assert.deepEqual(res.body.results.map((r: { status: string }) => r.status), ['ok', 'ok', 'not_found', 'forbidden', 'forbidden', 'invalid', 'invalid', 'invalid']);
    assert.equal(res.body.results[1].serverRow.title, 'new');
    assert.equal(res.body.results[2].serverRow, undefined);
    assert.equal((await grace.get(`/api/notes/${GRACE_NOTE}`)).body.title, 'Compiler notes');
    assert.equal((await ada.get(`/api/notes/${ADA_NOTE}`)).body.title, 'Getting started');

    await ada.delete(`/api/notes/${fresh}/destroy`);
    const gone = await ada.post('/api/sync/push', { ops: [{ table: 'notes', op: 'update', id: fresh, payload: { title: 'y' }, client_updated_at: Date.now() }] });
    assert.equal(gone.body.results[0].status, 'conflict');
    assert.ok(gone.body.results[0].serverRow.deletedAt);

    const log = await call(tb().origin, 'GET', '/__testbed/pushes');
    assert.equal(log.body.ops.length, ops.length + 1);
  });

  it('puts a pushed note into the caller\'s folder only', async () => {
    const id = randomUUID();
    await ada.post('/api/sync/push', { ops: [{ ...insert(id), payload: { title: 't', content: '', folderId: ADA_FOLDER } }] });
    assert.equal((await ada.get(`/api/notes/${id}`)).body.folderId, ADA_FOLDER);
    const theirs = await grace.post('/api/sync/push', { ops: [{ ...insert(randomUUID()), payload: { title: 't', folderId: ADA_FOLDER } }] });
    assert.equal(theirs.body.results[0].status, 'forbidden');
  });

  it('refuses pushes and pulls it cannot read', async () => {
    const cases: Array<[string, Promise<{ status: number }>, number]> = [
      ['no ops list', ada.post('/api/sync/push', { ops: 'all' }), 400],
      ['too many ops', ada.post('/api/sync/push', { ops: Array.from({ length: 501 }, () => insert(randomUUID())) }), 400],
      ['bad since', ada.get('/api/sync/notes?since=abc&limit=500'), 400],
      ['bad limit', ada.get('/api/sync/notes?since=0&limit=0'), 400],
      ['no token', api().get('/api/sync/notes?since=0&limit=500'), 401],
      ['no token push', api().post('/api/sync/push', { ops: [] }), 401],
    ];
    for (const [name, p, status] of cases) assert.equal((await p).status, status, name);
  });
});
