import { FallbackQueueCore, FALLBACK_KEY, type KeyValueStorage } from './fallback-queue';
import { CachedFoldersCore, CachedNotesCore } from './notes-cache';
import { OutboxCore } from './outbox';
import { FakeSyncService, openLocalDb, testEnv, testSession, type Clock } from './sync-test-support';
import type { LocalDbAdapter } from '../local-db/types';

function memoryStorage(): KeyValueStorage & { map: Map<string, string> } {
  const map = new Map<string, string>();
  return { map, getItem: (k) => map.get(k) ?? null, setItem: (k, v) => void map.set(k, v), removeItem: (k) => void map.delete(k) };
}

async function setup(opts: { db?: boolean; snapshot?: boolean; session?: ReturnType<typeof testSession> } = {}) {
  const local = opts.db === false ? null : await openLocalDb(opts.snapshot === false ? null : 'u1');
  const db = local?.db ?? null;
  const service = new FakeSyncService();
  const clock: Clock = { now: 1_000_000 };
  const env = testEnv(db, service.fetch, opts.session ?? testSession(), clock);
  const outbox = new OutboxCore(env, () => undefined);
  outbox.setBrowserOnline(false);
  const storage = memoryStorage();
  const fallback = new FallbackQueueCore(env, storage, () => false);
  const notes = new CachedNotesCore(env, outbox, fallback);
  const folders = new CachedFoldersCore(env, outbox);
  return { db, service, clock, env, outbox, storage, fallback, notes, folders };
}

const remote = (id: string, over: Record<string, unknown> = {}) => ({
  id, userId: 'u1', folderId: null, title: `title ${id}`, content: `body ${id}`, isPinned: false, isTrashed: false,
  tags: ['a'], versionHash: 'v1', createdAt: '2026-01-01T00:00:00.000Z', updatedAt: 1_700_000_000_000, deletedAt: null, ...over,
});

async function watermark(db: LocalDbAdapter, table = 'notes') {
  const rows = await db.query<{ last_synced_at: number }>('SELECT last_synced_at FROM sync_state WHERE table_name = ? AND user_id = ?', [table, 'u1']);
  return rows[0]?.last_synced_at ?? null;
}

describe('notes cache pull', () => {
  it('pulls page by page from 0, saves each cursor, and the next page life resumes from it', async () => {
    const { db, service, notes, env, outbox } = await setup();
    service.pageSize = 2;
    for (const id of ['a', 'b', 'c']) service.put('notes', remote(id));
    await notes.ensureSynced();
    await notes.ensureSynced();
    const pulls = service.sent.map((s) => new URL(s.url).searchParams.get('since'));
    expect(pulls).toEqual(['0', '2']);
    expect(new URL(service.sent[0].url).searchParams.get('limit')).toBe('500');
    expect(await watermark(db!)).toBe(3);
    expect(notes.notesSignal().map((n) => n.id).sort()).toEqual(['a', 'b', 'c']);
    expect(notes.notesSignal()[0]).toMatchObject({ createdAt: Date.parse('2026-01-01T00:00:00.000Z'), tags: ['a'], isPinned: false });
    expect(notes.lastRefreshAt()).not.toBeNull();

    service.put('notes', remote('d'));
    const later = new CachedNotesCore(env, outbox, new FallbackQueueCore(env, null));
    await later.ensureSynced();
    expect(new URL(service.sent.at(-1)!.url).searchParams.get('since')).toBe('3');
    expect(later.notesSignal()).toHaveLength(4);
  });

  it.each([
    ['a 401', 401],
    ['a failed page', 500],
  ])('%s on page 2 keeps page 1 and its watermark and goes no further', async (_n, status) => {
    const { db, service, notes } = await setup();
    service.pageSize = 1;
    for (const id of ['a', 'b', 'c']) service.put('notes', remote(id));
    service.failPullAt = { call: 2, status };
    await notes.refresh();
    expect(service.sent).toHaveLength(2);
    expect(await watermark(db!)).toBe(1);
    expect(notes.lastRefreshAt()).toBeNull();
    expect((await db!.query('SELECT id FROM notes')).map((r) => r['id'])).toEqual(['a']);
  });

  it('stops at a page whose transaction fails, without moving the watermark', async () => {
    const { db, service, notes } = await setup();
    service.pageSize = 1;
    service.put('notes', remote('a'));
    service.put('notes', remote('b', { title: null as unknown as string }));
    service.put('notes', remote('c'));
    // The second page breaks the NOT NULL rule of the local table.
    await db!.exec("CREATE TRIGGER refuse BEFORE INSERT ON notes WHEN NEW.id = 'b' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    await notes.refresh();
    expect(await watermark(db!)).toBe(1);
    expect(service.sent).toHaveLength(2);
  });

  it('keeps only the signed-in user\'s rows in its lists', async () => {
    const { service, notes } = await setup();
    service.put('notes', remote('mine'));
    service.put('notes', remote('theirs', { userId: 'u2' }));
    service.put('notes', remote('gone', { deletedAt: 5 }));
    await notes.refresh();
    expect(notes.notesSignal().map((n) => n.id)).toEqual(['mine']);
    expect(await notes.getById('theirs')).toBeNull();
  });

  it('knows the signed-in user without a stored snapshot (the browser edition): pulled notes show, edit through the outbox and keep their watermark', async () => {
    const { db, service, notes, storage } = await setup({ snapshot: false });
    service.put('notes', remote('a'));
    await notes.ensureSynced();
    expect(notes.notesSignal().map((n) => n.id)).toEqual(['a']);
    expect(await watermark(db!)).toBe(1);
    expect((await notes.getById('a'))?.title).toBe('title a');
    await notes.update('a', { content: 'edited' });
    const rows = await db!.query<{ op: string; payload: string }>("SELECT op, payload FROM outbox WHERE row_id = 'a'");
    expect(rows.map((r) => [r.op, JSON.parse(r.payload).content])).toEqual([['update', 'edited']]);
    expect(storage.map.has(FALLBACK_KEY)).toBe(false);
    expect((await notes.getById('a'))?.content).toBe('edited');
  });

  it('a change that failed for good keeps its note from the pulls until retried, and the retry sends it as made now', async () => {
    const { db, service, notes, outbox, clock } = await setup();
    service.put('notes', remote('a'));
    await notes.refresh();
    await notes.update('a', { content: 'mine' });
    // Five refused pushes leave the row failed (the back-off itself is the outbox's own test).
    await db!.exec("UPDATE outbox SET attempts = 5, last_error = 'HTTP 500', synced_at = 1");
    expect((await outbox.listEntries())[0].status).toBe('failed');
    service.put('notes', remote('a', { content: 'theirs', updatedAt: 1_800_000_000_000 }));
    await notes.refresh();
    expect((await notes.getById('a'))?.content).toBe('mine');
    expect(await notes.hasUnsettled('a')).toBe(true);

    clock.now = 2_000_000;
    outbox.setBrowserOnline(true);
    expect(await outbox.retry((await outbox.listEntries())[0].id)).toBe(true);
    await outbox.idle();
    expect(service.pushes.at(-1)).toEqual([{ table: 'notes', op: 'update', id: 'a', payload: { content: 'mine' }, client_updated_at: 2_000_000 }]);
    expect(service.notes.get('a')?.['content']).toBe('mine');
    expect(await notes.hasUnsettled('a')).toBe(false);
  });

  it('reads back every field as stored, newest change first, with or without the database\'s JSON functions', async () => {
    const { db, service, notes, env, outbox } = await setup();
    const odd = 'quote " back\\slash\nnew line\ttab é 日本 🙂 \u2028 <b>&amp;</b>';
    service.put('notes', remote('a', { updatedAt: 3, title: odd, content: odd, tags: ['x', 'y "z"'], isPinned: true }));
    service.put('notes', remote('b', { updatedAt: 9, folderId: 'f1', tags: null, versionHash: null }));
    service.put('notes', remote('c', { updatedAt: 5, isTrashed: true, title: '' }));
    await notes.refresh();
    const expected = [
      { id: 'b', folderId: 'f1', tags: null, versionHash: null, updatedAt: 9 },
      { id: 'c', isTrashed: true, title: '', updatedAt: 5 },
      { id: 'a', title: odd, content: odd, tags: ['x', 'y "z"'], isPinned: true, isTrashed: false, updatedAt: 3, createdAt: Date.parse('2026-01-01T00:00:00.000Z'), deletedAt: null },
    ];
    expect(notes.notesSignal()).toMatchObject(expected);
    // The test database has the JSON functions, so the read above was the packed one.
    expect(await db!.query('SELECT json_group_array(1) AS rows')).toEqual([{ rows: '[1]' }]);

    // A database that cannot answer the packed read (its query fails, which the adapters answer with no rows).
    const plain: LocalDbAdapter = Object.create(db!);
    plain.query = (sql, params) => (sql.includes('json_group_array') ? Promise.resolve([]) : db!.query(sql, params));
    const other = new CachedNotesCore({ ...env, db: async () => plain }, outbox, new FallbackQueueCore(env, null));
    await other.reload();
    expect(other.notesSignal()).toEqual(notes.notesSignal());
  });

  it('a pull that writes nothing keeps the list it read; one that writes shows the new rows', async () => {
    const { db, service, notes } = await setup();
    service.put('notes', remote('a'));
    await notes.refresh();
    const reads = vi.spyOn(db!, 'query');
    await notes.refresh();
    expect(reads.mock.calls.filter(([sql]) => sql.includes('FROM notes'))).toEqual([]);
    expect(notes.notesSignal().map((n) => n.id)).toEqual(['a']);
    service.put('notes', remote('b', { updatedAt: 1_800_000_000_000 }));
    await notes.refresh();
    expect(notes.notesSignal().map((n) => n.id)).toEqual(['b', 'a']);
  });

  it('does not overwrite a row whose changes still wait in the outbox', async () => {
    const { service, notes } = await setup();
    service.put('notes', remote('a'));
    await notes.refresh();
    await notes.update('a', { content: 'offline edit' });
    service.put('notes', remote('a', { content: 'older service copy' }));
    await notes.refresh();
    expect((await notes.getById('a'))!.content).toBe('offline edit');
  });
});

describe('notes cache writes', () => {
  it('writes locally first and records the exact insert and update', async () => {
    const { db, notes, clock } = await setup();
    const n = await notes.create({ title: 'T', content: 'C', folderId: 'f1' });
    expect(notes.notesSignal()[0].id).toBe(n.id);
    clock.now += 500;
    await notes.update(n.id, { title: 'T2' });
    const rows = await db!.query<{ op: string; payload: string; account_id: string; company_id: string }>(
      'SELECT op, payload, account_id, company_id FROM outbox ORDER BY id',
    );
    expect(rows.map((r) => [r.op, JSON.parse(r.payload), r.account_id, r.company_id])).toEqual([
      ['insert', { title: 'T', content: 'C', folderId: 'f1', isPinned: false, tags: null, client_updated_at: 1_000_000 }, 'u1', 'c1'],
      ['update', { title: 'T2', client_updated_at: 1_000_000 }, 'u1', 'c1'],
    ]);
    expect(await notes.getById(n.id)).toMatchObject({ title: 'T2', content: 'C', updatedAt: 1_000_500, userId: 'u1' });
  });

  it('without a database the user is "" and the writes go to the fallback queue, merged per note', async () => {
    const { notes, fallback } = await setup({ db: false });
    const n = await notes.create({ title: 'T', content: '' });
    expect(n.userId).toBe('');
    await notes.update('x', { title: 'new title' });
    await notes.update('x', { content: 'new body' });
    const entries = fallback.read();
    expect(entries).toHaveLength(2);
    expect(entries[0]).toMatchObject({ id: n.id, method: 'POST', path: '/sync/push' });
    expect((entries[1].body as { ops: { payload: unknown }[] }).ops[0].payload).toEqual({ title: 'new title', content: 'new body' });
  });

  it('for a user without a company the note stays on this device only', async () => {
    const session = testSession({ id: 'u1', companyId: '' });
    const { db, notes, storage } = await setup({ session });
    const n = await notes.create({ title: 'T', content: '' });
    expect(await notes.getById(n.id)).not.toBeNull();
    expect(await db!.query('SELECT * FROM outbox')).toEqual([]);
    expect(storage.map.has(FALLBACK_KEY)).toBe(false);
  });

  it('settles pushes: ok and conflict write the service row, a conflict without one deletes the row', async () => {
    const { service, notes, outbox } = await setup();
    const a = await notes.create({ title: 'A', content: 'a' });
    const b = await notes.create({ title: 'B', content: 'b' });
    service.refuse.set(a.id, { status: 'conflict', serverRow: remote(a.id, { title: 'theirs', content: 'their text' }) });
    service.refuse.set(b.id, { status: 'conflict' });
    outbox.setBrowserOnline(true);
    await outbox.idle();
    await outbox.drainAll();
    expect(await notes.getById(a.id)).toMatchObject({ title: 'theirs', content: 'their text' });
    expect(await notes.getById(b.id)).toBeNull();
  });

  it('an ok answer does not undo a newer edit still in the outbox', async () => {
    const { service, notes, outbox } = await setup();
    const a = await notes.create({ title: 'A', content: 'first' });
    outbox.setBrowserOnline(true);
    // Hold the answer to the insert until the user typed again.
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    const inner = service.fetch;
    (outbox as unknown as { env: { fetch: typeof fetch } }).env.fetch = async (i, init) => {
      await gate;
      return inner(i, init);
    };
    const drain = outbox.drainAll();
    await notes.update(a.id, { content: 'second' });
    release();
    await drain;
    expect((await notes.getById(a.id))!.content).toBe('second');
  });
});

describe('folders cache', () => {
  it('stores folders without parent or colour', async () => {
    const { db, service, folders } = await setup();
    service.put('folders', { id: 'f', userId: 'u1', name: 'Work', parentId: 'p', color: '#fff', createdAt: 1, updatedAt: 2, deletedAt: null });
    await folders.refresh();
    expect(await db!.query('SELECT parent_id, color, name FROM folders')).toEqual([{ parent_id: null, color: null, name: 'Work' }]);
    expect(folders.foldersSignal().map((f) => f.name)).toEqual(['Work']);
    expect(await watermark(db!, 'folders')).toBe(1);
  });
});

describe('page wiring', () => {
  it('the injectable cache, outbox and queue build from the session service and follow offline mode', async () => {
    const { TestBed } = await import('@angular/core/testing');
    const { signal } = await import('@angular/core');
    const { AuthService } = await import('../../auth/auth.service');
    const { NetworkService } = await import('../../native/network.service');
    const { CachedNotesService } = await import('./notes-cache');
    const { Outbox } = await import('./outbox');
    const { SYNC_ENV } = await import('./sync-session');
    const offlineMode = signal(true);
    TestBed.configureTestingModule({
      providers: [
        { provide: AuthService, useValue: { user: signal({ id: 'u1', companyId: 'c1' }), offlineMode, isNative: false, getAccessToken: () => null } },
        { provide: NetworkService, useValue: { isOnline: signal(true), recheck: async () => true } },
      ],
    });
    const env = TestBed.inject(SYNC_ENV);
    expect(env.session.user()).toEqual({ id: 'u1', companyId: 'c1' });
    expect(env.session.cookieSession()).toBe(true);
    const outbox = TestBed.inject(Outbox);
    const drain = vi.spyOn(outbox, 'drainAll').mockResolvedValue();
    expect(TestBed.inject(CachedNotesService)).toBeTruthy();
    TestBed.tick();
    expect(drain).not.toHaveBeenCalled();
    offlineMode.set(false);
    TestBed.tick();
    expect(drain).toHaveBeenCalled();
    TestBed.resetTestingModule();
  });

  it('tells the user once that offline copies are off when the local database did not open', async () => {
    const { TestBed } = await import('@angular/core/testing');
    const { signal } = await import('@angular/core');
    const { AuthService } = await import('../../auth/auth.service');
    const { NetworkService } = await import('../../native/network.service');
    const { ToastService } = await import('../../shell/toast.service');
    const { I18n } = await import('../../i18n/i18n');
    const { CachedNotesService } = await import('./notes-cache');
    const { SYNC_ENV } = await import('./sync-session');
    for (const db of [null, (await openLocalDb()).db]) {
      TestBed.configureTestingModule({
        providers: [
          { provide: AuthService, useValue: { user: signal({ id: 'u1', companyId: 'c1' }), offlineMode: signal(false), isNative: false, getAccessToken: () => null } },
          { provide: NetworkService, useValue: { isOnline: signal(true), recheck: async () => true } },
          { provide: SYNC_ENV, useValue: testEnv(db, new FakeSyncService().fetch) },
        ],
      });
      TestBed.inject(I18n).setLocale('en');
      const notes = TestBed.inject(CachedNotesService);
      await notes.getById('x');
      await notes.update('x', { title: 'y' });
      const toasts = TestBed.inject(ToastService).toasts();
      expect(toasts.map((t) => [t.severity, t.title])).toEqual(db ? [] : [['warning', 'Offline copies are off']]);
      TestBed.resetTestingModule();
    }
  });
});
