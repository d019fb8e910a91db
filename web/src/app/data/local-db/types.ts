/** A SQLite value as the adapters pass it: integers and reals, texts, blobs or null. */
export type SqlValue = number | bigint | string | Uint8Array | null | boolean;
export type Row = Record<string, unknown>;

export interface ExecResult {
  rowsAffected: number;
  lastInsertId?: number;
}

/** What a transaction step is handed. */
export interface TxHandle {
  exec(sql: string, params?: unknown[]): Promise<ExecResult>;
  query<T extends Row = Row>(sql: string, params?: unknown[]): Promise<T[]>;
}

export interface LocalDbAdapter extends TxHandle {
  readonly isReady: boolean;
  open(): Promise<boolean>;
  transaction<T>(step: (tx: TxHandle) => Promise<T>): Promise<T>;
  getSchemaVersion(): Promise<number>;
  close(): Promise<void>;
}

export interface Migration {
  version: number;
  name: string;
  up(tx: TxHandle): Promise<void>;
}

export interface MigrationOutcome {
  fromVersion: number;
  toVersion: number;
  applied: number[];
  ok: boolean;
  error?: string;
}

export const EMPTY_EXEC: ExecResult = Object.freeze({ rowsAffected: 0 }) as ExecResult;
