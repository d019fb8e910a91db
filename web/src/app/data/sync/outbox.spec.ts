import { OutboxCore, MAX_ATTEMPTS } from './outbox';
import { FakeSyncService, openLocalDb, testEnv, testSession, type Clock } from './sync-test-support';
import type { LocalDbAdapter } from '../local-db/types';

async function setup() {
  const { db } = await openLocalDb();
  const service = new FakeSyncService();
  const clock: Clock = { now: 1_000_000 };
  const session = testSession();
  const events: [string, Record<string, unknown>][] = [];
  const outbox = new OutboxCore(testEnv(db, service.fetch, session, clock), (n, p) => events.push([n, p]));
  outbox.setBrowserOnline(true);
  return { db, service, clock, session, outbox, events };
}

async function rows(db: LocalDbAdapter) {
  return db.query<{ id: number; attempts: number; last_error: string | null; synced_at: number | null }>(
    'SELECT id, attempts, last_error, synced_at FROM outbox ORDER BY id',
  );
}

describe('outbox push', () => {
  it('pushes due rows in order in slices of 100, with client_updated_at beside the payload', async () => {
    const { db, service, outbox } = await setup();
    outbox.setBrowserOnline(false);
    for (let i = 0; i < 150; i++) await outbox.enqueue('notes', `n${i}`, 'update', { title: `t${i}`, client_updated_at: 500 + i });
    await db.exec("UPDATE outbox SET payload = ? WHERE row_id = 'n149'", [JSON.stringify({ title: 'x', client_updated_at: 'soon' })]);
    outbox.setBrowserOnline(true);
    await outbox.drainAll();
    expect(service.pushes.map((p) => p.length)).toEqual([100, 50]);
    expect(service.pushes[0][0]).toEqual({ table: 'notes', op: 'update', id: 'n0', payload: { title: 't0' }, client_updated_at: 500 });
    // A stamp that is not a number falls back to the row's own time.
    expect(service.pushes[1][49]).toEqual({ table: 'notes', op: 'update', id: 'n149', payload: { title: 'x' }, client_updated_at: 1_000_000 });
    expect(service.pushes.flat().map((o) => o.id)).toEqual(Array.from({ length: 150 }, (_, i) => `n${i}`));
    expect(outbox.pendingCount()).toBe(0);
    const sent = service.sent[0];
    expect(sent.headers).toMatchObject({ Authorization: 'Bearer tok', 'Content-Type': 'application/json', Accept: 'application/json' });
  });

  it.each([
    ['503 with a body', { status: 503, body: 'x'.repeat(300) }, 1, `HTTP 503: ${'x'.repeat(120)}`],
    ['503 without a body', { status: 503, body: '' }, 1, 'HTTP 503'],
    ['401', { status: 401, body: 'no' }, 0, null],
    ['403', { status: 403, body: 'no' }, 0, null],
    ['a body that is not JSON', { status: 200, body: '<html>' }, 1, 'invalid JSON response'],
    ['no results array', { status: 200, body: '{}' }, 1, 'empty response'],
    ['no result for the id', { status: 200, body: '{"results":[{"id":"other","status":"ok"}]}' }, 1, 'unknown sync error'],
    ['a refusal with a message', { status: 200, body: '{"results":[{"id":"a","status":"not_found","message":"Note not found"}]}' }, 1, 'Note not found'],
  ])('%s', async (_name, answer, attempts, lastError) => {
    const { db, service, outbox } = await setup();
    service.next.push(answer);
    await outbox.enqueue('notes', 'a', 'update', { title: 'T', client_updated_at: 1 });
    await outbox.idle();
    expect(service.pushes).toHaveLength(1);
    const [row] = await rows(db);
    expect(row.attempts).toBe(attempts);
    expect(row.last_error).toBe(lastError);
    expect(row.synced_at).toBeNull();
  });

  it('settles a conflict, reports it and hands the service row to the resolver', async () => {
    const { db, service, outbox, events } = await setup();
    const seen: unknown[] = [];
    outbox.registerResolvers('notes', { ok: () => undefined, conflict: (row) => void seen.push(row), failed: () => undefined });
    service.refuse.set('a', { status: 'conflict', serverRow: { id: 'a', title: 'theirs' } });
    await outbox.enqueue('notes', 'a', 'update', { title: 'mine', client_updated_at: 1 });
    await outbox.drainAll();
    const [row] = await rows(db);
    expect(row.last_error).toBe('conflict');
    expect(row.synced_at).not.toBeNull();
    expect(seen).toEqual([{ id: 'a', title: 'theirs' }]);
    expect(events).toContainEqual(['sync_conflict', { table: 'notes', op: 'update' }]);
    expect((await outbox.listEntries())[0].status).toBe('conflict');
  });

  it('matches results by note id: every row of an id takes the last result for it', async () => {
    const { db, service, outbox } = await setup();
    outbox.setBrowserOnline(false);
    await outbox.enqueue('notes', 'a', 'update', { title: '1', client_updated_at: 1 });
    await outbox.enqueue('notes', 'b', 'update', { title: '2', client_updated_at: 1 });
    await outbox.enqueue('notes', 'a', 'update', { content: '3', client_updated_at: 1 });
    service.next.push({
      status: 200,
      body: JSON.stringify({ results: [{ id: 'b', status: 'ok' }, { id: 'a', status: 'invalid', message: 'bad' }, { id: 'a', status: 'ok' }] }),
    });
    outbox.setBrowserOnline(true);
    await outbox.drainAll();
    expect((await rows(db)).map((r) => [r.attempts, r.synced_at !== null])).toEqual([[0, true], [0, true], [0, true]]);
  });
});

describe('outbox back-off', () => {
  it('waits out the back-off, gives up after the fifth failure and starts over on retry', async () => {
    const { db, service, clock, outbox } = await setup();
    const failures: string[] = [];
    outbox.registerResolvers('notes', { ok: () => undefined, conflict: () => undefined, failed: (m) => void failures.push(m) });
    service.refuse.set('a', { status: 'invalid', message: 'nope' });
    await outbox.enqueue('notes', 'a', 'update', { title: 'T', client_updated_at: 1 });
    await outbox.drainAll();
    clock.now += 1_000;
    await outbox.drainAll();
    expect(service.pushes).toHaveLength(2);
    // Two failures: the next push waits 2,000 ms from the last attempt.
    clock.now += 1_999;
    await outbox.drainAll();
    expect(service.pushes).toHaveLength(2);
    clock.now += 1;
    await outbox.drainAll();
    expect(service.pushes).toHaveLength(3);
    clock.now += 4_000;
    await outbox.drainAll();
    clock.now += 8_000;
    await outbox.drainAll();
    expect(service.pushes).toHaveLength(5);
    const [row] = await rows(db);
    expect(row.attempts).toBe(MAX_ATTEMPTS);
    expect(row.synced_at).not.toBeNull();
    expect(failures).toEqual(['nope']);
    expect(outbox.failedCount()).toBe(1);
    clock.now += 60_000;
    await outbox.drainAll();
    expect(service.pushes).toHaveLength(5);
    expect((await outbox.listEntries())[0].status).toBe('failed');

    service.refuse.clear();
    expect(await outbox.retry(row.id)).toBe(true);
    await outbox.drainAll();
    expect(service.pushes).toHaveLength(6);
    expect((await outbox.listEntries())[0].status).toBe('synced');
    expect(outbox.failedCount()).toBe(0);
  });
});

describe('outbox triggers', () => {
  it('a refused row is pushed again by a timer at its back-off, with no other trigger', async () => {
    const { service, clock, outbox } = await setup();
    service.next.push({ status: 503, body: 'busy' });
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    try {
      await outbox.enqueue('notes', 'a', 'update', { title: 'T', client_updated_at: 1 });
      await outbox.idle();
      await vi.waitFor(() => expect(vi.getTimerCount()).toBeGreaterThanOrEqual(1));
      clock.now += 1_000;
      vi.advanceTimersByTime(1_000);
      await vi.waitFor(() => expect(service.pushes).toHaveLength(2));
      await outbox.idle();
      await vi.waitFor(() => expect(outbox.pendingCount()).toBe(0));
    } finally {
      vi.useRealTimers();
    }
  });

  it('an enqueue during a drain causes exactly one more pass', async () => {
    const { service, outbox } = await setup();
    outbox.setBrowserOnline(false);
    await outbox.enqueue('notes', 'a', 'update', { title: '1', client_updated_at: 1 });
    outbox.setBrowserOnline(true);
    const first = outbox.drainAll();
    await outbox.enqueue('notes', 'b', 'update', { title: '2', client_updated_at: 1 });
    await outbox.enqueue('notes', 'c', 'update', { title: '3', client_updated_at: 1 });
    await first;
    await outbox.drainAll();
    expect(service.pushes.flat().map((o) => o.id).sort()).toEqual(['a', 'b', 'c']);
    expect(service.pushes.length).toBeLessThanOrEqual(2);
  });

  it('records offline and pushes when the device comes back', async () => {
    const { service, outbox, events } = await setup();
    outbox.networkChanged(false);
    await outbox.enqueue('notes', 'a', 'insert', { title: '', content: '', folderId: null, isPinned: false, tags: null, client_updated_at: 5 });
    await outbox.drainAll();
    expect(service.sent).toHaveLength(0);
    outbox.networkChanged(true);
    await outbox.drainAll();
    expect(service.pushes).toHaveLength(1);
    expect(events.map((e) => e[0])).toEqual(['offline_mode_entered', 'offline_mode_exited']);
  });

  it('after a lost connection the next connectivity answer re-arms it, and the next enqueue pushes', async () => {
    const { db, service, outbox } = await setup();
    let online = true;
    outbox.recheckNetwork = async () => online;
    service.next.push('network');
    await outbox.enqueue('notes', 'a', 'update', { title: '1', client_updated_at: 1 });
    await outbox.idle();
    // Network loss counts no attempt.
    expect((await rows(db))[0].attempts).toBe(0);
    await vi.waitFor(() => expect(outbox.isOnline).toBe(true));
    await outbox.enqueue('notes', 'b', 'update', { title: '2', client_updated_at: 1 });
    await outbox.idle();
    expect(service.pushes.at(-1)!.map((o) => o.id)).toEqual(['a', 'b']);
    expect(outbox.pendingCount()).toBe(0);

    // Still offline at the loss: the 10 s tick asks again and drains once the answer is online.
    online = false;
    service.next.push('network');
    await outbox.enqueue('notes', 'c', 'update', { title: '3', client_updated_at: 1 });
    await outbox.idle();
    await Promise.resolve();
    await outbox.tick();
    expect(outbox.pendingCount()).toBe(1);
    online = true;
    await outbox.tick();
    await outbox.idle();
    expect(outbox.pendingCount()).toBe(0);
  });

  it('records nothing for a user without a company, and never pushes another account\'s rows', async () => {
    const { db, service, session, outbox } = await setup();
    session.current = { id: 'u1', companyId: '' };
    expect(await outbox.enqueue('notes', 'a', 'update', {})).toBeNull();
    session.current = { id: 'u2', companyId: 'c1' };
    outbox.setBrowserOnline(false);
    await outbox.enqueue('notes', 'b', 'update', { title: 'theirs', client_updated_at: 1 });
    session.current = { id: 'u1', companyId: 'c1' };
    outbox.setBrowserOnline(true);
    await outbox.drainAll();
    expect(service.sent).toHaveLength(0);
    expect(await rows(db)).toHaveLength(1);
  });
});
