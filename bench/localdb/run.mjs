#!/usr/bin/env node
// Local-database benchmark: rounds of 1,000 note upserts in one transaction, then the notes list's select of the
// 10,000 rows they wrote, through each road of the front end's local database:
//   - the desktop adapter in the real window of the dev build, over the page bridge to the shell's SQL service
//     (`sql|select`, `execute_sql_transaction`);
//   - the web adapter in Debian's Chromium, on the built front end's SQLite worker over OPFS;
//   - in process (bench_localdb_baseline): the shell's own code without the bridge, and a plain SQLite loop.
// The statements are the notes cache's own; each road starts from an empty database. Prints medians and ratios.
//
//   node bench/localdb/run.mjs [--rounds N] [--select-runs N]    (under a display; bench/localdb/run sets one up)
import { spawnSync } from 'node:child_process';
import { cpSync, existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const repo = resolve(here, '../..');
const args = process.argv.slice(2);
const opt = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const ROUNDS = Number(opt('--rounds', '10'));
const SELECT_RUNS = Number(opt('--select-runs', '7'));
const PER_ROUND = 1000;
const TARGET_TRANSACTION = 2;
const TARGET_SELECT = 5;

const app = process.env.WEXLY_APP ?? join(repo, 'build/dev/shell/wexly-desktop');
const baseline = process.env.WEXLY_LOCALDB_BASELINE ?? join(repo, 'build/dev/bench/localdb/bench_localdb_baseline');
const dist = process.env.WEXLY_WEB_DIST ?? join(repo, 'web/dist');
for (const [file, how] of [
  [app, 'build the dev tree (scripts/test, or cmake --preset dev && cmake --build --preset dev)'],
  [baseline, 'build the dev tree (scripts/test, or cmake --preset dev && cmake --build --preset dev)'],
  [join(dist, 'index.html'), 'build the front end (npm run build in web/)'],
  [join(repo, 'web/node_modules/esbuild'), 'install the front end (scripts/deps)'],
  [join(repo, 'e2e/browser/node_modules/@playwright/test'), 'install e2e/browser (scripts/deps)'],
]) {
  if (!existsSync(file)) {
    console.error(`bench/localdb: ${file} is missing; ${how}`);
    process.exit(1);
  }
}

const work = mkdtempSync(join(tmpdir(), 'wexly-bench-localdb-'));
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

/** Bundles the page script and the workload module with the front end's esbuild and tsconfig. */
async function bundle() {
  const esbuild = createRequire(join(repo, 'web/package.json'))('esbuild');
  const common = { bundle: true, write: false, tsconfig: join(repo, 'web/tsconfig.json'), logLevel: 'error', absWorkingDir: join(repo, 'web'), nodePaths: [join(repo, 'web/node_modules')] };
  const page = await esbuild.build({ ...common, entryPoints: [join(here, 'page.ts')], platform: 'browser', format: 'iife' });
  const inWorker = await esbuild.build({ ...common, entryPoints: [join(here, 'in-worker.ts')], platform: 'browser', format: 'esm' });
  const workload = await esbuild.build({
    ...common,
    entryPoints: [join(here, 'workload.ts')],
    platform: 'node',
    format: 'esm',
    banner: { js: 'globalThis.self ??= globalThis;' },
  });
  const workloadFile = join(work, 'workload.mjs');
  writeFileSync(workloadFile, workload.outputFiles[0].text);
  return { page: page.outputFiles[0].text, inWorker: inWorker.outputFiles[0].text, workload: await import(pathToFileURL(workloadFile).href) };
}

/** The in-process roads, in a process of their own. */
function runBaseline(schema, rounds, select) {
  const file = join(work, 'workload.json');
  writeFileSync(file, JSON.stringify({ schema, rounds, select, selectRuns: SELECT_RUNS }));
  const out = spawnSync(baseline, [file], { encoding: 'utf8', maxBuffer: 64 << 20 });
  if (out.status !== 0) throw new Error(`bench_localdb_baseline failed: ${out.stderr || out.error}`);
  return JSON.parse(out.stdout);
}

/** The same calls on an adapter in a page, through `call(fn, ...args)` that runs `fn` there and answers its value. */
async function runInPage(call, rounds, select) {
  const transaction = [];
  for (const round of rounds) transaction.push(await call((s) => window.__localDbBench.transaction(s), round));
  const times = [];
  let rows = 0;
  for (let i = 0; i < SELECT_RUNS; i++) {
    const answer = await call((q, p) => window.__localDbBench.select(q, p), select.sql, select.params);
    times.push(answer.ms);
    rows = answer.rows;
  }
  return { transaction, select: times, rows };
}

async function runDesktop(page, rounds, select) {
  const { DesktopSession } = await import(join(repo, 'e2e/desktop/lib/driver.mjs'));
  const s = await DesktopSession.start({ app });
  try {
    await s.waitFor('the page to load', () => document.readyState === 'complete' && !!window.__DESKTOP_INTERNALS__);
    await s.run(page);
    const call = async (fn, ...a) => {
      const answer = await s.runAsync(fn, ...a);
      if (answer.error !== undefined) throw new Error(`desktop page: ${answer.error}\n${s.log()}`);
      return answer.value;
    };
    const open = await call(() => window.__localDbBench.openDesktop());
    if (!open.ok) throw new Error(`the desktop adapter did not open\n${s.log()}`);
    // The binary calls go through the web process extension beside the program when a web process has it.
    const extension = s.programPids().some((pid) => {
      try {
        return readFileSync(`/proc/${pid}/maps`, 'utf8').includes('desktop-page-calls.so');
      } catch {
        return false;
      }
    });
    const binary = extension ? 'the web process extension' : 'the scheme';
    console.log(`desktop bridge road: ${open.binary ? `binary calls for transactions and selects, through ${binary}` : 'JSON only'}`);
    return await runInPage(call, rounds, select);
  } finally {
    await s.stop();
  }
}

async function runWeb(page, inWorker, schema, rounds, select) {
  const require = createRequire(join(repo, 'e2e/browser/package.json'));
  const { chromium } = require('@playwright/test');
  const { startStaticServer } = await import(join(repo, 'e2e/browser/static-server.mjs'));
  // The built front end's worker (the one module that installs the OPFS pool), served with the rest of web/dist.
  const worker = readdirSync(dist).find((f) => f.endsWith('.js') && readFileSync(join(dist, f), 'utf8').includes('installOpfsSAHPoolVfs'));
  if (!worker) throw new Error('web/dist holds no SQLite worker');
  const root = join(work, 'web');
  cpSync(dist, root, { recursive: true });
  writeFileSync(join(root, '__localdb-bench.js'), page);
  writeFileSync(join(root, '__localdb-in-worker.js'), inWorker);
  writeFileSync(join(root, '__localdb-bench.html'), '<!doctype html><html><head><title>localdb bench</title><script src="/__localdb-bench.js"></script></head><body></body></html>');
  const server = await startStaticServer(root);
  const browser = await chromium.launch({
    executablePath: process.env.WEXLY_CHROMIUM ?? '/usr/bin/chromium',
    args: process.getuid?.() === 0 ? ['--no-sandbox'] : [],
  });
  try {
    const tab = await (await browser.newContext()).newPage();
    const logs = [];
    tab.on('console', (m) => logs.push(m.text()));
    await tab.goto(`http://127.0.0.1:${server.address().port}/__localdb-bench.html`);
    const call = (fn, ...a) => tab.evaluate(([source, list]) => (0, eval)(`(${source})`)(...list), [String(fn), a]);
    const open = await call((url) => window.__localDbBench.openWeb(url), `/${worker}`);
    if (!open.ok) throw new Error(`the web adapter did not open: ${logs.join('\n')}`);
    if (!open.persistent) throw new Error(`the web adapter fell back to memory: ${logs.join('\n')}`);
    const adapter = await runInPage(call, rounds, select);
    // The same statements on the same SQLite in a worker of its own, without the adapter or messages.
    const alone = await call(
      (input) =>
        new Promise((resolve) => {
          const w = new Worker('/__localdb-in-worker.js', { type: 'module' });
          w.onmessage = (e) => resolve(e.data);
          w.postMessage(input);
        }),
      { schema, rounds, select, selectRuns: SELECT_RUNS },
    );
    if (alone.error) throw new Error(`the in-worker baseline failed: ${alone.error}`);
    return { ...adapter, inWorker: alone };
  } finally {
    await browser.close();
    server.close();
  }
}

try {
  const { page, inWorker, workload } = await bundle();
  const schema = await workload.schema();
  const rounds = workload.upsertRounds(ROUNDS, PER_ROUND);
  const select = workload.LIST_SELECT;
  const rowsExpected = ROUNDS * PER_ROUND;

  const inProcess = runBaseline(schema, rounds, select);
  const desktop = await runDesktop(page, rounds, select);
  const web = await runWeb(page, inWorker, schema, rounds, select);

  const plainTx = median(inProcess.transaction.plain);
  const plainSel = median(inProcess.select.plain);
  const line = (name, tx, sel, rows) => {
    const t = median(tx);
    const q = median(sel);
    const short = rows === rowsExpected ? '' : ` (answered ${rows} rows, not ${rowsExpected})`;
    console.log(
      `${name.padEnd(36)} transaction ${t.toFixed(1).padStart(7)} ms  ${(t / plainTx).toFixed(2).padStart(6)}×   ` +
        `select ${q.toFixed(1).padStart(7)} ms  ${(q / plainSel).toFixed(2).padStart(6)}×${short}`,
    );
    return [t / plainTx, q / plainSel];
  };
  console.log(
    `local database: ${PER_ROUND} note upserts in one transaction (median of ${ROUNDS} rounds, ${rowsExpected} rows in the end), ` +
      `select of the ${rowsExpected}-row notes list (median of ${SELECT_RUNS}); ratios against the in-process plain SQLite loop`,
  );
  line('in process, plain SQLite loop', inProcess.transaction.plain, inProcess.select.plain, inProcess.select.rows);
  line('in process, shell SQL code', inProcess.transaction.command, inProcess.select.command, inProcess.select.rows);
  const road = line('desktop, real shell over the bridge', desktop.transaction, desktop.select, desktop.rows);
  line('web, SQLite alone in a worker', web.inWorker.transaction, web.inWorker.select, web.inWorker.rows);
  line('web, Chromium OPFS worker', web.transaction, web.select, web.rows);
  const webTx = median(web.transaction) / median(web.inWorker.transaction);
  const webSel = median(web.select) / median(web.inWorker.select);
  console.log(
    `web road against the same SQLite alone in a worker: transaction ${webTx.toFixed(2)}×, select ${webSel.toFixed(2)}× (goal <= 1.2×: ${
      webTx <= 1.2 ? 'met' : 'missed'
    })`,
  );
  const goal = (ratio, target) => `${ratio.toFixed(2)}× (goal <= ${target}×: ${ratio <= target ? 'met' : 'missed'})`;
  console.log(
    `desktop against the in-process loop: transaction ${goal(road[0], TARGET_TRANSACTION)}, select ${goal(road[1], TARGET_SELECT)}`,
  );
} finally {
  rmSync(work, { recursive: true, force: true });
}
