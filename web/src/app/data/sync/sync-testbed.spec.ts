// The caches and the outbox against a real testbed, started for this file in its own process.
import { FallbackQueueCore } from './fallback-queue';
import { CachedNotesCore } from './notes-cache';
import { OutboxCore } from './outbox';
import { openLocalDb, testSession, type TestSession } from './sync-test-support';
import type { SyncEnv } from './sync-session';

interface Started {
  origin: string;
  users: { id: string; email: string; token: string; claims: { company?: { id?: string } } }[];
}

type ChildProcess = { stdout: { on(e: 'data', f: (b: Uint8Array) => void): void }; stdin: { end(): void }; kill(): void; on(e: string, f: () => void): void };
const nodeModule = <T>(name: string) => import(/* @vite-ignore */ 'node:' + name) as Promise<T>;

let child: ChildProcess | null = null;
let tb: Started | null = null;
let available = true;

beforeAll(async () => {
  const fs = await nodeModule<{ existsSync(p: string): boolean }>('fs');
  available = fs.existsSync('../testbed/node_modules/tsx');
  if (!available) {
    console.warn('testbed dependencies are not installed; run scripts/deps');
    return;
  }
  const cp = await nodeModule<{ spawn(cmd: string, args: string[], o: object): ChildProcess }>('child_process');
  child = cp.spawn((globalThis as unknown as { process: { execPath: string } }).process.execPath, ['--import', 'tsx', 'src/service/ephemeral-cli.ts'], { cwd: '../testbed', stdio: ['pipe', 'pipe', 'inherit'] });
  tb = await new Promise<Started>((resolve, reject) => {
    let text = '';
    child!.stdout.on('data', (b) => {
      text += new TextDecoder().decode(b);
      const nl = text.indexOf('\n');
      if (nl >= 0) resolve(JSON.parse(text.slice(0, nl)) as Started);
    });
    child!.on('exit', () => reject(new Error('testbed exited')));
  });
}, 60_000);

afterAll(() => {
  child?.stdin.end();
});

async function client(userIndex = 0) {
  const u = tb!.users[userIndex];
  const { db } = await openLocalDb(u.id);
  const session: TestSession = testSession({ id: u.id, companyId: u.claims.company?.id ?? '' });
  session.token = u.token;
  const env: SyncEnv = { db: async () => db, session, apiBase: `${tb!.origin}/api`, fetch: (i, init) => fetch(i, init), now: () => Date.now() };
  const outbox = new OutboxCore(env, () => undefined);
  const notes = new CachedNotesCore(env, outbox, new FallbackQueueCore(env, null));
  return { db, outbox, notes, u };
}

async function serviceNote(token: string, id: string) {
  const res = await fetch(`${tb!.origin}/api/notes/${id}`, { headers: { Authorization: `Bearer ${token}` } });
  return (await res.json()) as { title: string; content: string };
}

describe('sync against the testbed', () => {
  it('offline edits reach the service once the device is back, and nothing stays pending', async ({ skip }) => {
    if (!available) skip();
    const { outbox, notes, u } = await client();
    outbox.networkChanged(false);
    const n = await notes.create({ title: '', content: '' });
    await notes.update(n.id, { title: 'Written offline' });
    await notes.update(n.id, { content: 'Both fields survive' });
    outbox.networkChanged(true);
    await vi.waitFor(() => expect(outbox.pendingCount()).toBe(0), { timeout: 10_000 });
    expect(await serviceNote(u.token, n.id)).toMatchObject({ title: 'Written offline', content: 'Both fields survive' });
  });

  it('another writer\'s change arrives by pull, and a conflict answers with the service row', async ({ skip }) => {
    if (!available) skip();
    const { outbox, notes } = await client();
    const n = await notes.create({ title: 'Shared', content: 'mine' });
    await vi.waitFor(() => expect(outbox.pendingCount()).toBe(0), { timeout: 10_000 });
    const remote = await fetch(`${tb!.origin}/__testbed/remote-edit`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ noteId: n.id, content: 'from another device' }),
    });
    expect(remote.ok).toBe(true);

    // An edit based on the older copy is refused as a conflict and the service's text comes back.
    await notes.update(n.id, { title: 'Renamed here' });
    await vi.waitFor(async () => expect((await outbox.listEntries())[0].status).toBe('conflict'), { timeout: 10_000 });
    expect(await notes.getById(n.id)).toMatchObject({ content: 'from another device', title: 'Shared' });

    const fresh = await client();
    await fresh.notes.refresh();
    expect(await fresh.notes.getById(n.id)).toMatchObject({ content: 'from another device' });
  });

  it('pulls only the signed-in user\'s rows', async ({ skip }) => {
    if (!available) skip();
    const ada = await client(0);
    const n = await ada.notes.create({ title: 'Ada only', content: '' });
    await vi.waitFor(() => expect(ada.outbox.pendingCount()).toBe(0), { timeout: 10_000 });
    const grace = await client(1);
    await grace.notes.refresh();
    expect(await grace.notes.getById(n.id)).toBeNull();
    expect(grace.notes.notesSignal().some((r) => r.title === 'Ada only')).toBe(false);
  });
});
