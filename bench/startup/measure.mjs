// Start-up of the desktop program: launch → first page script → page load finished → first
// screen, median of several runs, and the proportional memory (PSS) of the whole process tree with
// the first screen shown; each against a blank built-in page in the same program, same run.
//
//   node measure.mjs <program> [runs]     (under a display; bench/startup/run sets one up)

import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const program = process.argv[2];
const runs = Number(process.argv[3] || 5);
if (!program) {
  console.error('usage: node measure.mjs <program> [runs]');
  process.exit(2);
}

function children(pid) {
  try {
    return readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').split(/\s+/).filter(Boolean).map(Number);
  } catch {
    return [];
  }
}

function treePssKb(root) {
  let total = 0;
  const stack = [root];
  while (stack.length) {
    const pid = stack.pop();
    try {
      const m = /^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'));
      if (m) total += Number(m[1]);
    } catch {
      // gone already
    }
    stack.push(...children(pid));
  }
  return total;
}

function launch(probe) {
  return new Promise((resolve, reject) => {
    const home = mkdtempSync(join(tmpdir(), 'wexly-bench-'));
    const env = { ...process.env, HOME: home, WEXLY_STARTUP_PROBE: probe, WEXLY_NO_TESTBED: '1' };
    for (const d of ['config', 'data', 'cache', 'state']) {
      env[`XDG_${d.toUpperCase()}_HOME`] = join(home, d);
      mkdirSync(join(home, d), { recursive: true });
    }
    const started = process.hrtime.bigint(); // CLOCK_MONOTONIC, as the program's lines
    const child = spawn(program, [], { env, stdio: ['ignore', 'ignore', 'pipe'] });
    const marks = {};
    let buffer = '';
    const timer = setTimeout(() => finish(new Error(`no first screen within 60 s (${probe})`)), 60000);
    const finish = (error) => {
      clearTimeout(timer);
      child.kill('SIGKILL');
      child.once('exit', () => rmSync(home, { recursive: true, force: true }));
      if (error) reject(error);
    };
    child.stderr.on('data', (chunk) => {
      buffer += chunk;
      let nl;
      while ((nl = buffer.indexOf('\n')) >= 0) {
        const line = buffer.slice(0, nl);
        buffer = buffer.slice(nl + 1);
        const m = /^startup: (\S+) (\d+)$/.exec(line);
        if (!m || marks[m[1]] !== undefined) continue;
        marks[m[1]] = Number(BigInt(m[2]) - started) / 1e6;
        if (marks['first-screen'] !== undefined && marks['load-finished'] !== undefined) {
          const pss = treePssKb(child.pid);
          finish();
          resolve({ ...marks, pssMb: pss / 1024 });
        }
      }
    });
    child.once('error', finish);
  });
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

const results = { page: [], blank: [] };
await launch('blank'); // warm the file cache once, not counted
for (let i = 0; i < runs; i++) {
  for (const probe of ['blank', 'page']) results[probe].push(await launch(probe));
}

const figure = (probe, key) => median(results[probe].map((r) => r[key]));
const fmt = (ms) => `${ms.toFixed(0)} ms`;
console.log(`startup, median of ${runs} runs (launch → milestone)`);
console.log('milestone        front end    blank page   ratio');
for (const key of ['first-script', 'load-finished', 'first-screen']) {
  const page = figure('page', key), blank = figure('blank', key);
  console.log(`${key.padEnd(16)} ${fmt(page).padStart(9)}    ${fmt(blank).padStart(9)}    ${(page / blank).toFixed(2)}`);
}
const ratio = figure('page', 'load-finished') / figure('blank', 'load-finished');
const pss = figure('page', 'pssMb');
console.log(`process tree PSS with the first screen: ${pss.toFixed(0)} MB (blank page ${figure('blank', 'pssMb').toFixed(0)} MB)`);
console.log(`targets: load finished ≤ 1.3 × blank → ${ratio.toFixed(2)} ${ratio <= 1.3 ? 'met' : 'NOT met'}; ` +
  `PSS ≤ 250 MB → ${pss.toFixed(0)} MB ${pss <= 250 ? 'met' : 'NOT met'}`);
