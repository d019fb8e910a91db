import { DestroyRef, effect, inject, Injectable, signal, untracked } from '@angular/core';

import { AuthService } from '../../auth/auth.service';
import { NetworkService } from '../../native/network.service';
import { trackEvent } from '../../telemetry/telemetry';
import { SYNC_ENV, syncHeaders, type SyncEnv, type SyncOp, type SyncOpKind, type SyncResult } from './sync-session';

/** Delay before a row is pushed again, by the attempts it has used (the last one for 5 and more). */
export const BACKOFF_MS = [0, 1_000, 2_000, 4_000, 8_000, 16_000] as const;
export const MAX_ATTEMPTS = 5;
export const PUSH_SLICE = 100;
export const PUSH_TIMEOUT_MS = 15_000;
export const COUNTS_INTERVAL_MS = 10_000;

export type OutboxStatus = 'pending' | 'synced' | 'conflict' | 'failed';

export interface OutboxEntry {
  id: number;
  accountId: string | null;
  companyId: string | null;
  tableName: string;
  rowId: string;
  op: SyncOpKind;
  payload: Record<string, unknown>;
  attempts: number;
  lastError: string | null;
  syncedAt: number | null;
  createdAt: number;
  lastAttemptedAt: number | null;
  status: OutboxStatus;
}

export interface OutboxResolvers {
  ok(serverRow: Record<string, unknown> | null, entry: OutboxEntry): void | Promise<void>;
  conflict(serverRow: Record<string, unknown> | null, entry: OutboxEntry): void | Promise<void>;
  failed(message: string, entry: OutboxEntry): void | Promise<void>;
}

interface OutboxRow {
  id: number;
  account_id: string | null;
  company_id: string | null;
  table_name: string;
  row_id: string;
  op: string;
  payload: string;
  attempts: number;
  last_error: string | null;
  synced_at: number | null;
  created_at: number;
  last_attempted_at: number | null;
}

export function entryStatus(e: Pick<OutboxEntry, 'attempts' | 'lastError' | 'syncedAt'>): OutboxStatus {
  if (e.attempts >= MAX_ATTEMPTS && e.lastError && e.lastError !== 'conflict') return 'failed';
  if (e.syncedAt !== null) return e.lastError === 'conflict' ? 'conflict' : 'synced';
  return 'pending';
}

function parsePayload(text: string): Record<string, unknown> {
  try {
    const v = JSON.parse(text) as unknown;
    return v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

function toEntry(r: OutboxRow): OutboxEntry {
  const num = (v: unknown) => (v === null || v === undefined ? null : Number(v));
  const e = {
    id: Number(r.id),
    accountId: r.account_id ?? null,
    companyId: r.company_id ?? null,
    tableName: String(r.table_name),
    rowId: String(r.row_id),
    op: r.op as SyncOpKind,
    payload: parsePayload(String(r.payload)),
    attempts: Number(r.attempts),
    lastError: r.last_error ?? null,
    syncedAt: num(r.synced_at),
    createdAt: Number(r.created_at),
    lastAttemptedAt: num(r.last_attempted_at),
  };
  return { ...e, status: entryStatus(e) };
}

/** The operation sent for a row: `client_updated_at` travels beside the payload, never inside it. */
export function syncOpOf(e: OutboxEntry): SyncOp {
  const { client_updated_at: stamp, ...payload } = e.payload;
  return {
    table: e.tableName,
    op: e.op,
    id: e.rowId,
    payload,
    client_updated_at: typeof stamp === 'number' && Number.isFinite(stamp) ? stamp : e.createdAt,
  };
}

type PushOutcome =
  | { kind: 'network' }
  | { kind: 'unauthorised' }
  | { kind: 'failure'; text: string }
  | { kind: 'results'; results: SyncResult[] };

const COLUMNS =
  'id, account_id, company_id, table_name, row_id, op, payload, attempts, last_error, synced_at, created_at, last_attempted_at';

/**
 * The queue of local changes waiting for the service. Rows are bound to the account and company that made
 * them and pushed in recording order; a refused row backs off and is given up after its fifth failure.
 */
export class OutboxCore {
  private readonly pending = signal(0);
  private readonly failed = signal(0);
  readonly pendingCount = this.pending.asReadonly();
  readonly failedCount = this.failed.asReadonly();

  private readonly resolvers = new Map<string, OutboxResolvers>();
  private online: boolean;
  private running: Promise<void> | null = null;
  private again = false;
  private dueTimer: ReturnType<typeof setTimeout> | null = null;
  private offlineSince: number | null = null;
  /** Asked after a push found the network down; answers whether the device is online again. */
  recheckNetwork: (() => Promise<boolean>) | null = null;

  constructor(
    private readonly env: SyncEnv,
    private readonly track: (name: string, props: Record<string, unknown>) => void = trackEvent,
  ) {
    this.online = typeof navigator === 'undefined' || !('onLine' in navigator) ? true : navigator.onLine;
  }

  get isOnline(): boolean {
    return this.online;
  }

  registerResolvers(table: string, resolvers: OutboxResolvers): void {
    this.resolvers.set(table, resolvers);
  }

  async enqueue(tableName: string, rowId: string, op: SyncOpKind, payload?: Record<string, unknown>): Promise<number | null> {
    const user = this.env.session.user();
    if (!user?.id || !user.companyId) return null;
    try {
      const db = await this.env.db();
      if (!db) return null;
      const res = await db.exec(
        `INSERT INTO outbox(table_name, row_id, op, payload, attempts, last_error, synced_at, created_at, account_id, company_id)
         VALUES (?, ?, ?, ?, 0, NULL, NULL, ?, ?, ?)`,
        [tableName, rowId, op, JSON.stringify(payload ?? {}), this.env.now(), user.id, user.companyId],
      );
      await this.refreshCounts();
      if (this.online) void this.drainAll();
      return res.lastInsertId ?? null;
    } catch (e) {
      console.error('[Outbox] enqueue failed:', e);
      return null;
    }
  }

  drainAll(): Promise<void> {
    if (this.running) {
      this.again = true;
      return this.running;
    }
    this.running = (async () => {
      try {
        do {
          this.again = false;
          await this.pass();
        } while (this.again);
      } finally {
        this.running = null;
      }
    })();
    return this.running;
  }

  /** Settles when the running drain, if any, has finished. */
  idle(): Promise<void> {
    return this.running ?? Promise.resolve();
  }

  /**
   * Puts an entry back to pending. A failed change the user retries is sent as made now: the user saw the
   * service's copy stay behind their edit and chose to send it again.
   */
  async retry(id: number): Promise<boolean> {
    const db = await this.env.db();
    if (!db) return false;
    try {
      await db.exec(
        `UPDATE outbox SET payload = CASE
           WHEN attempts >= ? AND last_error IS NOT NULL AND last_error != 'conflict' AND json_valid(payload)
           THEN json_set(payload, '$.client_updated_at', ?) ELSE payload END,
           attempts = 0, last_error = NULL, synced_at = NULL, last_attempted_at = NULL WHERE id = ?`,
        [MAX_ATTEMPTS, this.env.now(), id],
      );
      await this.refreshCounts();
      void this.drainAll();
      return true;
    } catch (e) {
      console.error('[Outbox] retry failed:', e);
      return false;
    }
  }

  async listEntries(): Promise<OutboxEntry[]> {
    try {
      const db = await this.env.db();
      if (!db) return [];
      return (await db.query<OutboxRow & Record<string, unknown>>(`SELECT ${COLUMNS} FROM outbox ORDER BY id DESC`)).map(toEntry);
    } catch (e) {
      console.error('[Outbox] listEntries failed:', e);
      return [];
    }
  }

  /**
   * Row ids whose local changes the service does not hold yet, with the highest such row number for each: rows
   * still pending, and failed rows, which keep their edit until the user retries them.
   */
  async unsettledRows(tableName: string): Promise<Map<string, number>> {
    const out = new Map<string, number>();
    try {
      const db = await this.env.db();
      if (!db) return out;
      const rows = await db.query<{ row_id: string; top: number }>(
        `SELECT row_id, MAX(id) AS top FROM outbox
         WHERE table_name = ? AND (synced_at IS NULL OR (attempts >= ? AND last_error IS NOT NULL AND last_error != 'conflict'))
         GROUP BY row_id`,
        [tableName, MAX_ATTEMPTS],
      );
      for (const r of rows) out.set(String(r.row_id), Number(r.top));
    } catch (e) {
      console.warn('[Outbox] read unsettled rows failed:', e);
    }
    return out;
  }

  async refreshCounts(): Promise<void> {
    try {
      const db = await this.env.db();
      if (!db) {
        this.pending.set(0);
        this.failed.set(0);
        return;
      }
      const [p] = await db.query<{ n: number }>('SELECT COUNT(*) AS n FROM outbox WHERE synced_at IS NULL');
      const [f] = await db.query<{ n: number }>(
        "SELECT COUNT(*) AS n FROM outbox WHERE attempts >= ? AND last_error IS NOT NULL AND last_error != 'conflict'",
        [MAX_ATTEMPTS],
      );
      this.pending.set(Number(p?.n ?? 0));
      this.failed.set(Number(f?.n ?? 0));
    } catch {
      // Counters are advisory.
    }
  }

  /** The browser's online and offline events. */
  setBrowserOnline(online: boolean): void {
    const was = this.online;
    this.online = online;
    if (online && !was) void this.drainAll();
  }

  /** A change of the network service's answer. */
  networkChanged(online: boolean): void {
    const was = this.online;
    this.online = online;
    if (was && !online) {
      this.offlineSince = this.env.now();
      this.track('offline_mode_entered', { pending_ops: this.pendingCount() });
    } else if (!was && online) {
      if (this.offlineSince !== null) this.track('offline_mode_exited', { duration_ms: this.env.now() - this.offlineSince });
      this.offlineSince = null;
      void this.drainAll();
    }
  }

  /** The 10 s tick: recount, and push anything that is due (a stalled queue starts again here). */
  async tick(): Promise<void> {
    await this.refreshCounts();
    if (!this.online && this.recheckNetwork) {
      if (await this.recheckNetwork().catch(() => false)) this.online = true;
    }
    if (this.online && this.pendingCount() > 0) void this.drainAll();
  }

  dispose(): void {
    if (this.dueTimer) clearTimeout(this.dueTimer);
    this.dueTimer = null;
  }

  private authorised(): boolean {
    const user = this.env.session.user();
    if (!user?.id || !user.companyId) return false;
    return !!this.env.session.accessToken() || this.env.session.cookieSession();
  }

  private async pass(): Promise<void> {
    if (!this.online || !this.authorised()) return;
    const db = await this.env.db();
    if (!db) return;
    const user = this.env.session.user()!;
    let rows: OutboxEntry[];
    try {
      rows = (
        await db.query<OutboxRow & Record<string, unknown>>(
          `SELECT ${COLUMNS} FROM outbox WHERE account_id = ? AND company_id = ? AND synced_at IS NULL AND attempts < ? ORDER BY id`,
          [user.id, user.companyId, MAX_ATTEMPTS],
        )
      ).map(toEntry);
    } catch (e) {
      console.error('[Outbox] read pending failed:', e);
      return;
    }
    const start = this.env.now();
    const dueAt = (e: OutboxEntry) => (e.lastAttemptedAt ?? e.createdAt) + BACKOFF_MS[Math.min(e.attempts, BACKOFF_MS.length - 1)];
    const due = rows.filter((e) => dueAt(e) <= start);
    for (let i = 0; i < due.length; i += PUSH_SLICE) {
      const slice = due.slice(i, i + PUSH_SLICE);
      const stamp = this.env.now();
      for (const e of slice) {
        try {
          await db.exec('UPDATE outbox SET last_attempted_at = ? WHERE id = ?', [stamp, e.id]);
          e.lastAttemptedAt = stamp;
        } catch (err) {
          console.error('[Outbox] stamp last_attempted_at failed:', err);
        }
      }
      const outcome = await this.push(slice);
      if (outcome.kind === 'network') {
        this.online = false;
        await this.refreshCounts();
        this.afterNetworkLoss();
        return;
      }
      if (outcome.kind === 'unauthorised') break;
      if (outcome.kind === 'failure') {
        for (const e of slice) await this.settle(e, undefined, outcome.text);
        continue;
      }
      const byId = new Map<string, SyncResult>();
      for (const r of outcome.results) if (r && typeof r === 'object') byId.set(String(r.id), r);
      for (const e of slice) await this.settle(e, byId.get(e.rowId));
    }
    await this.refreshCounts();
    this.armDueTimer(db);
  }

  /** After a lost connection the flag is set again by the next connectivity answer that says online. */
  private afterNetworkLoss(): void {
    const recheck = this.recheckNetwork;
    if (!recheck) return;
    void recheck()
      .then((online) => {
        if (online) this.online = true;
      })
      .catch(() => undefined);
  }

  /** A timer that drains when the earliest backing-off row becomes due. */
  private armDueTimer(db: NonNullable<Awaited<ReturnType<SyncEnv['db']>>>): void {
    const user = this.env.session.user();
    if (!user) return;
    void db
      .query<{ at: number | null; attempts: number }>(
        'SELECT COALESCE(last_attempted_at, created_at) AS at, attempts FROM outbox WHERE account_id = ? AND company_id = ? AND synced_at IS NULL AND attempts > 0 AND attempts < ?',
        [user.id, user.companyId, MAX_ATTEMPTS],
      )
      .then((rows) => {
        if (!rows.length) return;
        const next = Math.min(...rows.map((r) => Number(r.at) + BACKOFF_MS[Math.min(Number(r.attempts), BACKOFF_MS.length - 1)]));
        if (this.dueTimer) clearTimeout(this.dueTimer);
        this.dueTimer = setTimeout(() => {
          this.dueTimer = null;
          void this.drainAll();
        }, Math.max(0, next - this.env.now()));
      })
      .catch(() => undefined);
  }

  private async push(slice: OutboxEntry[]): Promise<PushOutcome> {
    const controller = new AbortController();
    const timer = setTimeout(() => controller.abort(), PUSH_TIMEOUT_MS);
    let res: Response;
    let body: string;
    try {
      res = await this.env.fetch(`${this.env.apiBase}/sync/push`, {
        method: 'POST',
        credentials: 'include',
        headers: syncHeaders(this.env.session, true),
        body: JSON.stringify({ ops: slice.map(syncOpOf) }),
        signal: controller.signal,
      });
      body = await res.text().catch(() => '');
    } catch (e) {
      console.warn('[Outbox] push fetch failed:', e);
      return { kind: 'network' };
    } finally {
      clearTimeout(timer);
    }
    if (res.status === 401 || res.status === 403) return { kind: 'unauthorised' };
    if (res.status < 200 || res.status > 299) {
      return { kind: 'failure', text: body ? `HTTP ${res.status}: ${body.slice(0, 120)}` : `HTTP ${res.status}` };
    }
    let json: unknown;
    try {
      json = JSON.parse(body);
    } catch {
      return { kind: 'failure', text: 'invalid JSON response' };
    }
    const results = (json as { results?: unknown } | null)?.results;
    if (!Array.isArray(results)) return { kind: 'failure', text: 'empty response' };
    return { kind: 'results', results: results as SyncResult[] };
  }

  private async settle(e: OutboxEntry, result: SyncResult | undefined, sliceText?: string): Promise<void> {
    const db = await this.env.db();
    if (!db) return;
    const resolvers = this.resolvers.get(e.tableName);
    const row = result?.serverRow && typeof result.serverRow === 'object' ? result.serverRow : null;
    if (result?.status === 'ok') {
      try {
        await db.exec('UPDATE outbox SET synced_at = ?, last_error = NULL WHERE id = ?', [this.env.now(), e.id]);
      } catch (err) {
        console.error('[Outbox] mark synced failed:', err);
      }
      try {
        await resolvers?.ok(row, e);
      } catch (err) {
        console.error('[Outbox] resolvers.ok threw:', err);
      }
      return;
    }
    if (result?.status === 'conflict') {
      this.track('sync_conflict', { table: e.tableName, op: e.op });
      try {
        await db.exec("UPDATE outbox SET synced_at = ?, last_error = 'conflict' WHERE id = ?", [this.env.now(), e.id]);
      } catch (err) {
        console.error('[Outbox] mark conflict failed:', err);
      }
      try {
        await resolvers?.conflict(row, e);
      } catch (err) {
        console.error('[Outbox] resolvers.conflict threw:', err);
      }
      return;
    }
    const text = result?.message || sliceText || 'unknown sync error';
    const attempts = e.attempts + 1;
    try {
      if (attempts >= MAX_ATTEMPTS) {
        await db.exec('UPDATE outbox SET attempts = ?, last_error = ?, synced_at = ? WHERE id = ?', [attempts, text, this.env.now(), e.id]);
      } else {
        await db.exec('UPDATE outbox SET attempts = ?, last_error = ? WHERE id = ?', [attempts, text, e.id]);
      }
    } catch (err) {
      console.error('[Outbox] persist error state failed:', err);
    }
    if (attempts >= MAX_ATTEMPTS) {
      try {
        await resolvers?.failed(text, { ...e, attempts, lastError: text });
      } catch (err) {
        console.error('[Outbox] resolvers.failed threw:', err);
      }
    }
  }
}

/** The page's outbox: follows the browser, the network service and the end of offline mode. */
@Injectable({ providedIn: 'root' })
export class Outbox extends OutboxCore {
  constructor() {
    super(inject(SYNC_ENV));
    const network = inject(NetworkService);
    const auth = inject(AuthService);
    this.recheckNetwork = () => network.recheck();
    const onOnline = () => this.setBrowserOnline(true);
    const onOffline = () => this.setBrowserOnline(false);
    try {
      window.addEventListener('online', onOnline);
      window.addEventListener('offline', onOffline);
    } catch (e) {
      console.warn('[Outbox] online listener bind failed:', e);
    }
    let lastNetwork: boolean | null = null;
    effect(() => {
      const online = network.isOnline();
      untracked(() => {
        if (lastNetwork !== null && online !== lastNetwork) this.networkChanged(online);
        lastNetwork = online;
      });
    });
    let wasOffline = false;
    effect(() => {
      const offline = auth.offlineMode();
      untracked(() => {
        if (wasOffline && !offline) void this.drainAll();
        wasOffline = offline;
      });
    });
    const startTimer = setTimeout(() => {
      void this.refreshCounts().then(() => this.drainAll());
    }, 0);
    const interval = setInterval(() => void this.tick(), COUNTS_INTERVAL_MS);
    inject(DestroyRef).onDestroy(() => {
      clearTimeout(startTimer);
      clearInterval(interval);
      this.dispose();
      window.removeEventListener('online', onOnline);
      window.removeEventListener('offline', onOffline);
    });
  }
}
