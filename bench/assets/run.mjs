#!/usr/bin/env node
// Embedded files benchmark: every file of the packed front end fetched by the page through the real window's
// scheme handler, end to end, against a raw brotli decode of the same stored streams in process (bench_assets),
// and the handler alone against the same. Prints throughput ratios (1.0 = as fast as the raw decode).
//
//   node bench/assets/run.mjs [passes]     (under a display; bench/assets/run sets one up)
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const passes = Number(process.argv[2] ?? 7);
const app = process.env.WEXLY_APP ?? join(repo, 'build/dev/shell/wexly-desktop');
const tool = process.env.WEXLY_ASSETS_BENCH ?? join(dirname(dirname(app)), 'bench/assets/bench_assets');
for (const f of [app, tool])
  if (!existsSync(f)) {
    console.error(`bench/assets: ${f} is missing; build the dev tree first`);
    process.exit(1);
  }

const inProcess = spawnSync(tool, [String(passes)], { encoding: 'utf8', maxBuffer: 16 << 20 });
if (inProcess.status !== 0) throw new Error(`bench_assets failed: ${inProcess.stderr}`);
const figures = JSON.parse(inProcess.stdout);

const { DesktopSession } = await import(join(repo, 'e2e/desktop/lib/driver.mjs'));
const s = await DesktopSession.start({ app });
let page;
try {
  await s.waitFor('the page to load', () => document.readyState === 'complete');
  const answer = await s.runAsync(
    async (keys, n) => {
      const median = (xs) => xs.sort((a, b) => a - b)[xs.length >> 1];
      const fetchAll = async (parallel) => {
        let bytes = 0;
        const one = async (k) => (bytes += (await (await fetch(encodeURI(k), { cache: 'no-store' })).arrayBuffer()).byteLength);
        const start = performance.now();
        if (parallel) await Promise.all(keys.map(one));
        else for (const k of keys) await one(k);
        return { ms: performance.now() - start, bytes };
      };
      const sequential = [], parallel = [];
      let bytes = 0;
      for (let i = 0; i < n; i++) {
        const a = await fetchAll(false);
        sequential.push(a.ms);
        bytes = a.bytes;
        parallel.push((await fetchAll(true)).ms);
      }
      return { sequential: median(sequential), parallel: median(parallel), bytes };
    },
    figures.keys,
    passes,
  );
  if (answer.error !== undefined) throw new Error(answer.error);
  page = answer.value;
} finally {
  await s.stop();
}

const mb = (bytes) => (bytes / 1048576).toFixed(1);
const rate = (ms) => `${(figures.plainBytes / 1048576 / (ms / 1000)).toFixed(0)} MB/s`;
console.log(
  `embedded files: ${figures.files} files, ${mb(figures.plainBytes)} MB plain (${mb(figures.storedBytes)} MB stored), median of ${passes} passes`,
);
console.log(`  raw brotli decode, in process      ${figures.rawMs.toFixed(1).padStart(7)} ms  ${rate(figures.rawMs)}`);
console.log(`  scheme answer (serve_asset) alone  ${figures.handlerMs.toFixed(1).padStart(7)} ms  ${rate(figures.handlerMs)}  ${(figures.rawMs / figures.handlerMs).toFixed(2)}×`);
console.log(`  page fetch, one after another      ${page.sequential.toFixed(1).padStart(7)} ms  ${rate(page.sequential)}  ${(figures.rawMs / page.sequential).toFixed(2)}×`);
console.log(`  page fetch, all at once            ${page.parallel.toFixed(1).padStart(7)} ms  ${rate(page.parallel)}  ${(figures.rawMs / page.parallel).toFixed(2)}×`);
if (page.bytes !== figures.plainBytes) console.log(`  (the page received ${page.bytes} bytes, the files hold ${figures.plainBytes})`);
const best = figures.rawMs / Math.min(page.sequential, page.parallel);
console.log(`end to end against the raw decode: ${best.toFixed(2)}× (goal >= 0.9×: ${best >= 0.9 ? 'met' : 'missed'})`);
