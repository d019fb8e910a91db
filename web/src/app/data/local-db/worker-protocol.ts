/** Messages between the page and the database worker of the browser edition. */
export type WorkerRequest =
  | { id: number; type: 'open' }
  | { id: number; type: 'exec'; sql: string; bind?: unknown[] }
  | { id: number; type: 'query'; sql: string; bind?: unknown[] }
  | { id: number; type: 'batch'; statements: BatchStatement[]; query?: BatchStatement }
  | { id: number; type: 'close' };

export type WorkerAnswer =
  | { id: number; ok: true; persistent?: boolean; rowsAffected?: number; columns?: string[]; rows?: unknown[][] }
  | { id: number; ok: false; error: string };

/** One statement of a batch. */
export interface BatchStatement {
  sql: string;
  bind?: unknown[];
}

/** The part of an SQLite connection the worker uses. */
export interface WorkerDatabase {
  exec(sql: string, bind: unknown[]): void;
  query(sql: string, bind: unknown[]): { columns: string[]; rows: unknown[][] };
  changes(): number;
  close(): void;
}

/** Opens the database: the persistent pool when it can, else memory. */
export type OpenDatabase = () => Promise<{ db: WorkerDatabase; persistent: boolean }>;

export const WEB_DB_FILE = '/' + 'wexly-local' + '.db';
export const SAH_POOL_DIRECTORY = '.wexly-sahpool';
export const SAH_POOL_CAPACITY = 4;

/**
 * The worker's message handling, apart from the SQLite module itself. Returns the answer to post, or
 * nothing for a message that is ignored (no numeric `id`).
 */
export function createWorkerHandler(openDatabase: OpenDatabase) {
  let db: WorkerDatabase | null = null;
  return async function handle(message: unknown): Promise<WorkerAnswer | undefined> {
    if (!message || typeof message !== 'object') return undefined;
    const m = message as Record<string, unknown>;
    const id = m['id'];
    if (typeof id !== 'number') return undefined;
    const type = m['type'];
    try {
      switch (type) {
        case 'open': {
          if (db) return { id, ok: true, persistent: true };
          const opened = await openDatabase();
          db = opened.db;
          try {
            db.exec('PRAGMA foreign_keys = ON', []);
          } catch {
            // Older databases may refuse; the schema does not depend on it.
          }
          return { id, ok: true, persistent: opened.persistent };
        }
        case 'exec': {
          if (!db) return { id, ok: false, error: 'db not open' };
          db.exec(String(m['sql']), bindOf(m));
          return { id, ok: true, rowsAffected: db.changes() };
        }
        case 'query': {
          if (!db) return { id, ok: false, error: 'db not open' };
          const { columns, rows } = db.query(String(m['sql']), bindOf(m));
          return { id, ok: true, columns, rows };
        }
        case 'batch': {
          // Writes in order, stopping at the first failure; then the read that needed them, if any.
          if (!db) return { id, ok: false, error: 'db not open' };
          const statements = Array.isArray(m['statements']) ? (m['statements'] as Record<string, unknown>[]) : [];
          for (const s of statements) db.exec(String(s['sql']), bindOf(s));
          const query = m['query'] as Record<string, unknown> | undefined;
          if (query && typeof query === 'object') {
            const { columns, rows } = db.query(String(query['sql']), bindOf(query));
            return { id, ok: true, columns, rows };
          }
          return { id, ok: true, rowsAffected: db.changes() };
        }
        case 'close': {
          try {
            db?.close();
          } catch {
            // Closing errors are of no use to the page.
          }
          db = null;
          return { id, ok: true };
        }
        default:
          return { id, ok: false, error: `unknown message type: ${String(type)}` };
      }
    } catch (e) {
      return { id, ok: false, error: e instanceof Error ? e.message : String(e) };
    }
  };
}

function bindOf(m: Record<string, unknown>): unknown[] {
  const bind = m['bind'];
  return Array.isArray(bind) ? bind : [];
}
