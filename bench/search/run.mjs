#!/usr/bin/env node
// Local search benchmark: the front end's search over 1,000, 10,000 and 50,000 cached notes (about 2 KB of Markdown
// each) for one-, two- and three-term queries and a phrase, against a plain scan of the same notes in the same page,
// in Debian's Chromium and in the desktop window of the dev build. Prints p95 per query and the ratio.
//
//   node bench/search/run.mjs [--runs N] [--sizes 1000,10000,50000] [--no-desktop]   (bench/search/run sets up a display)
import { existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const repo = resolve(here, '../..');
const args = process.argv.slice(2);
const opt = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const RUNS = Number(opt('--runs', '40'));
const SIZES = opt('--sizes', '1000,10000,50000').split(',').map(Number);
const QUERIES = ['garden', 'garden water', 'budget review launch', '"seed plan"', 'ka'];
const GOAL_MS = 30;
const GOAL_RATIO = 0.5;
const app = process.env.WEXLY_APP ?? join(repo, 'build/dev/shell/wexly-desktop');

async function bundle() {
  const esbuild = createRequire(join(repo, 'web/package.json'))('esbuild');
  const out = await esbuild.build({
    entryPoints: [join(here, 'page.ts')],
    bundle: true,
    write: false,
    platform: 'browser',
    format: 'iife',
    tsconfig: join(repo, 'web/tsconfig.json'),
    logLevel: 'error',
    absWorkingDir: join(repo, 'web'),
    nodePaths: [join(repo, 'web/node_modules')],
  });
  return out.outputFiles[0].text;
}

async function inChromium(page) {
  const require = createRequire(join(repo, 'e2e/browser/package.json'));
  const { chromium } = require('@playwright/test');
  const browser = await chromium.launch({
    executablePath: process.env.WEXLY_CHROMIUM ?? '/usr/bin/chromium',
    args: process.getuid?.() === 0 ? ['--no-sandbox'] : [],
  });
  try {
    const tab = await (await browser.newContext()).newPage();
    await tab.setContent('<!doctype html><title>search bench</title>');
    await tab.addScriptTag({ content: page });
    const results = [];
    for (const n of SIZES) results.push(await tab.evaluate(([n, q, r]) => window.__searchBench.run(n, q, r), [n, QUERIES, RUNS]));
    return results;
  } finally {
    await browser.close();
  }
}

async function inDesktop(page) {
  const { DesktopSession } = await import(join(repo, 'e2e/desktop/lib/driver.mjs'));
  const s = await DesktopSession.start({ app });
  try {
    await s.waitFor('the page to load', () => document.readyState === 'complete' && !!window.__DESKTOP_INTERNALS__);
    await s.run(page);
    const results = [];
    for (const n of SIZES) {
      const answer = await s.runAsync((n, q, r) => window.__searchBench.run(n, q, r), n, QUERIES, RUNS);
      if (answer.error !== undefined) throw new Error(`desktop page: ${answer.error}`);
      results.push(answer.value);
    }
    return results;
  } finally {
    await s.stop();
  }
}

function print(road, results) {
  console.log(`\n${road}: p95 of ${RUNS} runs per query; ratio = local search ÷ plain scan (goal ≤ ${GOAL_MS} ms and ≤ ${GOAL_RATIO}× at 10,000 notes)`);
  for (const r of results) {
    console.log(`  ${String(r.count).padStart(6)} notes (${r.megabytes.toFixed(1)} MB), index built in ${r.indexMs.toFixed(1)} ms`);
    for (const q of r.queries) {
      const ratio = q.ours / q.plain;
      const verdict = r.count === 10000 ? (q.ours <= GOAL_MS && ratio <= GOAL_RATIO ? '  met' : '  missed') : '';
      const same = q.same ? '' : '  (the two roads disagree!)';
      console.log(`    ${q.q.padEnd(22)} ${String(q.hits).padStart(6)} hits ${q.ours.toFixed(2).padStart(8)} ms  plain ${q.plain.toFixed(2).padStart(8)} ms  ${ratio.toFixed(2).padStart(5)}×${verdict}${same}`);
    }
  }
}

const page = await bundle();
print('Chromium', await inChromium(page));
if (!args.includes('--no-desktop')) {
  if (!existsSync(app)) console.log(`\ndesktop window: ${app} is missing; build the dev tree (scripts/test) or set WEXLY_APP`);
  else print('desktop window (WebKitGTK)', await inDesktop(page));
}
