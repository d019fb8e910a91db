import { errorText, guarded, OPEN_TIMEOUT_MS, STATEMENT_TIMEOUT_MS } from './guard';
import { AdapterBase } from './adapter-base';
import { EMPTY_EXEC, type ExecResult, type Migration, type Row, type TxHandle } from './types';

/** A connection of the iOS edition's SQLite plugin. */
export interface MobileSqliteConnection {
  open(): Promise<void>;
  close(): Promise<void>;
  run(statement: string, values: unknown[], transaction: boolean): Promise<{ changes?: { changes?: number; lastId?: number } }>;
  execute(statements: string, transaction: boolean): Promise<{ changes?: { changes?: number; lastId?: number } }>;
  query(statement: string, values: unknown[]): Promise<{ values?: Row[] }>;
}

/** What the iOS adapter needs of the SQLite plugin. */
export interface MobileSqlitePlugin {
  isNativePlatform(): boolean;
  checkConnectionsConsistency(): Promise<{ result?: boolean }>;
  isConnection(name: string, readonly: boolean): Promise<{ result?: boolean }>;
  retrieveConnection(name: string, readonly: boolean): Promise<MobileSqliteConnection>;
  createConnection(name: string, encrypted: boolean, mode: string, version: number, readonly: boolean): Promise<MobileSqliteConnection>;
}

export const MOBILE_CONNECTION = 'wexly-local';
const PREFIX = '[LocalDb/mobile]';

/** The local database through the iOS edition's SQLite plugin. */
export class MobileLocalDb extends AdapterBase {
  private conn: MobileSqliteConnection | null = null;

  constructor(private readonly plugin: MobileSqlitePlugin, migrations?: readonly Migration[]) {
    super(PREFIX, migrations);
  }

  protected async connect(): Promise<boolean> {
    const conn = await guarded(() => this.load(), OPEN_TIMEOUT_MS);
    if (!conn) return false;
    this.conn = conn;
    return true;
  }

  private async load(): Promise<MobileSqliteConnection> {
    try {
      if (!this.plugin.isNativePlatform()) throw new Error('not running natively');
      const consistent = await this.plugin
        .checkConnectionsConsistency()
        .then((r) => r.result === true)
        .catch(() => false);
      const exists = consistent && (await this.plugin.isConnection(MOBILE_CONNECTION, false)).result === true;
      let conn: MobileSqliteConnection;
      if (exists) {
        conn = await this.plugin.retrieveConnection(MOBILE_CONNECTION, false);
      } else {
        try {
          conn = await this.plugin.createConnection(MOBILE_CONNECTION, false, 'no-encryption', 1, false);
        } catch {
          conn = await this.plugin.retrieveConnection(MOBILE_CONNECTION, false);
        }
      }
      await conn.open();
      return conn;
    } catch (e) {
      console.error(`${PREFIX} plugin load failed:`, e);
      throw e;
    }
  }

  async exec(sql: string, params: unknown[] = []): Promise<ExecResult> {
    const conn = this.conn;
    if (!conn) return { ...EMPTY_EXEC };
    const answer = await guarded(
      () => (params.length > 0 ? conn.run(sql, params, false) : conn.execute(sql, false)),
      STATEMENT_TIMEOUT_MS,
    );
    if (!answer) return { ...EMPTY_EXEC };
    const result: ExecResult = { rowsAffected: answer.changes?.changes ?? 0 };
    if (typeof answer.changes?.lastId === 'number') result.lastInsertId = answer.changes.lastId;
    return result;
  }

  async query<T extends Row = Row>(sql: string, params: unknown[] = []): Promise<T[]> {
    const conn = this.conn;
    if (!conn) return [];
    const answer = await guarded(() => conn.query(sql, params), STATEMENT_TIMEOUT_MS);
    return (answer?.values ?? []) as T[];
  }

  transaction<T>(step: (tx: TxHandle) => Promise<T>): Promise<T> {
    return this.queue.run(async () => {
      const conn = this.conn;
      if (!conn) throw new Error(`${PREFIX} transaction() called before open() succeeded`);
      const control = async (sql: string) => {
        await conn.execute(sql, false);
      };
      // Statements inside the transaction must fail loudly so the step can stop and roll back.
      const handle: TxHandle = {
        exec: async (sql, params = []) => {
          const answer = params.length > 0 ? await conn.run(sql, params, false) : await conn.execute(sql, false);
          return { rowsAffected: answer.changes?.changes ?? 0, lastInsertId: answer.changes?.lastId };
        },
        query: async <R extends Row = Row>(sql: string, params: unknown[] = []) =>
          ((await conn.query(sql, params)).values ?? []) as R[],
      };
      await control('BEGIN IMMEDIATE');
      try {
        const result = await step(handle);
        await control('COMMIT');
        return result;
      } catch (e) {
        await control('ROLLBACK').catch(() => undefined);
        throw e instanceof Error ? e : new Error(errorText(e));
      }
    });
  }

  async getSchemaVersion(): Promise<number> {
    const conn = this.conn;
    if (!conn) return 0;
    try {
      const v = (await conn.query('PRAGMA user_version', [])).values?.[0]?.['user_version'];
      return typeof v === 'number' ? v : 0;
    } catch {
      return 0;
    }
  }

  async close(): Promise<void> {
    const conn = this.conn;
    this.conn = null;
    this.forget();
    await conn?.close().catch(() => undefined);
  }
}
