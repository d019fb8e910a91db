import type { WorkerDatabase } from './worker-protocol';

/** The part of an oo1 statement of SQLite's WebAssembly build the worker uses. */
export interface OoStatement {
  readonly parameterCount: number;
  bind(values: unknown[]): unknown;
  step(): boolean;
  reset(alsoClearBinds?: boolean): unknown;
  finalize(): unknown;
}

/** The part of an oo1 database the worker uses. */
export interface OoDb {
  exec(options: { sql: string; bind?: unknown[]; rowMode?: string; columnNames?: string[]; resultRows?: unknown[][] }): unknown;
  prepare(sql: string): OoStatement;
  changes(): number;
  close(): void;
}

/** How many prepared statements the worker keeps; a pull writes with a handful of texts. */
export const STATEMENT_CACHE_SIZE = 64;

/** Whether a text holds one statement (a `;` anywhere but at its end may start another: not cached). */
function singleStatement(sql: string): boolean {
  const body = sql.trim().replace(/[\s;]+$/, '');
  return body.length > 0 && !body.includes(';');
}

/**
 * The worker's view of an open database. Writes of one statement reuse its prepared form, kept by SQL
 * text (SQLite's own preparing is most of the cost of a small upsert); texts of several statements and
 * reads go through `exec`.
 */
export function workerDatabase(db: OoDb, cacheSize = STATEMENT_CACHE_SIZE): WorkerDatabase {
  const prepared = new Map<string, OoStatement>();
  const drop = (sql: string) => {
    const stmt = prepared.get(sql);
    prepared.delete(sql);
    try {
      stmt?.finalize();
    } catch {
      // Finalizing reports the statement's last error again; it is gone either way.
    }
  };
  const statement = (sql: string): OoStatement | null => {
    if (!singleStatement(sql)) return null;
    let stmt = prepared.get(sql);
    if (stmt) {
      // The most recently used stay longest.
      prepared.delete(sql);
      prepared.set(sql, stmt);
      return stmt;
    }
    stmt = db.prepare(sql);
    prepared.set(sql, stmt);
    if (prepared.size > cacheSize) drop(prepared.keys().next().value as string);
    return stmt;
  };
  return {
    exec: (sql, bind) => {
      const stmt = statement(sql);
      if (!stmt) {
        db.exec(bind.length ? { sql, bind } : { sql });
        return;
      }
      try {
        // As `exec` binds: values go to a statement that has parameters, else they are not used.
        if (bind.length && stmt.parameterCount) stmt.bind(bind);
        while (stmt.step()) {
          // Rows of a write are not wanted.
        }
        stmt.reset(true);
      } catch (e) {
        drop(sql);
        throw e;
      }
    },
    query: (sql, bind) => {
      const columns: string[] = [];
      const rows: unknown[][] = [];
      db.exec({ sql, bind: bind.length ? bind : undefined, rowMode: 'array', columnNames: columns, resultRows: rows });
      return { columns, rows };
    },
    changes: () => db.changes(),
    close: () => {
      for (const sql of [...prepared.keys()]) drop(sql);
      db.close();
    },
  };
}
