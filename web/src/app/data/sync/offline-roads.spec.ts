// Whole roads through the caches and the outbox, with restarts over the same local database.
import { WebLocalDb } from '../local-db/web-adapter';
import { fakeWorker, type MemoryDb } from '../local-db/sqlite-test-support';
import { FallbackQueueCore } from './fallback-queue';
import { CachedNotesCore } from './notes-cache';
import { OutboxCore } from './outbox';
import { FakeSyncService, openLocalDb, testEnv, testSession, type Clock } from './sync-test-support';

/** One page life of the app over an existing database: a fresh adapter, outbox and cache. */
async function pageLife(mem: MemoryDb, service: FakeSyncService, clock: Clock, online: boolean, session = testSession()) {
  const db = new WebLocalDb(() => fakeWorker(mem));
  await db.open();
  const env = testEnv(db, service.fetch, session, clock);
  const outbox = new OutboxCore(env, () => undefined);
  outbox.networkChanged(online);
  const notes = new CachedNotesCore(env, outbox, new FallbackQueueCore(env, null, () => online));
  return { db, outbox, notes };
}

describe('offline roads', () => {
  it('an offline edit survives a restart and is pushed when the device is back, with nothing left pending', async () => {
    const { mem } = await openLocalDb();
    const service = new FakeSyncService();
    const clock: Clock = { now: 1_000 };
    const first = await pageLife(mem, service, clock, false);
    const note = await first.notes.create({ title: '', content: '' });
    clock.now += 10;
    await first.notes.update(note.id, { title: 'Offline title' });
    clock.now += 10;
    await first.notes.update(note.id, { content: 'Offline body' });
    expect(service.pushes).toHaveLength(0);

    const second = await pageLife(mem, service, clock, false);
    expect(await second.notes.getById(note.id)).toMatchObject({ title: 'Offline title', content: 'Offline body' });
    await second.outbox.refreshCounts();
    expect(second.outbox.pendingCount()).toBe(3);

    second.outbox.networkChanged(true);
    await vi.waitFor(() => expect(second.outbox.pendingCount()).toBe(0));
    expect(service.notes.get(note.id)).toMatchObject({ title: 'Offline title', content: 'Offline body' });
  });

  it('a restart online pulls the older service copy without overwriting the unsent edit', async () => {
    const { mem } = await openLocalDb();
    const service = new FakeSyncService();
    const clock: Clock = { now: 1_000 };
    service.put('notes', { id: 'n', userId: 'u1', title: 'T', content: 'service text', createdAt: 1, updatedAt: 500 });
    const first = await pageLife(mem, service, clock, true);
    await first.notes.refresh();
    first.outbox.networkChanged(false);
    await first.notes.update('n', { content: 'offline edit' });

    const second = await pageLife(mem, service, clock, false);
    await second.notes.refresh();
    expect((await second.notes.getById('n'))!.content).toBe('offline edit');
    second.outbox.networkChanged(true);
    await vi.waitFor(() => expect(service.notes.get('n')!['content']).toBe('offline edit'));
  });

  it('a different user sees none of the previous user\'s notes', async () => {
    const { mem, db } = await openLocalDb('u1');
    const service = new FakeSyncService();
    const clock: Clock = { now: 1_000 };
    const first = await pageLife(mem, service, clock, false);
    await first.notes.create({ title: 'u1 secret', content: '' });
    await db.exec('UPDATE auth_snapshot SET value = ? WHERE key = ?', [JSON.stringify({ id: 'u2', email: 'b@x.test', companyId: 'c1', roles: [] }), 'user']);
    const second = await pageLife(mem, service, clock, false, testSession({ id: 'u2', companyId: 'c1' }));
    await second.notes.reload();
    expect(second.notes.notesSignal()).toEqual([]);
  });
});
