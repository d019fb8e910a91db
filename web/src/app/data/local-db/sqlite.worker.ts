/// <reference lib="webworker" />
import sqlite3InitModule from '@sqlite.org/sqlite-wasm';

import {
  createWorkerHandler,
  SAH_POOL_CAPACITY,
  SAH_POOL_DIRECTORY,
  WEB_DB_FILE,
  type WorkerDatabase,
} from './worker-protocol';

interface OoDb {
  exec(options: { sql: string; bind?: unknown[]; rowMode?: string; columnNames?: string[]; resultRows?: unknown[][] }): unknown;
  changes(): number;
  close(): void;
}

function wrap(db: OoDb): WorkerDatabase {
  return {
    exec: (sql, bind) => {
      db.exec(bind.length ? { sql, bind } : { sql });
    },
    query: (sql, bind) => {
      const columns: string[] = [];
      const rows: unknown[][] = [];
      db.exec({ sql, bind: bind.length ? bind : undefined, rowMode: 'array', columnNames: columns, resultRows: rows });
      return { columns, rows };
    },
    changes: () => db.changes(),
    close: () => db.close(),
  };
}

const handle = createWorkerHandler(async () => {
  const sqlite3 = await sqlite3InitModule({ locateFile: (file: string) => `/assets/${file}` } as never);
  try {
    const pool = await sqlite3.installOpfsSAHPoolVfs({ directory: SAH_POOL_DIRECTORY, initialCapacity: SAH_POOL_CAPACITY });
    return { db: wrap(new pool.OpfsSAHPoolDb(WEB_DB_FILE) as unknown as OoDb), persistent: true };
  } catch {
    console.warn('[sqlite.worker] OPFS SAH-pool unavailable — falling back to :memory:');
    return { db: wrap(new sqlite3.oo1.DB(':memory:', 'c') as unknown as OoDb), persistent: false };
  }
});

// Requests are handled one after another, so answers keep the order of the requests.
let chain: Promise<unknown> = Promise.resolve();
addEventListener('message', (event: MessageEvent) => {
  chain = chain.then(() =>
    handle(event.data).then((answer) => {
      if (answer) postMessage(answer);
    }),
  );
});
