/// <reference lib="webworker" />
import sqlite3InitModule from '@sqlite.org/sqlite-wasm';

import { workerDatabase, type OoDb } from './worker-database';
import { createWorkerHandler, SAH_POOL_CAPACITY, SAH_POOL_DIRECTORY, WEB_DB_FILE } from './worker-protocol';

const handle = createWorkerHandler(async () => {
  const sqlite3 = await sqlite3InitModule({ locateFile: (file: string) => `/assets/${file}` } as never);
  try {
    const pool = await sqlite3.installOpfsSAHPoolVfs({ directory: SAH_POOL_DIRECTORY, initialCapacity: SAH_POOL_CAPACITY });
    return { db: workerDatabase(new pool.OpfsSAHPoolDb(WEB_DB_FILE) as unknown as OoDb), persistent: true };
  } catch {
    console.warn('[sqlite.worker] OPFS SAH-pool unavailable — falling back to :memory:');
    return { db: workerDatabase(new sqlite3.oo1.DB(':memory:', 'c') as unknown as OoDb), persistent: false };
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
