// Start-up of the desktop program as a user sees it: launch → the first painted frame of the first screen (two
// animation frames after the first routed screen is in the document), with the proportional memory (PSS) of the
// whole process tree at that moment. In the same run, on one small local page: Debian's chromium in --app mode and
// the smallest WebKitGTK window (bench_minimal_window), each with the renderer setting of the pass (none, the
// DMA-BUF renderer on, off). Prints medians and our ratios to both. Once per pass and program, bench_screen_poll
// reads the X screen beside the run: when the window's pixels first show the settled first screen, against the
// paint mark of that run.
//
//   node measure.mjs <program> <minimal window> [runs] [screen poll]   (under a display; bench/startup/run sets one up)

import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const [program, minimal] = process.argv.slice(2, 4);
const runs = Number(process.argv[4] || 5);
const screenPoll = process.argv[5];
const chromium = process.env.WEXLY_CHROMIUM ?? '/usr/bin/chromium';
if (!program || !minimal) {
  console.error('usage: node measure.mjs <program> <minimal window> [runs]');
  process.exit(2);
}

// State and parent of a live process; nothing once it is gone or a zombie.
function stat(pid) {
  try {
    const m = /\) (\S) (\d+)/.exec(readFileSync(`/proc/${pid}/stat`, 'utf8'));
    return m && m[1] !== 'Z' ? { ppid: Number(m[2]) } : null;
  } catch {
    return null;
  }
}

// The process and every process below it (helpers started from any of its threads).
function tree(root) {
  const below = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const s = stat(Number(name));
    if (s) below.set(s.ppid, [...(below.get(s.ppid) ?? []), Number(name)]);
  }
  const out = [];
  const stack = [root];
  while (stack.length) {
    const pid = stack.pop();
    out.push(pid);
    stack.push(...(below.get(pid) ?? []));
  }
  return out;
}

function treePssKb(root) {
  let total = 0;
  for (const pid of tree(root)) {
    try {
      const m = /^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'));
      if (m) total += Number(m[1]);
    } catch {
      // gone already
    }
  }
  return total;
}

// Ends a program with all its helpers and waits until none is left, so that the next run does not share the
// processors with the last one's web or GPU process finishing its frames.
async function endTree(root) {
  const pids = tree(root);
  for (const pid of pids) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // gone already
    }
  }
  while (pids.some((pid) => stat(pid))) await new Promise((r) => setTimeout(r, 10));
}

// A helper that left its program's tree may still be writing into the folders for a moment.
function remove(dir) {
  try {
    rmSync(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 50 });
  } catch {
    // left in the temporary directory
  }
}

const work = mkdtempSync(join(tmpdir(), 'wexly-bench-startup-'));
// Every run has a new home, but the GL stack's compiled shaders are the machine's, as at a user's second start:
// without them each run with the DMA-BUF renderer in software GL spends a second or more compiling them again.
const shaderCache = join(work, 'shader-cache');
// The small page the other two show: a line of text, then the same two-frame paint mark.
const page = join(work, 'page.html');
writeFileSync(
  page,
  `<!doctype html><html><head><meta charset="utf-8"><title>Wexly</title></head><body><p>Wexly</p><script>
const mark = (m) => window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.startup
  ? window.webkit.messageHandlers.startup.postMessage(m) : console.log('startup: ' + m);
requestAnimationFrame(() => requestAnimationFrame(() => mark('first-paint')));
</script></body></html>`,
);

/**
 * Starts one program and answers the time from launch to each "startup: NAME" line it writes on stderr (its own
 * lines or the page's console), and the tree's PSS once the first painted frame is reported. With `poll`, the
 * screen poll watches the window too and its figures come as `screen-mapped` and `screen-first-screen`.
 */
function launch(kind, extraEnv, poll = false) {
  return new Promise((resolve, reject) => {
    const home = mkdtempSync(join(work, 'home-'));
    const env = { ...process.env, ...extraEnv, HOME: home, WEXLY_NO_TESTBED: '1', MESA_SHADER_CACHE_DIR: shaderCache };
    for (const [name, value] of Object.entries(extraEnv)) if (value === null) delete env[name];
    for (const d of ['config', 'data', 'cache', 'state']) {
      env[`XDG_${d.toUpperCase()}_HOME`] = join(home, d);
      mkdirSync(join(home, d), { recursive: true });
    }
    let command, args;
    if (kind === 'ours' || kind === 'ours-blank') {
      env.WEXLY_STARTUP_PROBE = kind === 'ours' ? 'front' : 'blank';
      [command, args] = [program, []];
    } else if (kind === 'minimal') {
      [command, args] = [minimal, [`file://${page}`]];
    } else {
      const profile = join(home, 'chromium');
      args = [`--app=file://${page}`, `--user-data-dir=${profile}`, '--no-first-run', '--no-default-browser-check',
        '--enable-logging=stderr', '--v=0', '--window-size=1200,800'];
      if (process.getuid?.() === 0) args.push('--no-sandbox');
      command = chromium;
    }
    const started = process.hrtime.bigint();
    const child = spawn(command, args, { env, stdio: ['ignore', 'ignore', 'pipe'] });
    const marks = {};
    const poller = poll ? spawn(screenPoll, [String(child.pid)], { stdio: ['pipe', 'pipe', 'inherit'] }) : null;
    let polled = '';
    poller?.stdout.on('data', (chunk) => (polled += chunk));
    poller?.stdin.on('error', () => undefined); // a poll that ended early says so by its exit code
    const pollEnded = poller && new Promise((done) => poller.once('exit', done));
    const screen = async () => {
      poller.stdin.end('mark\n');
      const code = await pollEnded;
      if (code !== 0) return new Error(`${kind}: the screen poll failed`);
      for (const m of polled.matchAll(/screen: ([a-z-]+) (\d+)/g))
        marks[`screen-${m[1]}`] = Number(BigInt(m[2]) - started) / 1e6;
    };
    let buffer = '';
    const timer = setTimeout(() => finish(new Error(`${kind}: no first painted frame within 60 s`)), 60000);
    const exited = new Promise((done) => {
      child.once('exit', done);
      child.once('error', done); // never started
    });
    const finish = async (error, result) => {
      clearTimeout(timer);
      poller?.kill('SIGKILL');
      await endTree(child.pid);
      await exited;
      remove(home);
      if (error) reject(error);
      else resolve(result);
    };
    child.stderr.on('data', (chunk) => {
      buffer += chunk;
      let nl;
      while ((nl = buffer.indexOf('\n')) >= 0) {
        const line = buffer.slice(0, nl);
        buffer = buffer.slice(nl + 1);
        const m = /startup: ([a-z-]+)/.exec(line);
        if (!m || marks[m[1]] !== undefined) continue;
        marks[m[1]] = Number(process.hrtime.bigint() - started) / 1e6;
        if (m[1] === 'first-paint') {
          const pss = treePssKb(child.pid);
          const polledOut = poller ? screen() : Promise.resolve();
          polledOut.then((error) => finish(error, { ...marks, pssMb: pss / 1024 }));
        }
      }
    });
    child.once('error', (error) => finish(error));
  });
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const fmt = (ms) => `${ms.toFixed(0)} ms`.padStart(8);
const mb = (v) => `${v.toFixed(0)} MB`.padStart(7);
const met = (ok) => (ok ? 'met' : 'missed');

// A null value removes the setting. Without one, wexly-desktop picks the renderer for the machine itself.
const passes = [
  ['no renderer setting', { WEBKIT_DISABLE_DMABUF_RENDERER: null }],
  ['WEBKIT_DISABLE_DMABUF_RENDERER=0 (DMA-BUF renderer)', { WEBKIT_DISABLE_DMABUF_RENDERER: '0' }],
  ['WEBKIT_DISABLE_DMABUF_RENDERER=1 (shared-memory renderer)', { WEBKIT_DISABLE_DMABUF_RENDERER: '1' }],
];
const kinds = ['ours', 'ours-blank', 'minimal', ...(existsSync(chromium) ? ['chromium'] : [])];
try {
  for (const [name, extraEnv] of passes) {
    const results = Object.fromEntries(kinds.map((k) => [k, []]));
    for (const kind of kinds) await launch(kind, extraEnv); // warm the file cache once, not counted
    // The screen check, one run each, not counted: reading the screen takes processor time from the program.
    const checked = {};
    if (screenPoll) for (const kind of kinds) checked[kind] = await launch(kind, extraEnv, true);
    for (let i = 0; i < runs; i++) for (const kind of kinds) results[kind].push(await launch(kind, extraEnv));
    const figure = (kind, key) => median(results[kind].map((r) => r[key]));
    console.log(`start-up, ${name}, median of ${runs} runs (launch → first painted frame; PSS of the process tree then)`);
    const label = { ours: 'wexly-desktop, front end', 'ours-blank': 'wexly-desktop, blank page', minimal: 'minimal WebKitGTK window', chromium: 'chromium --app' };
    for (const kind of kinds)
      console.log(`  ${label[kind].padEnd(28)} first paint ${fmt(figure(kind, 'first-paint'))}   PSS ${mb(figure(kind, 'pssMb'))}`);
    const ours = figure('ours', 'first-paint');
    const oursPss = figure('ours', 'pssMb');
    const toMinimal = ours / figure('minimal', 'first-paint');
    const pssToMinimal = oursPss / figure('minimal', 'pssMb');
    if (screenPoll) {
      const seen = kinds.map((k) => {
        const r = checked[k];
        return `${label[k]}: mark ${r['first-paint'].toFixed(0)} ms, screen ${r['screen-first-screen'].toFixed(0)} ms`;
      });
      console.log(`  screen check (one run each; window's pixels settled on the first screen): ${seen.join('; ')}`);
    }
    console.log(
      `  front end's first screen before its first paint: ${fmt(ours - figure('ours', 'first-screen'))} (root component rendered → first routed screen painted)`,
    );
    let line = `  ratios: first paint ${toMinimal.toFixed(2)}× the minimal window (goal <= 1.15×: ${met(toMinimal <= 1.15)})`;
    if (results.chromium) {
      const toChromium = ours / figure('chromium', 'first-paint');
      line += `, ${toChromium.toFixed(2)}× chromium (goal <= 1.0×: ${met(toChromium <= 1)})`;
      line += `; PSS ${(oursPss / figure('chromium', 'pssMb')).toFixed(2)}× chromium`;
    }
    line += `; PSS ${pssToMinimal.toFixed(2)}× the minimal window (goal <= 1.1×: ${met(pssToMinimal <= 1.1)}), ${oursPss.toFixed(0)} MB (goal <= 200 MB: ${met(oursPss <= 200)})`;
    console.log(line);
  }
} finally {
  remove(work);
}
