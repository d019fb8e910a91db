import { SerialQueue } from './guard';
import { LATEST_VERSION, MIGRATIONS, runMigrations } from './migrations';
import type { ExecResult, LocalDbAdapter, Migration, MigrationOutcome, Row, TxHandle } from './types';

/**
 * What the three adapters share: one cached open that connects and then migrates, the ready flag, and the
 * queue that runs transactions one after another.
 */
export abstract class AdapterBase implements LocalDbAdapter {
  /** The outcome of the migrations of the last open. */
  migration?: MigrationOutcome;
  protected ready = false;
  protected readonly queue = new SerialQueue();
  private opening: Promise<boolean> | null = null;

  protected constructor(
    protected readonly prefix: string,
    private readonly migrations: readonly Migration[] = MIGRATIONS,
  ) {}

  get isReady(): boolean {
    return this.ready;
  }

  open(): Promise<boolean> {
    this.opening ??= this.connectAndMigrate();
    return this.opening;
  }

  /** Loads the connection; false when it cannot (the adapter logs why). */
  protected abstract connect(): Promise<boolean>;

  /** Back to the unopened state. */
  protected forget(): void {
    this.ready = false;
    this.opening = null;
  }

  private async connectAndMigrate(): Promise<boolean> {
    if (!(await this.connect())) return false;
    // A damaged file is left exactly as it is (no migration writes into it): the callers do without it.
    if (!(await this.passesQuickCheck())) {
      await this.close().catch(() => undefined);
      return false;
    }
    const outcome = await runMigrations(this, this.migrations);
    this.migration = outcome;
    if (!outcome.ok) {
      console.error(`${this.prefix} migrations failed:`, outcome.error);
      return false;
    }
    if (outcome.fromVersion > LATEST_VERSION) {
      console.warn(`${this.prefix} database version ${outcome.fromVersion} is newer than this build knows (${LATEST_VERSION}); left as it is`);
    }
    this.ready = true;
    return true;
  }

  private async passesQuickCheck(): Promise<boolean> {
    try {
      const rows = await this.query('PRAGMA quick_check');
      const first = rows[0] ? Object.values(rows[0])[0] : undefined;
      if (first === 'ok') return true;
      console.error(`${this.prefix} quick check failed:`, rows.slice(0, 5).map((r) => Object.values(r)[0]));
    } catch (e) {
      console.error(`${this.prefix} quick check failed:`, e);
    }
    return false;
  }

  abstract exec(sql: string, params?: unknown[]): Promise<ExecResult>;
  abstract query<T extends Row = Row>(sql: string, params?: unknown[]): Promise<T[]>;
  abstract transaction<T>(step: (tx: TxHandle) => Promise<T>): Promise<T>;
  abstract getSchemaVersion(): Promise<number>;
  abstract close(): Promise<void>;
}
