// Test support: real SQLite (the WebAssembly build, in memory) behind the desktop bridge and the worker.
import sqlite3InitModule from '@sqlite.org/sqlite-wasm';

import type { InvokeFn } from './desktop-adapter';
import type { WorkerLike } from './web-adapter';
import { workerDatabase, type OoDb } from './worker-database';
import { createWorkerHandler, type WorkerDatabase } from './worker-protocol';

type Sqlite3 = Awaited<ReturnType<typeof sqlite3InitModule>>;
let module: Promise<Sqlite3> | null = null;

/** SQLite's WebAssembly module, loaded from the installed package (tests run under Node, without fetch of files). */
export function sqlite(): Promise<Sqlite3> {
  module ??= (async () => {
    const fs = (await import(/* @vite-ignore */ 'node:' + 'fs')) as { readFileSync(path: string): Uint8Array };
    const wasmBinary = fs.readFileSync('node_modules/@sqlite.org/sqlite-wasm/sqlite-wasm/jswasm/sqlite3.wasm');
    return sqlite3InitModule({ wasmBinary, print: () => undefined, printErr: () => undefined } as never);
  })();
  return module;
}

export interface MemoryDb {
  exec(sql: string, bind?: unknown[]): number;
  rows(sql: string, bind?: unknown[]): Record<string, unknown>[];
  raw: WorkerDatabase;
}

export async function memoryDb(): Promise<MemoryDb> {
  const s = await sqlite();
  const db = new s.oo1.DB(':memory:', 'c');
  const raw: WorkerDatabase = workerDatabase(db as unknown as OoDb);
  return {
    raw,
    exec(sql, bind = []) {
      raw.exec(sql, bind);
      return db.changes();
    },
    rows(sql, bind = []) {
      const out: Record<string, unknown>[] = [];
      db.exec({ sql, bind: bind.length ? (bind as never) : undefined, rowMode: 'object', resultRows: out as never });
      return out;
    },
  };
}

export interface ShellCall {
  command: string;
  args: Record<string, unknown>;
}

/** The shell's SQL service and transaction command as the page sees them, over one memory database. */
export function fakeShell(db: MemoryDb, calls: ShellCall[] = [], refuse?: (call: ShellCall) => string | undefined): InvokeFn {
  return async (command, args) => {
    calls.push({ command, args });
    const refusal = refuse?.({ command, args });
    if (refusal) throw new Error(refusal);
    switch (command) {
      case 'sql|load':
        return args['db'];
      case 'sql|execute': {
        const n = db.exec(String(args['query']), (args['values'] as unknown[]) ?? []);
        return [n, 0];
      }
      case 'sql|select':
        return db.rows(String(args['query']), (args['values'] as unknown[]) ?? []);
      case 'sql|close':
        return null;
      case 'execute_sql_transaction': {
        db.exec('BEGIN');
        try {
          for (const s of args['statements'] as { sql: string; params: unknown[] }[]) db.exec(s.sql, s.params);
          db.exec('COMMIT');
        } catch (e) {
          db.exec('ROLLBACK');
          throw e;
        }
        return null;
      }
      default:
        throw new Error(`Command ${command} not found`);
    }
  };
}

/** A worker that runs the real message handler in the page's thread, over one memory database. */
export function fakeWorker(db: MemoryDb, persistent = false): WorkerLike {
  const handle = createWorkerHandler(async () => ({ db: db.raw, persistent }));
  let chain: Promise<unknown> = Promise.resolve();
  const worker: WorkerLike = {
    onmessage: null,
    onerror: null,
    onmessageerror: null,
    postMessage(message) {
      chain = chain.then(async () => {
        const answer = await handle(structuredClone(message));
        if (answer) worker.onmessage?.({ data: answer } as MessageEvent);
      });
    },
    terminate() {},
  };
  return worker;
}
