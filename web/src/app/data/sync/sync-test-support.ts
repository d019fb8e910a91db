// Test support: a real SQLite local database, a session, and a small stand-in for the sync endpoints.
import { WebLocalDb } from '../local-db/web-adapter';
import { fakeWorker, memoryDb, type MemoryDb } from '../local-db/sqlite-test-support';
import type { LocalDbAdapter } from '../local-db/types';
import type { SyncEnv, SyncOp, SyncSession, SyncUser } from './sync-session';

export const API = 'http://service.test/api';

export interface TestSession extends SyncSession {
  current: SyncUser | null;
  token: string | null;
  cookie: boolean;
}

export function testSession(user: SyncUser | null = { id: 'u1', companyId: 'c1' }): TestSession {
  const s: TestSession = {
    current: user,
    token: 'tok',
    cookie: false,
    user: () => s.current,
    accessToken: () => s.token,
    cookieSession: () => s.cookie,
    csrfToken: () => null,
  };
  return s;
}

export async function openLocalDb(userId: string | null = 'u1'): Promise<{ db: LocalDbAdapter; mem: MemoryDb }> {
  const mem = await memoryDb();
  const db = new WebLocalDb(() => fakeWorker(mem));
  if (!(await db.open())) throw new Error('local database did not open');
  if (userId) {
    await db.exec('INSERT INTO auth_snapshot(key, value, updated_at) VALUES (?, ?, ?)', [
      'user',
      JSON.stringify({ id: userId, email: `${userId}@x.test`, firstName: '', lastName: '', avatarUrl: null, companyId: 'c1', roles: [] }),
      1,
    ]);
  }
  return { db, mem };
}

export interface Clock {
  now: number;
}

export function testEnv(db: LocalDbAdapter | null, fetchFn: typeof fetch, session = testSession(), clock: Clock = { now: 1_000_000 }): SyncEnv {
  return { db: async () => db, session, apiBase: API, fetch: fetchFn, now: () => clock.now };
}

export interface Sent {
  method: string;
  url: string;
  headers: Record<string, string>;
  body: unknown;
}

type Answer = { status: number; body: string } | 'network';

/**
 * The service's sync endpoints over an in-memory table: pushes apply in order and answer one result per
 * op; pulls page by an integer change sequence. `next` queues canned answers for the coming requests.
 */
export class FakeSyncService {
  readonly sent: Sent[] = [];
  readonly next: Answer[] = [];
  readonly notes = new Map<string, Record<string, unknown> & { seq: number }>();
  readonly folders = new Map<string, Record<string, unknown> & { seq: number }>();
  seq = 0;
  pageSize = 500;
  refuse = new Map<string, { status: string; message?: string; serverRow?: unknown }>();
  failPullAt: { call: number; status: number } | null = null;
  private pulls = 0;

  readonly fetch: typeof fetch = async (input, init) => {
    const url = String(input);
    const headers = { ...((init?.headers as Record<string, string>) ?? {}) };
    const body = init?.body ? (JSON.parse(String(init.body)) as unknown) : undefined;
    this.sent.push({ method: init?.method ?? 'GET', url, headers, body });
    const canned = this.next.shift();
    if (canned === 'network') throw new TypeError('Failed to fetch');
    if (canned) return new Response(canned.body, { status: canned.status });
    const u = new URL(url);
    if (u.pathname.endsWith('/sync/push')) return this.json(this.push((body as { ops: SyncOp[] }).ops));
    const table = u.pathname.endsWith('/sync/notes') ? this.notes : u.pathname.endsWith('/sync/folders') ? this.folders : null;
    if (table) {
      this.pulls++;
      if (this.failPullAt && this.failPullAt.call === this.pulls) return new Response('', { status: this.failPullAt.status });
      const since = Number(u.searchParams.get('since'));
      const limit = Math.min(Number(u.searchParams.get('limit')), this.pageSize);
      const all = [...table.values()].filter((r) => r.seq > since).sort((a, b) => a.seq - b.seq);
      const page = all.slice(0, limit);
      const cursor = page.length ? page[page.length - 1].seq : since;
      return this.json({ rows: page.map(({ seq: _s, ...r }) => r), next_cursor: cursor, has_more: all.length > page.length });
    }
    return new Response('not found', { status: 404 });
  };

  get pushes(): SyncOp[][] {
    return this.sent.filter((s) => s.url.endsWith('/sync/push')).map((s) => (s.body as { ops: SyncOp[] }).ops);
  }

  put(table: 'notes' | 'folders', row: Record<string, unknown>): void {
    (table === 'notes' ? this.notes : this.folders).set(String(row['id']), { ...row, seq: ++this.seq });
  }

  private push(ops: SyncOp[]) {
    return {
      results: ops.map((op) => {
        const refusal = this.refuse.get(op.id);
        if (refusal) return { id: op.id, ...refusal };
        const prev = this.notes.get(op.id);
        const row = { ...(prev ?? { id: op.id, userId: 'u1', createdAt: op.client_updated_at }), ...op.payload, updatedAt: op.client_updated_at + 1 };
        this.put('notes', row);
        const { seq: _s, ...serverRow } = this.notes.get(op.id)!;
        return { id: op.id, status: 'ok', serverRow };
      }),
    };
  }

  private json(v: unknown): Response {
    return new Response(JSON.stringify(v), { status: 200, headers: { 'Content-Type': 'application/json' } });
  }
}
