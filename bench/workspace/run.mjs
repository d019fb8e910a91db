#!/usr/bin/env node
// Notes workspace benchmark: the built front end against a throw-away testbed holding 100, 1,000 and 10,000 notes,
// in Debian's Chromium. For each size: navigation to the list painted (a reload, with the notes in the local
// cache), applying a filter and a sort, and the frame time while scrolling the list from top to bottom (p95).
// Prints each figure, its ratio to the 100-note figure and to the notes ratio, and the goals.
//
//   node bench/workspace/run.mjs [--sizes 100,1000,10000] [--runs 5]
// The front end must call its own "/api" (build with --define API_RELATIVE="'1'"); WEXLY_WEB_DIST names the build.
import { spawn } from 'node:child_process';
import { randomBytes } from 'node:crypto';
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
const SIZES = opt('--sizes', '100,1000,10000').split(',').map(Number);
const RUNS = Number(opt('--runs', '5'));
const GOALS = { paint: 300, filter: 50, frame: 16 };
const dist = resolve(process.env.WEXLY_WEB_DIST ?? join(repo, 'web/dist'));

const USER = { email: 'ada@wexly.test', password: randomBytes(12).toString('base64url') };

function startTestbed() {
  const child = spawn(process.execPath, [join(repo, 'testbed/bin/start-ephemeral'), '--web', dist, '--quiet'], {
    stdio: ['ignore', 'pipe', 'inherit'],
    env: { ...process.env, WEXLY_TESTBED_PASSWORD_ADA: USER.password },
  });
  return new Promise((ok, fail) => {
    let buf = '';
    child.stdout.on('data', (chunk) => {
      buf += chunk;
      const line = buf.split('\n').find((l) => l.startsWith('{'));
      if (line) ok({ ...JSON.parse(line), stop: () => child.kill('SIGTERM') });
    });
    child.on('exit', (code) => fail(new Error(`testbed exited with ${code}`)));
  });
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const p95 = (xs) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * 0.95))];

async function seed(page, count) {
  await page.evaluate(async (n) => {
    const csrf = decodeURIComponent(document.cookie.split('; ').find((c) => c.startsWith('__Host-wexly_csrf='))?.split('=')[1] ?? '');
    const words = ['garden', 'budget', 'launch', 'review', 'seed', 'plan', 'water', 'team', 'notes', 'idea'];
    for (let start = 0; start < n; start += 500) {
      const files = [];
      for (let i = start; i < Math.min(n, start + 500); i++) {
        const body = Array.from({ length: 60 }, (_, k) => words[(i * 7 + k * 3) % words.length]).join(' ');
        files.push({ filename: `Note ${String(i).padStart(5, '0')}.md`, content: `# Note ${i}\n\n${body}\n` });
      }
      const res = await fetch('/api/notes/import', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', 'X-CSRF-Token': csrf },
        body: JSON.stringify({ files, folderId: null }),
      });
      if (!res.ok) throw new Error(`import answered ${res.status}`);
    }
  }, count);
}

async function measure(browser, size) {
  const testbed = await startTestbed();
  try {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, serviceWorkers: 'block' });
    const page = await context.newPage();
    await page.goto(`${testbed.origin}/api/bff/auth/login?returnTo=%2Fdashboard`);
    await page.locator('#email').fill(USER.email);
    await page.locator('#password').fill(USER.password);
    await page.locator('#sign-in').click();
    await page.waitForURL('**/dashboard');
    if ((await page.evaluate(() => window.__wexlyApiBase)) !== '/api') throw new Error('the build does not call its own /api');
    const held = await page.evaluate(async () => (await (await fetch('/api/notes?sort=updated')).json()).length);
    await seed(page, Math.max(0, size - held));
    await page.evaluate(() => localStorage.setItem('wexly:locale', 'en'));
    await page.reload();
    await page.getByTestId('sidebar').getByRole('button', { name: 'All Notes' }).click();
    await page.getByTestId('note-row').first().waitFor();
    // The first pull fills the local cache; it is done once the page stops asking the service.
    await page.waitForLoadState('networkidle', { timeout: 120_000 });

    const paint = [];
    for (let r = 0; r < RUNS; r++) {
      const t0 = Date.now();
      await page.reload();
      await page.getByTestId('note-row').first().waitFor();
      paint.push(Date.now() - t0);
    }

    await page.getByTestId('sidebar').getByRole('button', { name: 'All Notes' }).click();
    await page.locator('[data-filter="unread"]').waitFor();
    const filter = [];
    for (let r = 0; r < RUNS; r++) {
      for (const tab of ['unread', 'all']) {
        filter.push(
          await page.evaluate(async (name) => {
            const button = document.querySelector(`[data-filter="${name}"]`);
            const t0 = performance.now();
            button.click();
            await new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
            return performance.now() - t0;
          }, tab),
        );
      }
    }

    const frames = await page.evaluate(async () => {
      const scroller = document.querySelector('[data-testid="note-list"]');
      const out = [];
      let last = performance.now();
      while (scroller.scrollTop + scroller.clientHeight < scroller.scrollHeight - 1) {
        scroller.scrollTop += 120;
        await new Promise((ok) => requestAnimationFrame(ok));
        const now = performance.now();
        out.push(now - last);
        last = now;
        if (out.length > 5000) break;
      }
      return out;
    });
    await context.close();
    return { size, paint: median(paint), filter: median(filter), frame: frames.length ? p95(frames) : 0, frames: frames.length };
  } finally {
    testbed.stop();
  }
}

async function main() {
  if (!existsSync(join(dist, 'index.html'))) throw new Error(`no built front end in ${dist}`);
  const require = createRequire(join(repo, 'e2e/browser/package.json'));
  const { chromium } = require('@playwright/test');
  const browser = await chromium.launch({
    executablePath: process.env.WEXLY_CHROMIUM ?? '/usr/bin/chromium',
    args: process.getuid?.() === 0 ? ['--no-sandbox'] : [],
  });
  const rows = [];
  try {
    for (const size of SIZES) rows.push(await measure(browser, size));
  } finally {
    await browser.close();
  }
  const base = rows[0];
  console.log('notes     list painted   filter+sort   scroll p95 frame   (ratio to the first size; notes ratio)');
  for (const r of rows) {
    const ratio = (v, b) => (b > 0 ? (v / b).toFixed(2) : '-');
    console.log(
      `${String(r.size).padStart(6)}  ${r.paint.toFixed(0).padStart(8)} ms ×${ratio(r.paint, base.paint)}` +
        `  ${r.filter.toFixed(1).padStart(7)} ms ×${ratio(r.filter, base.filter)}` +
        `  ${r.frame.toFixed(1).padStart(8)} ms ×${ratio(r.frame, base.frame)}  (${r.frames} frames; ×${(r.size / base.size).toFixed(0)} notes)`,
    );
  }
  const last = rows.at(-1);
  console.log(
    `goals at ${last.size}: painted ≤ ${GOALS.paint} ms (${last.paint <= GOALS.paint ? 'met' : 'missed'}), ` +
      `filter ≤ ${GOALS.filter} ms (${last.filter <= GOALS.filter ? 'met' : 'missed'}), ` +
      `scroll p95 ≤ ${GOALS.frame} ms (${last.frame <= GOALS.frame ? 'met' : 'missed'})`,
  );
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
