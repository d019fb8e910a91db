import { errorText, guarded, WORKER_OPEN_TIMEOUT_MS } from './guard';
import { AdapterBase } from './adapter-base';
import type { BatchStatement, WorkerAnswer } from './worker-protocol';
import { EMPTY_EXEC, type ExecResult, type Migration, type Row, type TxHandle } from './types';

/** The part of a Worker the adapter uses. */
export interface WorkerLike {
  postMessage(message: unknown): void;
  terminate(): void;
  onmessage: ((event: MessageEvent) => void) | null;
  onerror: ((event: ErrorEvent | Event) => void) | null;
  onmessageerror: ((event: MessageEvent) => void) | null;
}

export type SpawnWorker = () => WorkerLike | null;

const PREFIX = '[LocalDb/web]';

interface Pending {
  resolve(answer: WorkerAnswer): void;
  reject(error: Error): void;
}

/** The rows of a query's answer as objects from column name to value. */
function rowsOf<T extends Row>(answer: WorkerAnswer): T[] {
  if (!answer.ok) return [];
  const columns = answer.columns ?? [];
  return (answer.rows ?? []).map((cells) => {
    const row: Row = {};
    columns.forEach((name, i) => (row[name] = i < cells.length ? cells[i] : null));
    return row as T;
  });
}

/** The local database of the browser edition: SQLite in a module worker, on the origin-private file system. */
export class WebLocalDb extends AdapterBase {
  private worker: WorkerLike | null = null;
  private nextId = 1;
  private readonly pending = new Map<number, Pending>();
  persistent = false;

  constructor(private readonly spawn: SpawnWorker, migrations?: readonly Migration[]) {
    super(PREFIX, migrations);
  }

  protected async connect(): Promise<boolean> {
    let worker: WorkerLike | null;
    try {
      worker = this.spawn();
    } catch (e) {
      console.error(`${PREFIX} failed to spawn sqlite worker:`, e);
      return false;
    }
    if (!worker) return false;
    this.attach(worker);
    const answer = await guarded(() => this.request({ type: 'open' }), WORKER_OPEN_TIMEOUT_MS);
    if (!answer || !answer.ok) {
      console.error(`${PREFIX} worker open failed:`, answer && !answer.ok ? answer.error : 'timeout');
      this.worker?.terminate();
      this.worker = null;
      return false;
    }
    this.persistent = answer.persistent === true;
    return true;
  }

  private attach(worker: WorkerLike): void {
    this.worker = worker;
    worker.onmessage = (event) => {
      const data = event.data as WorkerAnswer | undefined;
      if (!data || typeof data.id !== 'number') return;
      const waiting = this.pending.get(data.id);
      if (!waiting) return;
      this.pending.delete(data.id);
      waiting.resolve(data);
    };
    worker.onerror = () => this.fail('worker error');
    worker.onmessageerror = () => this.fail('worker message error');
  }

  /** A dead worker takes every waiting request with it; the adapter is no longer ready. */
  private fail(what: string): void {
    const error = new Error(`${PREFIX} ${what}`);
    for (const waiting of this.pending.values()) waiting.reject(error);
    this.pending.clear();
    this.worker = null;
    this.ready = false;
  }

  private request(message: Record<string, unknown>): Promise<WorkerAnswer> {
    const worker = this.worker;
    if (!worker) return Promise.reject(new Error(`${PREFIX} worker error`));
    const id = this.nextId++;
    return new Promise<WorkerAnswer>((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      try {
        worker.postMessage({ ...message, id });
      } catch (e) {
        this.pending.delete(id);
        reject(e instanceof Error ? e : new Error(errorText(e)));
      }
    });
  }

  /** Runs a statement; inside transactions failures are thrown, elsewhere they give the empty result. */
  private async run(sql: string, params: unknown[], strict: boolean): Promise<ExecResult> {
    try {
      const answer = await this.request({ type: 'exec', sql, bind: params });
      if (answer.ok) return { rowsAffected: answer.rowsAffected ?? 0 };
      throw new Error(answer.error);
    } catch (e) {
      if (strict) throw e;
      console.error(`${PREFIX} exec failed:`, e);
      return { ...EMPTY_EXEC };
    }
  }

  private async select<T extends Row>(sql: string, params: unknown[], strict: boolean): Promise<T[]> {
    try {
      const answer = await this.request({ type: 'query', sql, bind: params });
      if (!answer.ok) throw new Error(answer.error);
      return rowsOf<T>(answer);
    } catch (e) {
      if (strict) throw e;
      console.error(`${PREFIX} query failed:`, e);
      return [];
    }
  }

  exec(sql: string, params: unknown[] = []): Promise<ExecResult> {
    return this.run(sql, params, false);
  }

  query<T extends Row = Row>(sql: string, params: unknown[] = []): Promise<T[]> {
    return this.select<T>(sql, params, false);
  }

  /**
   * A transaction in as few worker messages as it allows: writes wait in a batch (with the BEGIN in
   * front) that goes with the next read, which must see them, or with the COMMIT. A transaction of
   * writes only is one message; a failed write fails the whole transaction when its batch is sent.
   * Writes inside a transaction therefore answer no row count.
   */
  transaction<T>(step: (tx: TxHandle) => Promise<T>): Promise<T> {
    return this.queue.run(async () => {
      if (!this.worker) throw new Error(`${PREFIX} transaction() called before open() succeeded`);
      let waiting: BatchStatement[] = [{ sql: 'BEGIN IMMEDIATE', bind: [] }];
      let begun = false;
      const send = async (query?: BatchStatement): Promise<WorkerAnswer> => {
        const statements = waiting;
        waiting = [];
        begun = true;
        const answer = await this.request(query ? { type: 'batch', statements, query } : { type: 'batch', statements });
        if (!answer.ok) throw new Error(answer.error);
        return answer;
      };
      const handle: TxHandle = {
        exec: async (sql, params = []) => {
          waiting.push({ sql, bind: params });
          return { rowsAffected: 0 };
        },
        query: async <R extends Row = Row>(sql: string, params: unknown[] = []) => rowsOf<R>(await send({ sql, bind: params })),
      };
      try {
        const result = await step(handle);
        waiting.push({ sql: 'COMMIT', bind: [] });
        await send();
        return result;
      } catch (e) {
        // Nothing reached the worker when the step failed before its first read.
        if (begun) await this.run('ROLLBACK', [], false);
        throw e;
      }
    });
  }

  async getSchemaVersion(): Promise<number> {
    if (!this.worker) return 0;
    const rows = await this.select<{ user_version?: unknown }>('PRAGMA user_version', [], false);
    const v = rows[0]?.user_version;
    if (typeof v === 'bigint') return Number(v);
    return typeof v === 'number' ? v : 0;
  }

  async close(): Promise<void> {
    const worker = this.worker;
    if (worker) await this.request({ type: 'close' }).catch(() => undefined);
    worker?.terminate();
    this.worker = null;
    this.forget();
  }
}
