// Sync throughput: pulling 10,000 notes (20 pages) into the local database and pushing 1,000 queued edits,
// against a testbed started for the run. The pull is compared with plain SQL inserts of the same rows.
import '@angular/compiler';

import { spawn } from 'node:child_process';

import { fakeWorker, memoryDb } from '../../web/src/app/data/local-db/sqlite-test-support';
import { WebLocalDb } from '../../web/src/app/data/local-db/web-adapter';
import { FallbackQueueCore } from '../../web/src/app/data/sync/fallback-queue';
import { CachedNotesCore, noteUpsert, normaliseNote } from '../../web/src/app/data/sync/notes-cache';
import { OutboxCore } from '../../web/src/app/data/sync/outbox';
import type { SyncEnv } from '../../web/src/app/data/sync/sync-session';

const ROWS = 10_000;
const EDITS = 1_000;

interface Started {
  origin: string;
  users: { id: string; token: string; claims: { company?: { id?: string } } }[];
}

async function startTestbed(testbedDir: string) {
  const child = spawn(process.execPath, ['--import', 'tsx', 'src/service/ephemeral-cli.ts'], { cwd: testbedDir, stdio: ['pipe', 'pipe', 'inherit'] });
  const started = await new Promise<Started>((resolve, reject) => {
    let text = '';
    child.stdout.on('data', (b: Buffer) => {
      text += b.toString('utf8');
      const nl = text.indexOf('\n');
      if (nl >= 0) resolve(JSON.parse(text.slice(0, nl)) as Started);
    });
    child.on('exit', () => reject(new Error('testbed exited')));
  });
  return { started, stop: () => child.stdin.end() };
}

async function localDb(userId: string) {
  const mem = await memoryDb();
  const db = new WebLocalDb(() => fakeWorker(mem));
  if (!(await db.open())) throw new Error('local database did not open');
  await db.exec('INSERT INTO auth_snapshot(key, value, updated_at) VALUES (?, ?, ?)', ['user', JSON.stringify({ id: userId, email: 'b@x.test', companyId: 'c', roles: [] }), 1]);
  return { db, mem };
}

const rate = (n: number, ms: number) => Math.round((n / ms) * 1000);

async function main() {
  const testbedDir = process.argv[2] ?? '../testbed';
  const { started, stop } = await startTestbed(testbedDir);
  try {
    const user = started.users[0];
    const api = `${started.origin}/api`;
    const auth = { Authorization: `Bearer ${user.token}`, 'Content-Type': 'application/json' };
    const ids: string[] = [];
    for (let i = 0; i < ROWS; i += 500) {
      const ops = Array.from({ length: 500 }, (_, k) => {
        const id = crypto.randomUUID();
        ids.push(id);
        return { table: 'notes', op: 'insert', id, payload: { title: `Note ${i + k}`, content: 'Some text '.repeat(40) }, client_updated_at: Date.now() };
      });
      const res = await fetch(`${api}/sync/push`, { method: 'POST', headers: auth, body: JSON.stringify({ ops }) });
      if (!res.ok) throw new Error(`seeding failed: HTTP ${res.status}`);
    }

    // Baseline: the same rows as plain SQL in one transaction.
    const { mem: baseMem } = await localDb(user.id);
    const pulledRows = (await (await fetch(`${api}/sync/notes?since=0&limit=500`, { headers: auth })).json()) as { rows: Record<string, unknown>[] };
    const sample = normaliseNote(pulledRows.rows[0], Date.now(), user.id);
    let t = performance.now();
    baseMem.exec('BEGIN');
    for (let i = 0; i < ROWS; i++) {
      const s = noteUpsert({ ...sample, id: `base-${i}` });
      baseMem.exec(s.sql, s.params);
    }
    baseMem.exec('COMMIT');
    const baselineMs = performance.now() - t;

    // The pull through the notes cache: page requests, one transaction per page.
    const { db } = await localDb(user.id);
    let requests = 0;
    const env: SyncEnv = {
      db: async () => db,
      session: { user: () => ({ id: user.id, companyId: user.claims.company?.id ?? '' }), accessToken: () => user.token, cookieSession: () => false, csrfToken: () => null },
      apiBase: api,
      fetch: (i, init) => {
        requests++;
        return fetch(i, init);
      },
      now: () => Date.now(),
    };
    const outbox = new OutboxCore(env, () => undefined);
    const notes = new CachedNotesCore(env, outbox, new FallbackQueueCore(env, null));
    t = performance.now();
    await notes.refresh();
    const pullMs = performance.now() - t;
    const held = (await db.query<{ n: number }>('SELECT COUNT(*) AS n FROM notes'))[0].n;
    const pullRequests = requests;

    // 1,000 queued edits, recorded offline and pushed when the device is back.
    outbox.networkChanged(false);
    for (let i = 0; i < EDITS; i++) await notes.update(ids[i], { content: `Edited ${i}` });
    requests = 0;
    t = performance.now();
    // A lost connection (a reused socket the testbed already closed) re-arms as in the page: the next tick drains.
    outbox.recheckNetwork = async () => true;
    outbox.networkChanged(true);
    await outbox.idle();
    await outbox.refreshCounts();
    for (let tries = 0; outbox.pendingCount() > 0 && tries < 3; tries++) {
      await outbox.tick();
      await outbox.idle();
      await outbox.refreshCounts();
    }
    const pushMs = performance.now() - t;

    console.log(`plain SQL baseline: ${ROWS} rows in ${baselineMs.toFixed(0)} ms (${rate(ROWS, baselineMs)} rows/s)`);
    console.log(`pull: ${held} rows in ${pullMs.toFixed(0)} ms over ${pullRequests} requests (${rate(held, pullMs)} rows/s), ${(pullMs / baselineMs).toFixed(2)}x the baseline (target at most 3x)`);
    console.log(`push: ${EDITS} edits in ${pushMs.toFixed(0)} ms over ${requests} requests (${rate(EDITS, pushMs)} edits/s, target at most 10 requests), ${outbox.pendingCount()} left pending`);
  } finally {
    stop();
  }
}

await main();
process.exit(0);
