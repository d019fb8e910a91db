#!/usr/bin/env node
// Front-end first-screen benchmark. Serves web/dist on a loopback port, opens pages in Debian's Chromium and
// prints, for each page: the JavaScript and CSS the first screen loads (plain and brotli-compressed bytes) and
// the time to first render (first contentful paint) from a warm server, median of several runs, next to a blank
// page served the same way as the baseline.
//
//   node bench/frontend/run.mjs [--runs N] [--pages /,/docs]   (WEXLY_WEB_DIST: another build folder)
//
// Needs `npm run build` in web/ and `npm ci` in e2e/browser (for Playwright; no browser is downloaded).
import { createRequire } from 'node:module';
import { mkdtempSync, rmSync, writeFileSync, cpSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliCompressSync, constants } from 'node:zlib';

const here = dirname(fileURLToPath(import.meta.url));
const repo = resolve(here, '../..');
const require = createRequire(join(repo, 'e2e/browser/package.json'));
const { chromium } = require('@playwright/test');
const { startStaticServer } = await import(join(repo, 'e2e/browser/static-server.mjs'));

const args = process.argv.slice(2);
const opt = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const runs = Number(opt('--runs', '7'));
const pages = opt('--pages', '/,/download,/docs,/changelog').split(',');
const BUDGET_KB = 350;
const RENDER_BUDGET_MS = 1000;

// The dist folder plus one blank page, served by the same server.
const root = mkdtempSync(join(tmpdir(), 'wexly-bench-'));
// WEXLY_WEB_DIST measures another build of the front end (a build folder of one's own).
cpSync(process.env.WEXLY_WEB_DIST ? resolve(process.env.WEXLY_WEB_DIST) : join(repo, 'web/dist'), root, { recursive: true });
writeFileSync(join(root, '__blank.html'), '<!doctype html><html><head><title>blank</title></head><body><p>blank</p></body></html>');
const server = await startStaticServer(root);
const origin = `http://127.0.0.1:${server.address().port}`;

const browser = await chromium.launch({
  executablePath: process.env.WEXLY_CHROMIUM ?? '/usr/bin/chromium',
  args: process.getuid?.() === 0 ? ['--no-sandbox'] : [],
});

const kb = (n) => (n / 1024).toFixed(1);
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

/** The JS and CSS a page loads until it has rendered and the network is idle. */
async function firstScreenBytes(path) {
  const context = await browser.newContext({ locale: 'en-US' });
  const page = await context.newPage();
  await page.addInitScript(() => localStorage.setItem('wexly:locale', 'en'));
  const bodies = new Map();
  page.on('response', async (response) => {
    const url = response.url();
    if (!/\.(m?js|css)(\?|$)/.test(url)) return;
    try {
      bodies.set(url, await response.body());
    } catch {
      // A response without a body (redirect) carries nothing.
    }
  });
  await page.goto(origin + path, { waitUntil: 'networkidle' });
  await context.close();
  let plain = 0;
  let brotli = 0;
  for (const body of bodies.values()) {
    plain += body.length;
    brotli += brotliCompressSync(body, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
  }
  return { files: bodies.size, plain, brotli };
}

/** First contentful paint in milliseconds from navigation start; the first load warms the server and cache. */
async function firstRender(path) {
  const context = await browser.newContext({ locale: 'en-US' });
  const page = await context.newPage();
  await page.addInitScript(() => localStorage.setItem('wexly:locale', 'en'));
  await page.goto(origin + path, { waitUntil: 'networkidle' });
  const times = [];
  for (let i = 0; i < runs; i++) {
    await page.goto(origin + path, { waitUntil: 'networkidle' });
    const fcp = await page.evaluate(
      () =>
        new Promise((resolvePaint) => {
          const seen = performance.getEntriesByName('first-contentful-paint')[0];
          if (seen) return resolvePaint(seen.startTime);
          new PerformanceObserver((list) => resolvePaint(list.getEntries()[0].startTime)).observe({ type: 'paint', buffered: true });
        }),
    );
    times.push(fcp);
  }
  await context.close();
  return median(times);
}

try {
  const blank = await firstRender('/__blank.html');
  console.log(`baseline blank page: first render ${blank.toFixed(0)} ms (median of ${runs})`);
  for (const path of pages) {
    const bytes = await firstScreenBytes(path);
    const render = await firstRender(path);
    console.log(
      `${path}: first screen js+css ${bytes.files} files, ${kb(bytes.plain)} KB plain, ${kb(bytes.brotli)} KB brotli ` +
        `(${((bytes.brotli / 1024 / BUDGET_KB) * 100).toFixed(0)} % of ${BUDGET_KB} KB)`,
    );
    console.log(
      `${path}: first render ${render.toFixed(0)} ms (median of ${runs}, warm server; ` +
        `${(render / RENDER_BUDGET_MS).toFixed(2)} × the 1 s target, ${(render / blank).toFixed(1)} × the blank page)`,
    );
  }
} finally {
  await browser.close();
  server.close();
  rmSync(root, { recursive: true, force: true });
}
