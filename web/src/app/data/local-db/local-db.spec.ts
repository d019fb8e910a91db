import { afterEach, describe, expect, it, vi } from 'vitest';

import { DESKTOP_CONNECTION, DesktopLocalDb } from './desktop-adapter';
import schema from './schema.json';
import { LocalDb, localDbPlatform } from './local-db';
import { MIGRATIONS, runMigrations } from './migrations';
import { fakeShell, fakeWorker, memoryDb, type MemoryDb, type ShellCall } from './sqlite-test-support';
import type { LocalDbAdapter, Migration, MigrationOutcome } from './types';
import { WebLocalDb } from './web-adapter';

/** The schema after all migrations, as SQLite reports it (shared with the desktop end-to-end check). */
const SCHEMA = Object.fromEntries(Object.entries(schema).filter(([table]) => !table.startsWith('_'))) as Record<
  string,
  { columns: [string, string, number, string | null, number][]; indexes: string[] }
>;

async function expectSchema(db: MemoryDb): Promise<void> {
  const tables = db.rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
  expect(tables.map((t) => t['name'])).toEqual(Object.keys(SCHEMA).sort());
  for (const [table, { columns, indexes }] of Object.entries(SCHEMA)) {
    const info = db.rows(`PRAGMA table_info(${table})`).map((c) => [c['name'], c['type'], c['notnull'], c['dflt_value'], c['pk']]);
    expect(info, table).toEqual(columns);
    const idx = db.rows(`PRAGMA index_list(${table})`).map((i) => i['name'] as string).sort();
    expect(idx, table).toEqual(indexes);
  }
}

type Make = (db: MemoryDb, migrations?: readonly Migration[]) => LocalDbAdapter & { migration?: MigrationOutcome };
const adapters: [string, Make][] = [
  ['desktop', (db, migrations) => new DesktopLocalDb(fakeShell(db), migrations)],
  ['web', (db, migrations) => new WebLocalDb(() => fakeWorker(db), migrations)],
];

describe.each(adapters)('%s adapter', (_, make) => {
  it('migrates a fresh database to version 4 with the full schema', async () => {
    const mem = await memoryDb();
    const db = make(mem);
    expect(await db.open()).toBe(true);
    expect(db.isReady).toBe(true);
    expect(await db.getSchemaVersion()).toBe(4);
    await expectSchema(mem);
  });

  it('runs only the due migrations and migration 4 empties the outbox', async () => {
    const mem = await memoryDb();
    const first = make(mem);
    await first.open();
    // Step back to version 2: the form the database had then, with queued changes.
    mem.exec('DROP INDEX outbox_owner_pending');
    mem.exec('ALTER TABLE outbox DROP COLUMN account_id');
    mem.exec('ALTER TABLE outbox DROP COLUMN company_id');
    mem.exec("INSERT INTO outbox(table_name,row_id,op,payload,created_at) VALUES ('notes','n1','update','{}',1)");
    mem.exec('PRAGMA user_version = 2');
    const again = make(mem);
    expect(await again.open()).toBe(true);
    expect(again.migration).toEqual({ fromVersion: 2, toVersion: 4, applied: [3, 4], ok: true });
    expect(mem.rows('SELECT COUNT(*) AS n FROM outbox')[0]['n']).toBe(0);
    await expectSchema(mem);
  });

  it('leaves a database newer than this build alone', async () => {
    const mem = await memoryDb();
    mem.exec('PRAGMA user_version = 9');
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const db = make(mem);
    expect(await db.open()).toBe(true);
    expect(await db.getSchemaVersion()).toBe(9);
    expect(mem.rows("SELECT name FROM sqlite_master WHERE type = 'table'")).toEqual([]);
    expect(warn).toHaveBeenCalled();
  });

  it('a failed migration keeps the version and stops; the next start retries it', async () => {
    const mem = await memoryDb();
    const broken: Migration[] = [
      MIGRATIONS[0],
      { version: 2, name: 'broken', up: async (tx) => void (await tx.exec('ALTER TABLE nowhere ADD COLUMN x')) },
      MIGRATIONS[2],
    ];
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const first = make(mem, broken);
    expect(await first.open()).toBe(false);
    expect(first.migration).toMatchObject({ fromVersion: 0, toVersion: 1, applied: [1], ok: false });
    expect(mem.rows('PRAGMA user_version')[0]['user_version']).toBe(1);
    const next = make(mem);
    expect(await next.open()).toBe(true);
    expect(next.migration?.applied).toEqual([2, 3, 4]);
  });

  it('a failing transaction step rolls back and rejects; the next transaction still runs', async () => {
    const mem = await memoryDb();
    const db = make(mem);
    await db.open();
    const insert = "INSERT INTO auth_snapshot(key, value, updated_at) VALUES (?, ?, ?)";
    await expect(
      db.transaction(async (tx) => {
        await tx.exec(insert, ['a', '1', 1]);
        await tx.exec(insert, ['a', 'duplicate', 2]);
      }),
    ).rejects.toThrow();
    expect(mem.rows('SELECT * FROM auth_snapshot')).toEqual([]);
    await db.transaction(async (tx) => void (await tx.exec(insert, ['b', '2', 3])));
    expect(mem.rows('SELECT key FROM auth_snapshot')).toEqual([{ key: 'b' }]);
  });

  it('statements that fail resolve to the empty result', async () => {
    const mem = await memoryDb();
    const db = make(mem);
    await db.open();
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(await db.exec('INSERT INTO nowhere VALUES (1)')).toEqual({ rowsAffected: 0 });
    expect(await db.query('SELECT * FROM nowhere')).toEqual([]);
    expect(await db.query('SELECT * FROM notes')).toEqual([]);
  });
});

afterEach(() => vi.restoreAllMocks());

describe('migration runner', () => {
  it('refuses a list out of order and runs nothing', async () => {
    const db = { getSchemaVersion: vi.fn(async () => 0), transaction: vi.fn() };
    const outcome = await runMigrations(db, [MIGRATIONS[0], { ...MIGRATIONS[2] }]);
    expect(outcome).toEqual({ fromVersion: -1, toVersion: -1, applied: [], ok: false, error: 'Migration #1 has version 3, expected 2' });
    expect(db.transaction).not.toHaveBeenCalled();
  });
});

describe('desktop adapter', () => {
  it('buffers a transaction into exactly one execute_sql_transaction', async () => {
    const mem = await memoryDb();
    const calls: ShellCall[] = [];
    const db = new DesktopLocalDb(fakeShell(mem, calls));
    await db.open();
    calls.length = 0;
    await db.transaction(async (tx) => {
      await tx.exec('DELETE FROM notes');
      await tx.exec('DELETE FROM folders', [1]);
    });
    expect(calls).toEqual([
      {
        command: 'execute_sql_transaction',
        args: {
          db: DESKTOP_CONNECTION,
          statements: [
            { sql: 'DELETE FROM notes', params: [] },
            { sql: 'DELETE FROM folders', params: [1] },
          ],
        },
      },
    ]);
  });

  it('a query inside a transaction throws and nothing is sent', async () => {
    const mem = await memoryDb();
    const calls: ShellCall[] = [];
    const db = new DesktopLocalDb(fakeShell(mem, calls));
    await db.open();
    calls.length = 0;
    await expect(
      db.transaction(async (tx) => {
        await tx.exec('DELETE FROM notes');
        await tx.query('SELECT 1');
      }),
    ).rejects.toThrow('[LocalDb/desktop] queries inside buffered transactions are unsupported');
    expect(calls).toEqual([]);
  });

  it('a refused transaction rejects', async () => {
    const mem = await memoryDb();
    const db = new DesktopLocalDb(fakeShell(mem, [], (c) => (c.command === 'execute_sql_transaction' ? 'database not loaded: x' : undefined)));
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(await db.open()).toBe(false);
    await expect(db.transaction(async (tx) => void (await tx.exec('SELECT 1')))).rejects.toThrow('database not loaded: x');
  });

  it('before open a transaction throws', async () => {
    const db = new DesktopLocalDb(async () => null);
    await expect(db.transaction(async () => 1)).rejects.toThrow('[LocalDb/desktop] transaction() called before open() succeeded');
  });

  it('slow answers time out into the empty result, and a slow open is final', async () => {
    vi.useFakeTimers();
    try {
      const never = () => new Promise<unknown>(() => undefined);
      const mem = await memoryDb();
      const shell = fakeShell(mem);
      const db = new DesktopLocalDb((c, a) => (c === 'sql|execute' ? never() : shell(c, a)));
      const opening = db.open();
      await vi.runAllTimersAsync();
      expect(await opening).toBe(true);
      const slow = db.exec('DELETE FROM notes');
      await vi.advanceTimersByTimeAsync(3_500);
      expect(await slow).toEqual({ rowsAffected: 0 });

      const loads = vi.fn(never);
      const facade = new LocalDb({ __DESKTOP_INTERNALS__: {} }, () => new DesktopLocalDb(loads));
      const first = facade.getDb();
      await vi.advanceTimersByTimeAsync(6_500);
      expect(await first).toBeNull();
      expect(await facade.getDb()).toBeNull();
      expect(loads).toHaveBeenCalledTimes(1);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('platform', () => {
  it.each([
    [null, 'unsupported'],
    [{ __WEXLY_IOS__: { isNativePlatform: (): boolean => true }, __DESKTOP_INTERNALS__: {} }, 'ios'],
    [{ __DESKTOP_INTERNALS__: {} }, 'desktop'],
    [{ __DESKTOP__: {} }, 'desktop'],
    [{ __DESKTOP_METADATA__: {} }, 'desktop'],
    [{ location: { protocol: 'desktop:' } }, 'desktop'],
    [{ isDesktopShell: true, location: { protocol: 'https:' } }, 'web'],
    [{ __WEXLY_IOS__: { isNativePlatform: (): boolean => false }, location: { protocol: 'http:' } }, 'web'],
  ])('%j is %s', (win, platform) => {
    expect(localDbPlatform(win as never)).toBe(platform);
  });
});
