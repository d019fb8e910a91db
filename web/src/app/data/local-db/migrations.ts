import type { Migration, MigrationOutcome, TxHandle } from './types';
import { errorText } from './guard';

async function run(tx: TxHandle, statements: string[]): Promise<void> {
  for (const sql of statements) await tx.exec(sql);
}

/** The schema of "wexly-local", as numbered migrations. Each runs in one transaction with its version stamp. */
export const MIGRATIONS: readonly Migration[] = [
  {
    version: 1,
    name: 'init-notes-folders-outbox',
    up: (tx) =>
      run(tx, [
        `CREATE TABLE IF NOT EXISTS notes (
          id TEXT PRIMARY KEY,
          user_id TEXT NOT NULL,
          folder_id TEXT,
          title TEXT NOT NULL,
          content TEXT NOT NULL,
          is_pinned INTEGER NOT NULL DEFAULT 0,
          is_trashed INTEGER NOT NULL DEFAULT 0,
          tags TEXT,
          version_hash TEXT,
          created_at INTEGER NOT NULL,
          updated_at INTEGER NOT NULL,
          deleted_at INTEGER
        )`,
        'CREATE INDEX IF NOT EXISTS notes_user_updated ON notes(user_id, updated_at DESC)',
        'CREATE INDEX IF NOT EXISTS notes_folder ON notes(folder_id) WHERE folder_id IS NOT NULL',
        'CREATE INDEX IF NOT EXISTS notes_not_trashed ON notes(user_id, updated_at DESC) WHERE is_trashed = 0 AND deleted_at IS NULL',
        `CREATE TABLE IF NOT EXISTS folders (
          id TEXT PRIMARY KEY,
          user_id TEXT NOT NULL,
          parent_id TEXT,
          name TEXT NOT NULL,
          color TEXT,
          created_at INTEGER NOT NULL,
          updated_at INTEGER NOT NULL,
          deleted_at INTEGER
        )`,
        'CREATE INDEX IF NOT EXISTS folders_user_updated ON folders(user_id, updated_at DESC)',
        `CREATE TABLE IF NOT EXISTS outbox (
          id INTEGER PRIMARY KEY AUTOINCREMENT,
          table_name TEXT NOT NULL,
          row_id TEXT NOT NULL,
          op TEXT NOT NULL CHECK(op IN ('insert','update','delete')),
          payload TEXT NOT NULL,
          attempts INTEGER NOT NULL DEFAULT 0,
          last_error TEXT,
          synced_at INTEGER,
          created_at INTEGER NOT NULL
        )`,
        'CREATE INDEX IF NOT EXISTS outbox_pending ON outbox(synced_at, created_at) WHERE synced_at IS NULL',
        `CREATE TABLE IF NOT EXISTS sync_state (
          table_name TEXT PRIMARY KEY,
          last_synced_at INTEGER NOT NULL DEFAULT 0
        )`,
        `CREATE TABLE IF NOT EXISTS auth_snapshot (
          key TEXT PRIMARY KEY,
          value TEXT NOT NULL,
          updated_at INTEGER NOT NULL
        )`,
      ]),
  },
  {
    version: 2,
    name: 'outbox-add-last-attempted-at',
    up: (tx) => run(tx, ['ALTER TABLE outbox ADD COLUMN last_attempted_at INTEGER']),
  },
  {
    version: 3,
    name: 'sync-state-per-user',
    up: (tx) =>
      run(tx, [
        'DROP TABLE IF EXISTS sync_state',
        `CREATE TABLE sync_state (
          table_name TEXT NOT NULL,
          user_id TEXT NOT NULL,
          last_synced_at INTEGER NOT NULL DEFAULT 0,
          PRIMARY KEY (table_name, user_id)
        )`,
      ]),
  },
  {
    version: 4,
    name: 'outbox-bind-account-company',
    up: (tx) =>
      run(tx, [
        'ALTER TABLE outbox ADD COLUMN account_id TEXT',
        'ALTER TABLE outbox ADD COLUMN company_id TEXT',
        'DELETE FROM outbox',
        'CREATE INDEX IF NOT EXISTS outbox_owner_pending ON outbox(account_id, company_id, synced_at, created_at) WHERE synced_at IS NULL',
      ]),
  },
];

/** The part of an adapter the runner needs. */
export interface MigrationTarget {
  getSchemaVersion(): Promise<number>;
  transaction<T>(step: (tx: TxHandle) => Promise<T>): Promise<T>;
}

/**
 * Brings the database to the newest version: each due migration in its own transaction, stamped with its
 * version; stops at the first failure, so the version never moves past a migration that did not apply.
 */
export async function runMigrations(
  db: MigrationTarget,
  migrations: readonly Migration[] = MIGRATIONS,
): Promise<MigrationOutcome> {
  for (let i = 0; i < migrations.length; i++) {
    if (migrations[i].version !== i + 1) {
      return {
        fromVersion: -1,
        toVersion: -1,
        applied: [],
        ok: false,
        error: `Migration #${i} has version ${migrations[i].version}, expected ${i + 1}`,
      };
    }
  }
  const fromVersion = await db.getSchemaVersion();
  const applied: number[] = [];
  for (const migration of migrations) {
    if (migration.version <= fromVersion) continue;
    try {
      await db.transaction(async (tx) => {
        await migration.up(tx);
        await tx.exec(`PRAGMA user_version = ${Math.trunc(migration.version)}`);
      });
    } catch (e) {
      return { fromVersion, toVersion: await db.getSchemaVersion(), applied, ok: false, error: errorText(e) };
    }
    applied.push(migration.version);
  }
  return { fromVersion, toVersion: await db.getSchemaVersion(), applied, ok: true };
}

/** The newest schema version this build knows. */
export const LATEST_VERSION = MIGRATIONS[MIGRATIONS.length - 1].version;
