import { describe, expect, it, vi } from 'vitest';

import { MobileLocalDb, type MobileSqliteConnection, type MobileSqlitePlugin } from './mobile-adapter';
import { memoryDb, type MemoryDb } from './sqlite-test-support';
import { createWorkerHandler } from './worker-protocol';

describe('database worker protocol', () => {
  it('answers each request by id and refuses what it cannot do', async () => {
    const mem = await memoryDb();
    const handle = createWorkerHandler(async () => ({ db: mem.raw, persistent: true }));
    expect(await handle({ type: 'open' })).toBeUndefined();
    expect(await handle({ id: 'x', type: 'open' })).toBeUndefined();
    expect(await handle({ id: 1, type: 'exec', sql: 'SELECT 1' })).toEqual({ id: 1, ok: false, error: 'db not open' });
    expect(await handle({ id: 2, type: 'query', sql: 'SELECT 1' })).toEqual({ id: 2, ok: false, error: 'db not open' });
    expect(await handle({ id: 3, type: 'frob' })).toEqual({ id: 3, ok: false, error: 'unknown message type: frob' });
    expect(await handle({ id: 4, type: 'open' })).toEqual({ id: 4, ok: true, persistent: true });
    expect(await handle({ id: 5, type: 'exec', sql: 'CREATE TABLE t(a, b)' })).toMatchObject({ id: 5, ok: true });
    expect(await handle({ id: 6, type: 'exec', sql: 'INSERT INTO t VALUES (?, ?), (?, ?)', bind: [1, 'x', 2, null] })).toEqual({
      id: 6,
      ok: true,
      rowsAffected: 2,
    });
    expect(await handle({ id: 7, type: 'query', sql: 'SELECT a, b FROM t ORDER BY a' })).toEqual({
      id: 7,
      ok: true,
      columns: ['a', 'b'],
      rows: [
        [1, 'x'],
        [2, null],
      ],
    });
    expect(await handle({ id: 8, type: 'query', sql: 'SELECT a FROM t WHERE a > 5' })).toEqual({ id: 8, ok: true, columns: ['a'], rows: [] });
    const bad = await handle({ id: 9, type: 'exec', sql: 'INSERT INTO nowhere VALUES (1)' });
    expect(bad).toMatchObject({ id: 9, ok: false });
    expect(await handle({ id: 10, type: 'close' })).toEqual({ id: 10, ok: true });
  });

  it('a failure to start SQLite is answered, not thrown', async () => {
    const handle = createWorkerHandler(async () => {
      throw new Error('wasm unavailable');
    });
    expect(await handle({ id: 1, type: 'open' })).toEqual({ id: 1, ok: false, error: 'wasm unavailable' });
  });
});

/** The iOS SQLite plugin, over a memory database; records the control statements. */
function fakePlugin(mem: MemoryDb, options: { consistent?: boolean; createFails?: boolean } = {}) {
  const log: string[] = [];
  const conn: MobileSqliteConnection = {
    open: async () => void log.push('open'),
    close: async () => void log.push('close'),
    run: async (sql, values) => ({ changes: { changes: mem.exec(sql, values), lastId: 0 } }),
    execute: async (sql) => {
      if (/^(BEGIN|COMMIT|ROLLBACK)/.test(sql)) log.push(sql);
      return { changes: { changes: mem.exec(sql) } };
    },
    query: async (sql, values) => ({ values: mem.rows(sql, values) }),
  };
  const plugin: MobileSqlitePlugin = {
    isNativePlatform: () => true,
    checkConnectionsConsistency: async () => ({ result: options.consistent ?? false }),
    isConnection: async () => ({ result: false }),
    retrieveConnection: async () => {
      log.push('retrieve');
      return conn;
    },
    createConnection: async () => {
      log.push('create');
      if (options.createFails) throw new Error('exists');
      return conn;
    },
  };
  return { plugin, log };
}

describe('iOS adapter', () => {
  it('creates the connection, migrates in transactions and reaches version 4', async () => {
    const mem = await memoryDb();
    const { plugin, log } = fakePlugin(mem);
    const db = new MobileLocalDb(plugin);
    expect(await db.open()).toBe(true);
    expect(await db.getSchemaVersion()).toBe(4);
    expect(log.slice(0, 2)).toEqual(['create', 'open']);
    expect(log.filter((l) => l === 'BEGIN IMMEDIATE')).toHaveLength(4);
    expect(log.filter((l) => l === 'COMMIT')).toHaveLength(4);
  });

  it('retrieves the connection when creating it fails', async () => {
    const mem = await memoryDb();
    const { plugin, log } = fakePlugin(mem, { createFails: true });
    expect(await new MobileLocalDb(plugin).open()).toBe(true);
    expect(log.slice(0, 3)).toEqual(['create', 'retrieve', 'open']);
  });

  it('rolls back a failing step and rethrows', async () => {
    const mem = await memoryDb();
    const { plugin, log } = fakePlugin(mem);
    const db = new MobileLocalDb(plugin);
    await db.open();
    await expect(
      db.transaction(async (tx) => {
        await tx.exec("INSERT INTO auth_snapshot(key, value, updated_at) VALUES ('k', 'v', 1)");
        await tx.exec('INSERT INTO nowhere VALUES (1)');
      }),
    ).rejects.toThrow();
    expect(log.at(-1)).toBe('ROLLBACK');
    expect(mem.rows('SELECT * FROM auth_snapshot')).toEqual([]);
  });

  it('outside the native runtime it does not open', async () => {
    const mem = await memoryDb();
    const { plugin } = fakePlugin(mem);
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(await new MobileLocalDb({ ...plugin, isNativePlatform: () => false }).open()).toBe(false);
  });
});
