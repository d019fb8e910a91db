#!/usr/bin/env node
// Notes workspace benchmark: the built front end against a throw-away testbed holding 100, 1,000 and 10,000 notes,
// in Debian's Chromium. For each size: navigation to the list painted (a reload, with the notes in the local
// cache) with the part of it that is the app's own start, applying a filter and a sort, and the frames while
// scrolling the list from top to bottom (the main thread's work per frame, and the time between frames).
// Prints each figure, its ratio to the first size's figure beside the notes ratio, and the goals.
//
//   node bench/workspace/run.mjs [--sizes 100,1000,10000] [--runs 5]
// The front end must call its own "/api" (build with --define API_RELATIVE="'1'"); WEXLY_WEB_DIST names the build.
import { spawn } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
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
const TRACED_FRAMES = 600;
const LAUNCH = {
  executablePath: process.env.WEXLY_CHROMIUM ?? '/usr/bin/chromium',
  args: process.getuid?.() === 0 ? ['--no-sandbox'] : [],
};
const SCROLL_STEP = 120;

// In the page, from the start of its navigation: when the app's shell (the sidebar) first shows, and when the first
// note row is in the document and then painted (two frames later).
function markPaint() {
  const marks = {};
  window.__wexlyBench = marks;
  const seen = new MutationObserver(() => {
    if (marks.shell === undefined && document.querySelector('[data-testid="sidebar"]')) marks.shell = performance.now();
    if (marks.row === undefined && document.querySelector('[data-testid="note-row"]')) {
      marks.row = performance.now();
      seen.disconnect();
      requestAnimationFrame(() => requestAnimationFrame(() => (marks.painted = performance.now())));
    }
  });
  seen.observe(document, { childList: true, subtree: true });
}

// Scrolls the element matched by `selector` down by `step` px a frame, `limit` frames at most; answers the time
// between frames.
async function scrollFrames({ selector, step, limit }) {
  const scroller = document.querySelector(selector);
  const out = [];
  let last = performance.now();
  while (scroller.scrollTop + scroller.clientHeight < scroller.scrollHeight - 1 && out.length < limit) {
    scroller.scrollTop += step;
    await new Promise((ok) => requestAnimationFrame(ok));
    const now = performance.now();
    out.push(now - last);
    last = now;
  }
  return out;
}

/**
 * The renderer main thread's busy time per frame while `run` scrolls: the top-level tasks between two starts of a
 * main-thread frame, from a Chrome trace.
 */
async function frameWork(page, run) {
  const cdp = await page.context().newCDPSession(page);
  const events = [];
  cdp.on('Tracing.dataCollected', (e) => events.push(...e.value));
  const complete = new Promise((ok) => cdp.once('Tracing.tracingComplete', ok));
  await cdp.send('Tracing.start', { categories: 'toplevel,disabled-by-default-devtools.timeline.frame', transferMode: 'ReportEvents' });
  await run();
  await cdp.send('Tracing.end');
  await complete;
  await cdp.detach();
  const frameStarts = events.filter((e) => e.name === 'BeginMainThreadFrame');
  if (!frameStarts.length) return [];
  const { pid, tid } = frameStarts[0];
  const starts = frameStarts.filter((e) => e.pid === pid && e.tid === tid).map((e) => e.ts).sort((a, b) => a - b);
  const tasks = events
    .filter((e) => e.pid === pid && e.tid === tid && e.ph === 'X' && e.name === 'ThreadControllerImpl::RunTask')
    .sort((a, b) => a.ts - b.ts);
  const busy = [];
  let t = 0;
  for (let i = 1; i < starts.length; i++) {
    let sum = 0;
    while (t < tasks.length && tasks[t].ts < starts[i]) {
      if (tasks[t].ts >= starts[i - 1]) sum += tasks[t].dur;
      t++;
    }
    busy.push(sum / 1000);
  }
  return busy;
}

/** The same scrolling on a page that draws nothing but its height: what the browser's frame pacing alone gives. */
async function scrollFloor(browser) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  await page.setContent('<div id="s" style="height:700px;overflow:auto"><div style="height:840000px"></div></div>');
  const frames = await page.evaluate(scrollFrames, { selector: '#s', step: SCROLL_STEP, limit: 5000 });
  await context.close();
  return p95(frames);
}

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

// A profile on disk, as a user has: a private window keeps the local database in the browser process's memory,
// where reading the whole file (the quick check at open) is many times slower.
async function measure(chromium, size) {
  const testbed = await startTestbed();
  const profile = mkdtempSync(join(tmpdir(), 'wexly-bench-profile-'));
  try {
    const context = await chromium.launchPersistentContext(profile, { ...LAUNCH, viewport: { width: 1280, height: 800 }, serviceWorkers: 'block' });
    const page = context.pages()[0] ?? (await context.newPage());
    await page.goto(`${testbed.origin}/api/bff/auth/login?returnTo=%2Fdashboard`);
    await page.locator('#email').fill(USER.email);
    await page.locator('#password').fill(USER.password);
    await page.locator('#sign-in').click();
    await page.waitForURL('**/dashboard');
    if ((await page.evaluate(() => window.__wexlyApiBase)) !== '/api') throw new Error('the build does not call its own /api');
    const held = await page.evaluate(async () => (await (await fetch('/api/notes?sort=updated')).json()).length);
    await seed(page, Math.max(0, size - held));
    await page.evaluate(() => localStorage.setItem('wexly:locale', 'en'));
    await page.addInitScript(markPaint);
    // The first pull fills the local cache, page by page, until the service says no more follow.
    const pulled = page.waitForResponse(
      async (res) => res.url().includes('/api/sync/notes') && (await res.json().catch(() => null))?.has_more === false,
      { timeout: 300_000 },
    );
    await page.reload();
    await page.getByTestId('sidebar').getByRole('button', { name: 'All Notes' }).click();
    await page.getByTestId('note-row').first().waitFor();
    await pulled;
    await page.waitForLoadState('networkidle', { timeout: 120_000 });

    // Each reload starts from a quiet page, so that no answer of the previous one is still on its way.
    const paint = [];
    const served = [];
    const shell = [];
    for (let r = 0; r < RUNS; r++) {
      await page.waitForLoadState('networkidle', { timeout: 120_000 });
      await page.reload();
      const marks = await (await page.waitForFunction(() => window.__wexlyBench?.painted && window.__wexlyBench, null, { timeout: 60_000 })).jsonValue();
      paint.push(marks.painted);
      served.push(await page.evaluate(() => performance.getEntriesByType('navigation')[0].responseEnd));
      shell.push(marks.shell ?? marks.row);
    }
    await page.waitForLoadState('networkidle', { timeout: 120_000 });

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

    const list = { selector: '[data-testid="note-list"]', step: SCROLL_STEP };
    const work = await frameWork(page, () => page.evaluate(scrollFrames, { ...list, limit: TRACED_FRAMES }));
    await page.evaluate((sel) => (document.querySelector(sel).scrollTop = 0), list.selector);
    await page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok))));
    const frames = await page.evaluate(scrollFrames, { ...list, limit: 5000 });
    await context.close();
    return {
      size, paint: median(paint), served: median(served), shell: median(shell), filter: median(filter),
      work: work.length ? p95(work) : 0, worked: work.length, frame: frames.length ? p95(frames) : 0, frames: frames.length,
    };
  } finally {
    testbed.stop();
    rmSync(profile, { recursive: true, force: true });
  }
}

async function main() {
  if (!existsSync(join(dist, 'index.html'))) throw new Error(`no built front end in ${dist}`);
  const require = createRequire(join(repo, 'e2e/browser/package.json'));
  const { chromium } = require('@playwright/test');
  const rows = [];
  for (const size of SIZES) rows.push(await measure(chromium, size));
  const browser = await chromium.launch(LAUNCH);
  let floor;
  try {
    floor = await scrollFloor(browser);
  } finally {
    await browser.close();
  }
  const base = rows[0];
  const ms = (v, width, digits = 0) => `${v.toFixed(digits).padStart(width)} ms`;
  const ratio = (v, b) => (b > 0 ? `×${(v / b).toFixed(2)}` : '×-').padEnd(6);
  console.log('medians of the runs; p95 of the frames; × is the ratio to the first size');
  console.log(' notes  list painted  = page served + app start + list          filter+sort      frame work p95   frame interval p95');
  for (const r of rows) {
    const own = r.paint - r.shell;
    console.log(
      `${String(r.size).padStart(6)}  ${ms(r.paint, 7)}   ${ms(r.served, 6)}  + ${ms(r.shell - r.served, 6)} + ${ms(own, 6)} ${ratio(own, base.paint - base.shell)}` +
        `  ${ms(r.filter, 6, 1)} ${ratio(r.filter, base.filter)}  ${ms(r.work, 6, 1)} ${ratio(r.work, base.work)}` +
        `  ${ms(r.frame, 6, 1)}   (×${(r.size / base.size).toFixed(0)} notes; ${r.worked} traced, ${r.frames} timed frames)`,
    );
  }
  const last = rows.at(-1);
  console.log(
    `the list's own share at ${last.size} beyond ${base.size} notes: ${(last.paint - base.paint).toFixed(0)} ms of painted; ` +
      `page served = navigation to the page's answer; app start = from there to the sidebar shown; list = from there to the first row painted`,
  );
  console.log(`frame interval p95 of the same scrolling on an empty page (the browser's pacing alone): ${floor.toFixed(1)} ms`);
  console.log(
    `goals at ${last.size}: painted ≤ ${GOALS.paint} ms (${last.paint <= GOALS.paint ? 'met' : 'missed'}), ` +
      `filter ≤ ${GOALS.filter} ms (${last.filter <= GOALS.filter ? 'met' : 'missed'}), ` +
      `scroll frame p95 ≤ ${GOALS.frame} ms (work ${last.work <= GOALS.frame ? 'met' : 'missed'}, ` +
      `interval ${last.frame <= GOALS.frame ? 'met' : 'missed'})`,
  );
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
