import { memoryTables, OfflineStoreCore } from './drafts-store';
import { FALLBACK_CAP, FALLBACK_KEY, FallbackQueueCore, LEGACY_FALLBACK_KEY, type FallbackEntry, type KeyValueStorage } from './fallback-queue';
import { API, FakeSyncService, testEnv, testSession, type Clock } from './sync-test-support';

function memoryStorage(): KeyValueStorage & { map: Map<string, string> } {
  const map = new Map<string, string>();
  return { map, getItem: (k) => map.get(k) ?? null, setItem: (k, v) => void map.set(k, v), removeItem: (k) => void map.delete(k) };
}

function setup() {
  const service = new FakeSyncService();
  const session = testSession();
  const clock: Clock = { now: 5_000 };
  const storage = memoryStorage();
  const env = testEnv(null, service.fetch, session, clock);
  const queue = new FallbackQueueCore(env, storage, () => true);
  return { service, session, clock, storage, queue, env };
}

const update = (id: string, payload: Record<string, unknown>, stamp: number) => ({
  method: 'POST',
  path: '/sync/push',
  coalesceKey: id,
  body: { ops: [{ table: 'notes', op: 'update', id, payload, client_updated_at: stamp }] },
});

const opsOf = (e: FallbackEntry) => (e.body as { ops: { op: string; payload: Record<string, unknown>; client_updated_at: number }[] }).ops;

describe('fallback queue', () => {
  it('merges successive updates of a note: no field is lost and the oldest base time is kept', () => {
    const { queue, clock } = setup();
    queue.enqueue(update('n', { title: 'T' }, 100));
    clock.now += 10;
    queue.enqueue(update('n', { content: 'C' }, 200));
    queue.enqueue(update('other', { title: 'x' }, 1));
    queue.enqueue(update('n', { title: 'T2' }, 300));
    const entries = queue.read();
    expect(entries).toHaveLength(2);
    const n = entries.find((e) => e.coalesceKey === 'n')!;
    expect(opsOf(n)[0]).toMatchObject({ op: 'update', payload: { title: 'T2', content: 'C' }, client_updated_at: 100 });
    expect(n.createdAt).toBe(5_000);
  });

  it('keeps at most 500 entries, dropping the oldest', () => {
    const { queue, session } = setup();
    session.token = null;
    for (let i = 0; i <= FALLBACK_CAP; i++) queue.enqueue({ id: `e${i}`, method: 'POST', path: '/sync/push', body: { ops: [] } });
    const ids = queue.read().map((e) => e.id);
    expect(ids).toHaveLength(FALLBACK_CAP);
    expect(ids[0]).toBe('e1');
    expect(ids.at(-1)).toBe(`e${FALLBACK_CAP}`);
  });

  it('refuses a user without a company and removes the old key on read', () => {
    const { queue, session, storage } = setup();
    storage.setItem(LEGACY_FALLBACK_KEY, '[]');
    session.current = { id: 'u1', companyId: '' };
    expect(queue.enqueue(update('n', {}, 1))).toBe(false);
    expect(queue.read()).toEqual([]);
    expect(storage.map.has(LEGACY_FALLBACK_KEY)).toBe(false);
  });

  it.each([
    ['2xx', 200, 0],
    ['a 404', 404, 1],
    ['401', 401, 1],
    ['403', 403, 1],
    ['429', 429, 1],
    ['503', 503, 1],
    ['a network error', 'network' as const, 1],
  ])('a drain answered with %s', async (_n, answer, kept) => {
    const { queue, service } = setup();
    queue.enqueue(update('a', { title: 'A' }, 1));
    queue.enqueue(update('b', { title: 'B' }, 1));
    service.next.push(answer === 'network' ? 'network' : { status: answer, body: '{"results":[]}' });
    await queue.drain();
    const left = queue.read();
    if (kept) {
      // The first failure stops the walk: b is not sent, a keeps its place with one more attempt.
      expect(service.sent).toHaveLength(1);
      expect(left.map((e) => [e.coalesceKey, e.attempts])).toEqual([['a', 1], ['b', 0]]);
    } else {
      expect(service.sent).toHaveLength(2);
      expect(left).toEqual([]);
    }
  });

  it('sends only this account\'s entries, to the push endpoint, on the cookie session with CSRF', async () => {
    const { queue, service, session, storage } = setup();
    session.current = { id: 'u2', companyId: 'c1' };
    queue.enqueue(update('theirs', { title: 'x' }, 1));
    session.current = { id: 'u1', companyId: 'c1' };
    session.token = null;
    session.cookie = true;
    session.csrfToken = () => 'csrf-1';
    queue.enqueue(update('mine', { title: 'y' }, 1));
    await queue.drain();
    expect(service.sent).toHaveLength(1);
    expect(service.sent[0].url).toBe(`${API}/sync/push`);
    expect(service.sent[0].headers['X-CSRF-Token']).toBe('csrf-1');
    expect(JSON.parse(storage.getItem(FALLBACK_KEY)!).map((e: FallbackEntry) => e.accountId)).toEqual(['u2']);
  });

  it('an enqueue sends on its own, and pendingCount follows enqueue and drain', async () => {
    const { queue, service } = setup();
    service.next.push({ status: 503, body: '' });
    expect(queue.enqueue(update('a', { title: 'A' }, 1))).toBe(true);
    expect(queue.pendingCount()).toBe(1);
    await vi.waitFor(() => expect(queue.read()[0]?.attempts).toBe(1));
    expect(service.sent).toHaveLength(1);
    expect(queue.pendingCount()).toBe(1);
    queue.enqueue(update('b', { title: 'B' }, 1));
    await vi.waitFor(() => expect(queue.pendingCount()).toBe(0));
    expect(service.pushes.map((ops) => ops[0].id)).toEqual(['a', 'a', 'b']);
  });

  it('counts the stored entries at start', () => {
    const storage = memoryStorage();
    const stored = { id: 'x', method: 'POST', path: '/sync/push', body: { ops: [] }, accountId: 'u1', companyId: 'c1', createdAt: 1, attempts: 0 };
    storage.setItem(FALLBACK_KEY, JSON.stringify([stored, stored]));
    const queue = new FallbackQueueCore(testEnv(null, new FakeSyncService().fetch), storage, () => false);
    expect(queue.pendingCount()).toBe(2);
  });

  const NOTE = '0b7c6f7e-1d2a-4a57-9b0e-6f7d6c5b4a39';
  const stored = (over: Record<string, unknown>) => ({ id: 'e1', accountId: 'u1', companyId: 'c1', createdAt: 1234, attempts: 0, ...over });
  it.each<[string, Record<string, unknown>, { method: string; path: string; body: unknown }]>([
    [
      'a POST to /notes becomes an insert with the note fields it holds',
      { id: NOTE, method: 'POST', path: '/notes', body: { title: 'T', content: 'C', extra: 1, tags: ['a'] } },
      { method: 'POST', path: '/sync/push', body: { ops: [{ table: 'notes', op: 'insert', id: NOTE, payload: { title: 'T', content: 'C', tags: ['a'] }, client_updated_at: 1234 }] } },
    ],
    [
      'a PUT to /notes/{id} becomes an update without its base time',
      { method: 'PUT', path: `/notes/${NOTE}`, body: { title: 'T', client_updated_at: 9 } },
      { method: 'POST', path: '/sync/push', body: { ops: [{ table: 'notes', op: 'update', id: NOTE, payload: { title: 'T' }, client_updated_at: 1234 }] } },
    ],
    [
      'a DELETE to /notes/{id} becomes a delete',
      { method: 'DELETE', path: `/notes/${NOTE}` },
      { method: 'POST', path: '/sync/push', body: { ops: [{ table: 'notes', op: 'delete', id: NOTE, payload: {}, client_updated_at: 1234 }] } },
    ],
    [
      'another entry is sent as it is',
      { method: 'PUT', path: '/notes/short-id', body: { title: 'x' } },
      { method: 'PUT', path: '/notes/short-id', body: { title: 'x' } },
    ],
  ])('%s', async (_n, entry, sent) => {
    const { queue, service, storage } = setup();
    storage.setItem(FALLBACK_KEY, JSON.stringify([stored(entry)]));
    service.next.push({ status: 200, body: '{"results":[]}' });
    await queue.drain();
    expect(service.sent).toHaveLength(1);
    expect({ method: service.sent[0].method, path: service.sent[0].url.slice(API.length), body: service.sent[0].body }).toEqual(sent);
    expect(queue.read()).toEqual([]);
  });

  it('drops stored entries that are not whole on read', () => {
    const { queue, storage } = setup();
    const good = stored({ method: 'POST', path: '/sync/push', body: { ops: [] } });
    storage.setItem(
      FALLBACK_KEY,
      JSON.stringify([good, null, 'x', { ...good, method: 'PATCH' }, { ...good, accountId: 7 }, { ...good, createdAt: '1' }, { ...good, attempts: null }]),
    );
    expect(queue.read()).toEqual([good]);
    storage.setItem(FALLBACK_KEY, '{not json');
    expect(queue.read()).toEqual([]);
  });
});

describe('drafts store', () => {
  it('saves, marks synced, deletes, and hides other accounts\' drafts', async () => {
    const { env, session, clock } = setup();
    const drafts = new OfflineStoreCore(env, memoryTables());
    await drafts.saveDraft('n', 'T', 'C');
    expect(await drafts.getDraft('n')).toMatchObject({ title: 'T', content: 'C', synced: false, updatedAt: clock.now });
    await drafts.markSynced('n');
    expect((await drafts.getDraft('n'))!.synced).toBe(true);
    session.current = { id: 'u2', companyId: 'c1' };
    expect(await drafts.getDraft('n')).toBeNull();
    session.current = { id: 'u1', companyId: 'c1' };
    await drafts.deleteDraft('n');
    expect(await drafts.getDraft('n')).toBeNull();
    await drafts.saveDraft('m', 'T', 'C');
    await drafts.clearAll();
    expect(await drafts.getDraft('m')).toBeNull();
  });

  it.each([
    [200, false],
    [401, true],
    [503, true],
    [0, true],
  ])('a stored write answered %s is kept: %s', async (status, kept) => {
    const { env, service } = setup();
    const tables = memoryTables();
    const drafts = new OfflineStoreCore(env, tables);
    await drafts.queueMutation({ type: 'update', endpoint: `${API}/notes/n`, method: 'PUT', body: { title: 'T' } });
    await drafts.queueMutation({ type: 'update', endpoint: 'https://elsewhere.test/api/notes/n', method: 'PUT', body: {} });
    service.next.push(status === 0 ? 'network' : { status, body: '' });
    await drafts.replayMutations();
    expect(service.sent.map((s) => s.url)).toEqual([`${API}/notes/n`]);
    expect((await tables.all('mutations')).length).toBe(kept ? 1 : 0);
  });
});
