import { purgeOfflineCaches } from '../../sw/cache-rules';
import { localDb } from '../data/local-db/local-db';
import type { LocalDbAdapter } from '../data/local-db/types';
import { parseSnapshot, type SessionUser } from './session-user';

export const SNAPSHOT_KEY = 'wexly:auth-snapshot:user';
export const LEGACY_SNAPSHOT_KEY = 'wexly:auth-snapshot:bearer';

const UPSERT =
  'INSERT INTO auth_snapshot(key, value, updated_at) VALUES (?, ?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at';
const DELETE_KEY = 'DELETE FROM auth_snapshot WHERE key = ?';

/** The in-memory caches that hold a user's data besides the local database. */
export type UserDataCache = 'notes' | 'folders' | 'fallback' | 'drafts';

const CACHE_FAILURE_LOG: Record<UserDataCache, string> = {
  notes: '[Auth] clear notes in-memory cache failed:',
  folders: '[Auth] clear folders in-memory cache failed:',
  fallback: '[Auth] clear fallback mutation queue failed:',
  drafts: '[Auth] clear offline drafts failed:',
};

const cacheClearers = new Map<UserDataCache, () => void | Promise<void>>();

/**
 * The notes and folders caches, the fallback queue and the drafts store register how they are emptied, so that
 * a sign-out or a different user's sign-in leaves nothing of the previous user behind.
 */
export function registerUserDataCache(kind: UserDataCache, clear: () => void | Promise<void>): void {
  cacheClearers.set(kind, clear);
}

/** The local database the session code uses; replaceable for tests. */
export const userDataDb = {
  get: (): Promise<LocalDbAdapter | null> => localDb.getDb(),
};

export function readLocalSnapshot(): SessionUser | null {
  try {
    localStorage.removeItem(LEGACY_SNAPSHOT_KEY);
    return parseSnapshot(localStorage.getItem(SNAPSHOT_KEY));
  } catch (e) {
    console.warn('[auth:boot] localStorage snapshot read failed', e);
    return null;
  }
}

export function writeLocalSnapshot(user: SessionUser): void {
  try {
    localStorage.removeItem(LEGACY_SNAPSHOT_KEY);
    localStorage.setItem(SNAPSHOT_KEY, JSON.stringify(user));
  } catch (e) {
    console.warn('[Auth] persistSnapshotToLocalStorage failed:', e);
  }
}

export function removeLocalSnapshot(): void {
  try {
    localStorage.removeItem(SNAPSHOT_KEY);
    localStorage.removeItem(LEGACY_SNAPSHOT_KEY);
  } catch {
    // Storage is unavailable.
  }
}

/** Both copies of the snapshot: local storage, then the local table. */
export async function persistSnapshot(user: SessionUser): Promise<void> {
  writeLocalSnapshot(user);
  try {
    const db = await userDataDb.get();
    if (!db) return;
    await db.exec(UPSERT, ['user', JSON.stringify(user), Date.now()]);
    await db.exec(DELETE_KEY, ['bearer']);
  } catch (e) {
    console.warn('[Auth] persistSnapshot failed:', e);
  }
}

export async function loadSnapshotFromDb(): Promise<SessionUser | null> {
  try {
    const db = await userDataDb.get();
    if (!db) return null;
    const rows = await db.query<{ key: string; value: string }>('SELECT key, value FROM auth_snapshot');
    await db.exec(DELETE_KEY, ['bearer']);
    const row = rows.find((r) => r.key === 'user');
    return parseSnapshot(row ? String(row.value) : null);
  } catch (e) {
    console.warn('[Auth] loadSnapshotFromDb failed:', e);
    return null;
  }
}

/** Removes the signed-in user's snapshot rows but keeps the notes (a revoked session). */
export async function clearSnapshotRows(): Promise<void> {
  removeLocalSnapshot();
  try {
    const db = await userDataDb.get();
    if (!db) return;
    await db.exec(DELETE_KEY, ['user']);
    await db.exec(DELETE_KEY, ['bearer']);
  } catch (e) {
    console.warn('[Auth] endRevokedSession snapshot clear failed:', e);
  }
}

/** Removes every trace of the user's data from this device. */
export async function wipeLocalUserData(): Promise<void> {
  removeLocalSnapshot();
  try {
    const db = await userDataDb.get();
    if (db) {
      await db.transaction(async (tx) => {
        await tx.exec('DELETE FROM notes');
        await tx.exec('DELETE FROM folders');
        await tx.exec('DELETE FROM outbox');
        await tx.exec('DELETE FROM sync_state');
        await tx.exec('DELETE FROM auth_snapshot');
      });
    }
  } catch (e) {
    console.error('[Auth] wipeLocalUserData failed:', e);
  }
  for (const [kind, clear] of cacheClearers) {
    try {
      await clear();
    } catch (e) {
      console.warn(CACHE_FAILURE_LOG[kind], e);
    }
  }
  await purgeOfflineCaches();
}

/**
 * The local database holds one user's data, named by "owner_id". When it belongs to someone else (or to
 * nobody known while notes exist) it is wiped before the given user's data moves in.
 */
export async function enforceLocalOwner(userId: string): Promise<void> {
  try {
    const db = await userDataDb.get();
    if (!db) return;
    const rows = await db.query<{ value: string }>('SELECT value FROM auth_snapshot WHERE key = ?', ['owner_id']);
    const owner = rows.length ? String(rows[0].value ?? '') : '';
    let stale = owner !== '' && owner !== userId;
    if (!owner) {
      const notes = await db.query('SELECT 1 FROM notes LIMIT 1');
      stale = notes.length > 0;
    }
    if (stale) {
      console.warn('[Auth] local owner mismatch — wiping stale user cache', { owner: owner || null, userId });
      await wipeLocalUserData();
    }
    await db.exec(UPSERT, ['owner_id', userId, Date.now()]);
  } catch (e) {
    console.warn('[Auth] enforceLocalOwner failed:', e);
  }
}
