// Runs in the page: the front end's own local-database adapters, timed around the calls the notes cache makes
// (one transaction of upserts, as a pull page writes them; the list's select). Bundled by run.mjs into a script
// that sets `window.__localDbBench`.
import { DESKTOP_CONNECTION, DesktopLocalDb } from '../../web/src/app/data/local-db/desktop-adapter';
import { LATEST_VERSION } from '../../web/src/app/data/local-db/migrations';
import type { LocalDbAdapter, Row } from '../../web/src/app/data/local-db/types';
import { WebLocalDb } from '../../web/src/app/data/local-db/web-adapter';

type Sql = { sql: string; params: unknown[] };
type Bridge = { invoke(command: string, args: Record<string, unknown>): Promise<unknown> };

let db: (LocalDbAdapter & { persistent?: boolean }) | null = null;

async function opened(adapter: LocalDbAdapter & { persistent?: boolean }): Promise<{ ok: boolean; persistent?: boolean }> {
  db = adapter;
  const ok = await adapter.open();
  return { ok, persistent: adapter.persistent };
}

const bench = {
  /**
   * The desktop adapter on the shell's bridge, as the front end builds it. The page opens and migrates the same
   * database when it starts; a second migration run beside it would collide, so this waits for that one first.
   */
  async openDesktop() {
    const bridge = (window as unknown as { __DESKTOP_INTERNALS__: Bridge }).__DESKTOP_INTERNALS__;
    const deadline = performance.now() + 20_000;
    for (;;) {
      await bridge.invoke('sql|load', { db: DESKTOP_CONNECTION });
      const rows = (await bridge.invoke('sql|select', { db: DESKTOP_CONNECTION, query: 'PRAGMA user_version', values: [] })) as Row[];
      if (Number(rows[0]?.['user_version']) >= LATEST_VERSION) break;
      if (performance.now() > deadline) throw new Error('the page did not migrate its local database within 20 s');
      await new Promise((r) => setTimeout(r, 50));
    }
    const answer = await opened(new DesktopLocalDb((command, args) => bridge.invoke(command, args ?? {})));
    return { ...answer, binary: typeof (bridge as { request?: unknown }).request === 'function' };
  },

  /** The web adapter on the built front end's SQLite worker. */
  openWeb(workerUrl: string) {
    return opened(new WebLocalDb(() => new Worker(workerUrl, { type: 'module' })));
  },

  /** One transaction of the statements, as the notes cache applies a pulled page; answers milliseconds. */
  async transaction(statements: Sql[]): Promise<number> {
    if (!db) throw new Error('not open');
    const adapter = db;
    // The notes cache's statements share one text per kind; statements that came through the driver carry a copy each.
    const texts = new Map<string, string>();
    for (const s of statements) {
      const held = texts.get(s.sql);
      if (held === undefined) texts.set(s.sql, s.sql);
      else s.sql = held;
    }
    const start = performance.now();
    await adapter.transaction(async (tx) => {
      for (const s of statements) await tx.exec(s.sql, s.params);
    });
    return performance.now() - start;
  },

  /** One select; answers milliseconds and the row count (a failed or timed-out query answers no rows). */
  async select(sql: string, params: unknown[]): Promise<{ ms: number; rows: number }> {
    if (!db) throw new Error('not open');
    const start = performance.now();
    const rows = await db.query(sql, params);
    return { ms: performance.now() - start, rows: rows.length };
  },
};

(window as unknown as { __localDbBench: typeof bench }).__localDbBench = bench;
