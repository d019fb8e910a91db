import { describe, expect, it, vi } from 'vitest';

import { fakeWorker, memoryDb, sqlite } from './sqlite-test-support';
import { WebLocalDb } from './web-adapter';
import { workerDatabase, type OoDb } from './worker-database';

/** A web adapter over a memory database whose worker messages are recorded by type. */
async function recorded() {
  const mem = await memoryDb();
  const worker = fakeWorker(mem, true);
  const sent: string[] = [];
  const post = worker.postMessage.bind(worker);
  worker.postMessage = (message) => {
    sent.push(String((message as { type: string }).type));
    post(message);
  };
  const db = new WebLocalDb(() => worker, []);
  expect(await db.open()).toBe(true);
  await db.exec('CREATE TABLE t (id TEXT PRIMARY KEY, n INTEGER)');
  sent.length = 0;
  return { mem, db, sent };
}

describe('web adapter transactions', () => {
  it('a transaction of writes is one worker message; a read goes with the writes before it and sees them', async () => {
    const { mem, db, sent } = await recorded();
    await db.transaction(async (tx) => {
      for (let i = 0; i < 50; i++) await tx.exec('INSERT INTO t VALUES (?, ?)', [`r${i}`, i]);
    });
    expect(sent).toEqual(['batch']);
    expect(mem.rows('SELECT count(*) AS c FROM t')).toEqual([{ c: 50 }]);

    sent.length = 0;
    const seen = await db.transaction(async (tx) => {
      await tx.exec('DELETE FROM t WHERE n < ?', [40]);
      const left = await tx.query<{ c: number }>('SELECT count(*) AS c FROM t');
      await tx.exec('INSERT INTO t VALUES (?, ?)', ['late', left[0].c]);
      return left[0].c;
    });
    expect(seen).toBe(10);
    expect(sent).toEqual(['batch', 'batch']);
    expect(mem.rows("SELECT n FROM t WHERE id = 'late'")).toEqual([{ n: 10 }]);
  });

  it('a failing write rolls the whole transaction back and rejects with its error', async () => {
    const { mem, db, sent } = await recorded();
    await expect(
      db.transaction(async (tx) => {
        await tx.exec('INSERT INTO t VALUES (?, ?)', ['a', 1]);
        await tx.exec('INSERT INTO t VALUES (?, ?)', ['a', 2]);
        await tx.exec('INSERT INTO t VALUES (?, ?)', ['b', 3]);
      }),
    ).rejects.toThrow('UNIQUE constraint failed: t.id');
    expect(sent).toEqual(['batch', 'exec']);
    expect(mem.rows('SELECT * FROM t')).toEqual([]);

    // A step that fails before anything reached the worker sends nothing at all.
    sent.length = 0;
    await expect(db.transaction(async () => Promise.reject(new Error('no')))).rejects.toThrow('no');
    expect(sent).toEqual([]);
    await db.transaction(async (tx) => void (await tx.exec('INSERT INTO t VALUES (?, ?)', ['c', 4])));
    expect(mem.rows('SELECT id FROM t')).toEqual([{ id: 'c' }]);
  });
});

describe('worker statement cache', () => {
  it('prepares a repeated text once, runs texts of several statements whole, and drops a statement that failed', async () => {
    const s = await sqlite();
    const raw = new s.oo1.DB(':memory:', 'c') as unknown as OoDb;
    const prepare = vi.spyOn(raw, 'prepare');
    const db = workerDatabase(raw, 2);
    db.exec('CREATE TABLE t (id INTEGER PRIMARY KEY, v)', []);
    for (let i = 0; i < 5; i++) db.exec('INSERT INTO t VALUES (?, ?);', [i, `v${i}`]);
    expect(prepare.mock.calls.filter(([sql]) => sql.startsWith('INSERT'))).toHaveLength(1);
    expect(db.changes()).toBe(1);

    db.exec("INSERT INTO t VALUES (10, 'a'); INSERT INTO t VALUES (11, 'b')", []);
    expect(db.query('SELECT count(*) AS c FROM t', []).rows).toEqual([[7]]);

    expect(() => db.exec('INSERT INTO t VALUES (?, ?);', [1, 'again'])).toThrow('UNIQUE constraint failed');
    db.exec('INSERT INTO t VALUES (?, ?);', [20, 'after']);
    expect(prepare.mock.calls.filter(([sql]) => sql.startsWith('INSERT INTO t VALUES (?'))).toHaveLength(2);

    // Beyond its size the least recently used text is let go, and prepared again when it returns.
    db.exec('UPDATE t SET v = ? WHERE id = ?', ['x', 1]);
    db.exec('DELETE FROM t WHERE id = ?', [2]);
    db.exec('INSERT INTO t VALUES (?, ?);', [21, 'back']);
    expect(prepare.mock.calls.filter(([sql]) => sql.startsWith('INSERT INTO t VALUES (?'))).toHaveLength(3);
    expect(db.query('SELECT id, v FROM t WHERE id IN (1, 2, 20, 21) ORDER BY id', []).rows).toEqual([
      [1, 'x'],
      [20, 'after'],
      [21, 'back'],
    ]);
    db.close();
  });
});
