import {
  errorText,
  guarded,
  OPEN_TIMEOUT_MS,
  STATEMENT_TIMEOUT_MS,
  TRANSACTION_TIMEOUT_MS,
  withTimeout,
} from './guard';
import { AdapterBase } from './adapter-base';
import { decodeRows, encodeSelect, encodeTransaction } from './sql-wire';
import { EMPTY_EXEC, type ExecResult, type Migration, type Row, type TxHandle } from './types';

/** Calls a shell command or a framework service command ("sql|load"). */
export type InvokeFn = (command: string, args: Record<string, unknown>) => Promise<unknown>;
/** Makes a binary call to the shell: the body's bytes (and a text that goes beside them) in, the answer's bytes out. */
export type RequestFn = (command: string, body: ArrayBuffer, text?: string) => Promise<ArrayBuffer | Uint8Array>;

/** The bridge's binary calls, when the page has a bridge that makes them. */
export function bridgeRequest(): RequestFn | undefined {
  const w = typeof window === 'undefined' ? undefined : (window as unknown as { __DESKTOP_INTERNALS__?: { request?: unknown } });
  const bridge = w?.__DESKTOP_INTERNALS__;
  const request = bridge?.request;
  return typeof request === 'function' ? (command, body, text) => (request as RequestFn).call(bridge, command, body, text) : undefined;
}

export const DESKTOP_CONNECTION = 'sqlite:' + 'wexly-local' + '.db';
const PREFIX = '[LocalDb/desktop]';

interface BufferedStatement {
  sql: string;
  params: unknown[];
}

/**
 * The local database through the desktop shell's SQL service. Statements go singly through the service;
 * a transaction is buffered and handed to the shell as one `execute_sql_transaction`, which applies it
 * all together or not at all. Transactions and selects travel as binary calls when the bridge makes
 * them (the same commands, rules and answers, without JSON on the way), the rest as JSON.
 */
export class DesktopLocalDb extends AdapterBase {
  private db: string | null = null;

  constructor(
    private readonly invoke: InvokeFn,
    migrations?: readonly Migration[],
    private readonly request: RequestFn | undefined = bridgeRequest(),
  ) {
    super(PREFIX, migrations);
  }

  protected async connect(): Promise<boolean> {
    const loaded = await guarded(async () => {
      try {
        return await this.invoke('sql|load', { db: DESKTOP_CONNECTION });
      } catch (e) {
        console.error(`${PREFIX} plugin load failed:`, e);
        throw e;
      }
    }, OPEN_TIMEOUT_MS);
    if (loaded === undefined) return false;
    this.db = typeof loaded === 'string' ? loaded : DESKTOP_CONNECTION;
    return true;
  }

  async exec(sql: string, params: unknown[] = []): Promise<ExecResult> {
    if (!this.db) return { ...EMPTY_EXEC };
    const db = this.db;
    const answer = await guarded(() => this.call('sql|execute', { db, query: sql, values: params }, 'exec failed:'), STATEMENT_TIMEOUT_MS);
    if (!Array.isArray(answer)) return { ...EMPTY_EXEC };
    const [rowsAffected, lastInsertId] = answer as [unknown, unknown];
    const result: ExecResult = { rowsAffected: typeof rowsAffected === 'number' ? rowsAffected : 0 };
    if (typeof lastInsertId === 'number') result.lastInsertId = lastInsertId;
    return result;
  }

  async query<T extends Row = Row>(sql: string, params: unknown[] = []): Promise<T[]> {
    if (!this.db) return [];
    const db = this.db;
    const request = this.request;
    const answer = await guarded(
      () =>
        request && Array.isArray(params)
          ? request('sql|select', encodeSelect(db, sql, params)).then(decodeRows)
          : this.call('sql|select', { db, query: sql, values: params }, 'query failed:'),
      STATEMENT_TIMEOUT_MS,
    );
    return Array.isArray(answer) ? (answer as T[]) : [];
  }

  /** Issues a call; only a call that cannot be issued at all is logged. */
  private call(command: string, args: Record<string, unknown>, failure: string): Promise<unknown> {
    let pending: Promise<unknown>;
    try {
      pending = this.invoke(command, args);
    } catch (e) {
      console.error(`${PREFIX} ${failure}`, e);
      return Promise.reject(e);
    }
    return pending;
  }

  transaction<T>(step: (tx: TxHandle) => Promise<T>): Promise<T> {
    return this.queue.run(async () => {
      if (!this.db) throw new Error(`${PREFIX} transaction() called before open() succeeded`);
      const db = this.db;
      const statements: BufferedStatement[] = [];
      const handle: TxHandle = {
        exec: async (sql, params = []) => {
          statements.push({ sql, params });
          return { rowsAffected: 0 };
        },
        query: async () => {
          throw new Error(`${PREFIX} queries inside buffered transactions are unsupported`);
        },
      };
      const result = await step(handle);
      if (statements.length > 0) {
        // A refused or unanswered transaction was rolled back (or never ran) in the shell: say so.
        try {
          const call = this.request ? encodeTransaction(db, statements) : null;
          const request = this.request;
          await withTimeout(
            () =>
              request && call
                ? request('execute_sql_transaction', call.body, call.text)
                : this.invoke('execute_sql_transaction', { db, statements }),
            TRANSACTION_TIMEOUT_MS,
            'execute_sql_transaction',
          );
        } catch (e) {
          throw new Error(`${PREFIX} transaction failed: ${errorText(e)}`);
        }
      }
      return result;
    });
  }

  /** The user version; this one query runs without a time-out. */
  async getSchemaVersion(): Promise<number> {
    if (!this.db) return 0;
    try {
      const rows = await this.invoke('sql|select', { db: this.db, query: 'PRAGMA user_version', values: [] });
      const v = Array.isArray(rows) ? (rows[0] as Row | undefined)?.['user_version'] : undefined;
      return typeof v === 'number' ? v : 0;
    } catch {
      return 0;
    }
  }

  async close(): Promise<void> {
    const db = this.db;
    this.db = null;
    this.forget();
    if (db) await this.invoke('sql|close', { db }).catch(() => undefined);
  }
}
