// Runs in a worker of its own in Chromium: the web road's workload on the same SQLite build over the same OPFS
// pool kind, with no page, no messages and no adapter — what the web road is measured against. Bundled by run.mjs.
/// <reference lib="webworker" />
import sqlite3InitModule from '@sqlite.org/sqlite-wasm';

type Sql = { sql: string; params: unknown[] };
interface Stmt {
  bind(values: unknown[]): unknown;
  step(): boolean;
  reset(clear?: boolean): unknown;
  finalize(): unknown;
  readonly parameterCount: number;
}
interface Db {
  exec(options: string | { sql: string; bind?: unknown[]; rowMode?: string; resultRows?: unknown[][] }): unknown;
  prepare(sql: string): Stmt;
  close(): void;
}

addEventListener('message', async (event: MessageEvent) => {
  const { schema, rounds, select, selectRuns } = event.data as { schema: string[]; rounds: Sql[][]; select: Sql; selectRuns: number };
  try {
    const sqlite3 = await sqlite3InitModule({ locateFile: (file: string) => `/assets/${file}` } as never);
    const pool = await sqlite3.installOpfsSAHPoolVfs({ directory: '.wexly-bench-baseline', initialCapacity: 4 });
    await pool.wipeFiles();
    const db = new pool.OpfsSAHPoolDb('/baseline.db') as unknown as Db;
    db.exec('PRAGMA foreign_keys = ON');
    for (const sql of schema) db.exec(sql);
    const transaction: number[] = [];
    for (const round of rounds) {
      const start = performance.now();
      const prepared = new Map<string, Stmt>();
      db.exec('BEGIN IMMEDIATE');
      for (const s of round) {
        let stmt = prepared.get(s.sql);
        if (!stmt) prepared.set(s.sql, (stmt = db.prepare(s.sql)));
        if (s.params.length && stmt.parameterCount) stmt.bind(s.params);
        while (stmt.step()) {
          // no rows wanted
        }
        stmt.reset(true);
      }
      db.exec('COMMIT');
      for (const stmt of prepared.values()) stmt.finalize();
      transaction.push(performance.now() - start);
    }
    const times: number[] = [];
    let rows = 0;
    for (let i = 0; i < selectRuns; i++) {
      const start = performance.now();
      const out: unknown[][] = [];
      db.exec({ sql: select.sql, bind: select.params, rowMode: 'array', resultRows: out });
      times.push(performance.now() - start);
      rows = out.length;
    }
    db.close();
    postMessage({ transaction, select: times, rows });
  } catch (e) {
    postMessage({ error: String(e) });
  }
});
