// The testbed's store: one SQLite file in the data folder. Times are epoch milliseconds.
import Database from 'better-sqlite3';
import { generateKeyPairSync, randomUUID } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

export type DB = Database.Database;

const SCHEMA = `
CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS companies (id TEXT PRIMARY KEY, name TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS users (
  id TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE, first_name TEXT NOT NULL, last_name TEXT NOT NULL,
  image_url TEXT, company_id TEXT REFERENCES companies(id), company_role TEXT, platform_role TEXT,
  wexly_role TEXT);
CREATE TABLE IF NOT EXISTS idp_sessions (id TEXT PRIMARY KEY, user_id TEXT NOT NULL, created_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS auth_codes (
  code TEXT PRIMARY KEY, client_id TEXT NOT NULL, redirect_uri TEXT NOT NULL, challenge TEXT NOT NULL,
  user_id TEXT NOT NULL, scope TEXT, expires_at INTEGER NOT NULL, used INTEGER NOT NULL DEFAULT 0, sid TEXT);
CREATE TABLE IF NOT EXISTS sessions (
  sid TEXT PRIMARY KEY, user_id TEXT NOT NULL, client_id TEXT NOT NULL, created_at INTEGER NOT NULL,
  revoked_at INTEGER);
CREATE TABLE IF NOT EXISTS refresh_tokens (
  token_hash TEXT PRIMARY KEY, sid TEXT NOT NULL, created_at INTEGER NOT NULL, used INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS bff_browsers (id TEXT PRIMARY KEY, csrf TEXT NOT NULL, active_slot INTEGER);
CREATE TABLE IF NOT EXISTS bff_slots (
  browser_id TEXT NOT NULL, slot INTEGER NOT NULL, user_id TEXT NOT NULL, sid TEXT NOT NULL,
  PRIMARY KEY (browser_id, slot));
CREATE TABLE IF NOT EXISTS bff_pending (
  state TEXT PRIMARY KEY, browser_id TEXT NOT NULL, verifier TEXT NOT NULL, return_to TEXT NOT NULL,
  slot INTEGER, created_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS projects (
  id TEXT PRIMARY KEY, user_id TEXT NOT NULL, name TEXT NOT NULL, color TEXT, description TEXT, icon TEXT,
  template TEXT, sort_order INTEGER NOT NULL DEFAULT 0, created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS folders (
  id TEXT PRIMARY KEY, user_id TEXT NOT NULL, project_id TEXT, name TEXT NOT NULL,
  sort_order INTEGER NOT NULL DEFAULT 0, created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL,
  deleted_at INTEGER, seq INTEGER NOT NULL, writer TEXT);
CREATE INDEX IF NOT EXISTS folders_sync ON folders(user_id, seq);
CREATE TABLE IF NOT EXISTS notes (
  id TEXT PRIMARY KEY, user_id TEXT NOT NULL, title TEXT NOT NULL DEFAULT '', content TEXT NOT NULL DEFAULT '',
  folder_id TEXT, project_id TEXT, is_pinned INTEGER NOT NULL DEFAULT 0, is_trashed INTEGER NOT NULL DEFAULT 0,
  is_compiled_truth INTEGER NOT NULL DEFAULT 0, action_required INTEGER NOT NULL DEFAULT 0, action_due TEXT,
  tags TEXT, read_state TEXT NOT NULL DEFAULT 'unread', read_at INTEGER, origin TEXT, priority TEXT,
  curation_status TEXT, doc_type TEXT, created_by TEXT, edit_source TEXT, last_edited_by_user_id TEXT,
  last_edited_by_name TEXT, version_hash TEXT, created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL,
  deleted_at INTEGER, seq INTEGER NOT NULL, writer TEXT);
CREATE INDEX IF NOT EXISTS notes_sync ON notes(user_id, seq);
CREATE TABLE IF NOT EXISTS revisions (
  id TEXT PRIMARY KEY, note_id TEXT NOT NULL, title TEXT NOT NULL, content TEXT NOT NULL,
  word_count INTEGER NOT NULL, edit_source TEXT, edited_by_name TEXT, change_summary TEXT,
  created_at INTEGER NOT NULL, writer TEXT);
CREATE INDEX IF NOT EXISTS revisions_note ON revisions(note_id, created_at);
CREATE TABLE IF NOT EXISTS preferences (user_id TEXT PRIMARY KEY, data TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS notifications (
  id TEXT PRIMARY KEY, user_id TEXT NOT NULL, type TEXT NOT NULL, message TEXT NOT NULL,
  is_read INTEGER NOT NULL DEFAULT 0, created_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS access_requests (
  id TEXT PRIMARY KEY, user_id TEXT NOT NULL, app_id TEXT NOT NULL, message TEXT, created_at INTEGER NOT NULL);
`;

/** Every table holding seeded or user data; a reset empties them and seeds again. */
const DATA_TABLES = [
  'access_requests', 'notifications', 'preferences', 'revisions', 'notes', 'folders', 'projects',
  'bff_pending', 'bff_slots', 'bff_browsers', 'refresh_tokens', 'sessions', 'auth_codes', 'idp_sessions',
  'users', 'companies',
];

export const COMPANY = { id: 'c0000000-0000-4000-8000-000000000001', name: 'Demo Company' };

export interface SeedUser {
  key: string;
  id: string;
  email: string;
  firstName: string;
  lastName: string;
  companyRole: string;
  /** Null: the account may not use Wexly (the access-required road). */
  wexlyRole: string | null;
}

export const SEED_USERS: SeedUser[] = [
  {
    key: 'ADA', id: 'a0000000-0000-4000-8000-000000000001', email: 'ada@wexly.test', firstName: 'Ada',
    lastName: 'Lovelace', companyRole: 'company_admin', wexlyRole: 'admin',
  },
  {
    key: 'GRACE', id: 'a0000000-0000-4000-8000-000000000002', email: 'grace@wexly.test', firstName: 'Grace',
    lastName: 'Hopper', companyRole: 'member', wexlyRole: 'member',
  },
  {
    key: 'EMMY', id: 'a0000000-0000-4000-8000-000000000003', email: 'emmy@wexly.test', firstName: 'Emmy',
    lastName: 'Noether', companyRole: 'member', wexlyRole: null,
  },
];

export function openDb(dataDir: string): DB {
  fs.mkdirSync(dataDir, { recursive: true });
  const db = new Database(path.join(dataDir, 'testbed.sqlite'));
  db.pragma('journal_mode = WAL');
  db.pragma('synchronous = NORMAL');
  db.exec(SCHEMA);
  if (!db.prepare("SELECT 1 FROM meta WHERE key = 'signing_key'").get()) {
    const { privateKey } = generateKeyPairSync('rsa', { modulusLength: 2048 });
    const pem = privateKey.export({ type: 'pkcs8', format: 'pem' }).toString();
    db.prepare("INSERT INTO meta(key, value) VALUES ('signing_key', ?)").run(pem);
  }
  if (!db.prepare("SELECT 1 FROM meta WHERE key = 'seeded'").get()) reseed(db, Date.now());
  return db;
}

export function reseed(db: DB, now: number): void {
  db.transaction(() => {
    for (const t of DATA_TABLES) db.exec(`DELETE FROM ${t}`);
    db.prepare("INSERT OR REPLACE INTO meta(key, value) VALUES ('seq', '0')").run();
    db.prepare('INSERT INTO companies(id, name) VALUES (?, ?)').run(COMPANY.id, COMPANY.name);
    for (const u of SEED_USERS) {
      db.prepare(
        `INSERT INTO users(id, email, first_name, last_name, image_url, company_id, company_role, platform_role, wexly_role)
         VALUES (?, ?, ?, ?, NULL, ?, ?, 'user', ?)`,
      ).run(u.id, u.email, u.firstName, u.lastName, COMPANY.id, u.companyRole, u.wexlyRole);
    }
    const ada = SEED_USERS[0];
    const projectId = 'b0000000-0000-4000-8000-000000000001';
    const folderId = 'f0000000-0000-4000-8000-000000000001';
    db.prepare(
      `INSERT INTO projects(id, user_id, name, color, description, icon, template, sort_order, created_at, updated_at)
       VALUES (?, ?, 'Demo project', 'blue', 'Notes to try the app with', NULL, NULL, 0, ?, ?)`,
    ).run(projectId, ada.id, now, now);
    db.prepare(
      `INSERT INTO folders(id, user_id, project_id, name, sort_order, created_at, updated_at, seq, writer)
       VALUES (?, ?, ?, 'Ideas', 0, ?, ?, ?, 'seed')`,
    ).run(folderId, ada.id, projectId, now, now, nextSeq(db));
    const seedNote = (id: string, userId: string, title: string, content: string, extra: { folderId?: string; projectId?: string } = {}) =>
      db.prepare(
        `INSERT INTO notes(id, user_id, title, content, folder_id, project_id, read_state, origin, created_by,
           edit_source, last_edited_by_user_id, last_edited_by_name, version_hash, created_at, updated_at, seq, writer)
         VALUES (?, ?, ?, ?, ?, ?, 'read', 'manual', 'user', 'ui', ?, ?, ?, ?, ?, ?, 'seed')`,
      ).run(id, userId, title, content, extra.folderId ?? null, extra.projectId ?? null, userId,
        userId === ada.id ? 'Ada Lovelace' : 'Grace Hopper', randomUUID(), now, now, nextSeq(db));
    seedNote('d0000000-0000-4000-8000-000000000001', ada.id, 'Getting started',
      '# Getting started\n\nThis note lives on the local testbed. Edit it, search for it, or make a new one.\n');
    seedNote('d0000000-0000-4000-8000-000000000002', ada.id, 'Analytical engine',
      'The engine weaves algebraic patterns just as the loom weaves flowers and leaves.\n',
      { folderId, projectId });
    seedNote('d0000000-0000-4000-8000-000000000003', SEED_USERS[1].id, 'Compiler notes',
      'A private note of the second demo user.\n');
    db.prepare(
      `INSERT INTO notifications(id, user_id, type, message, is_read, created_at) VALUES (?, ?, 'note_shared', ?, 0, ?)`,
    ).run('e0000000-0000-4000-8000-000000000001', ada.id, 'Grace Hopper shared a note with you', now);
    db.prepare("INSERT OR REPLACE INTO meta(key, value) VALUES ('seeded', '1')").run();
  })();
}

export function nextSeq(db: DB): number {
  const row = db.prepare("UPDATE meta SET value = CAST(value AS INTEGER) + 1 WHERE key = 'seq' RETURNING value").get() as
    | { value: string | number }
    | undefined;
  return Number(row?.value);
}
