#!/usr/bin/env node
// Editor benchmark: a 1 MiB note of mixed Markdown (about 33,000 lines: headings, lists, tasks, tables, code)
// opened in our note editor and, in the same run and browser, in a bare ProseMirror editor with the example
// setup (the anchor); then 2,000 characters typed at the note's end and 2,000 in its middle, one key event
// each, through Chromium's input pipeline. Prints the open time (parse to first painted frame) and the time
// per keystroke (key event to the next animation frame, p50 and p95), the ratios to the anchor, and how
// often Markdown was serialised while typing.
//
//   node bench/editor/run.mjs [--chars N] [--bytes N] [--opens N]
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { noteText } from './note-text.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const repo = resolve(here, '../..');
const args = process.argv.slice(2);
const opt = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? Number(args[i + 1]) : fallback;
};
const CHARS = opt('--chars', 2000);
const BYTES = opt('--bytes', 1 << 20);
const OPENS = opt('--opens', 3);

const percentile = (xs, p) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor((p / 100) * s.length))];
};
const median = (xs) => percentile(xs, 50);

async function bundle() {
  const esbuild = createRequire(join(repo, 'web/package.json'))('esbuild');
  const common = {
    bundle: true,
    write: false,
    logLevel: 'error',
    absWorkingDir: join(repo, 'web'),
    nodePaths: [join(repo, 'web/node_modules')],
    tsconfig: join(repo, 'web/tsconfig.json'),
  };
  const script = await esbuild.build({ ...common, entryPoints: [join(here, 'page.ts')], format: 'iife', platform: 'browser', minify: true });
  const css = async (file) =>
    (await esbuild.build({ ...common, entryPoints: [join(here, file)], loader: { '.woff2': 'empty', '.woff': 'empty' } })).outputFiles[0].text;
  return { script: script.outputFiles[0].text, styles: { ours: await css('page.css'), anchor: await css('anchor.css') } };
}

const TYPED = 'the quick brown fox jumps over the lazy dog ';

async function measure(page, which, text) {
  process.stderr.write(`${which}: opening\n`);
  const opens = [];
  for (let i = 0; i < OPENS; i++) opens.push(await page.evaluate(([w, t]) => window.__editorBench.open(w, t), [which, text]));
  const keystrokes = {};
  for (const where of ['end', 'middle']) {
    process.stderr.write(`${which}: typing at the ${where}\n`);
    await page.evaluate(([w, t]) => window.__editorBench.open(w, t), [which, text]);
    await page.evaluate((w) => window.__editorBench.cursor(w), where);
    for (let i = 0; i < CHARS; i++) {
      const ch = TYPED[i % TYPED.length];
      await page.keyboard.press(ch === ' ' ? 'Space' : ch);
      await page.evaluate(() => window.__editorBench.settled());
    }
    const results = await page.evaluate(() => window.__editorBench.results());
    keystrokes[where] = results;
  }
  return { open: median(opens), keystrokes };
}

const require = createRequire(join(repo, 'e2e/browser/package.json'));
const { chromium } = require('@playwright/test');
const { script, styles } = await bundle();
const text = noteText(BYTES);
const browser = await chromium.launch({
  executablePath: process.env.WEXLY_CHROMIUM ?? '/usr/bin/chromium',
  args: process.getuid?.() === 0 ? ['--no-sandbox'] : [],
});
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
  page.setDefaultTimeout(0);
  await page.setContent('<!doctype html><html><head><meta charset="utf-8"><style id="look"></style></head><body></body></html>');
  await page.addScriptTag({ content: script });
  await page.evaluate((s) => window.__editorBench.styles(s), styles);
  console.log(`note: ${text.length} bytes, ${text.split('\n').length} lines; ${CHARS} characters typed at its end and in its middle`);
  const anchor = await measure(page, 'anchor', text);
  const ours = await measure(page, 'ours', text);
  const row = (name, r) => {
    const cells = [`open ${r.open.toFixed(0)} ms`];
    for (const where of ['end', 'middle']) {
      const k = r.keystrokes[where].keystrokes;
      cells.push(`${where}: p50 ${median(k).toFixed(1)} ms, p95 ${percentile(k, 95).toFixed(1)} ms`);
    }
    console.log(`${name.padEnd(7)} ${cells.join(' | ')}`);
  };
  row('anchor', anchor);
  row('ours', ours);
  const ratio = (a, b) => (a / b).toFixed(2);
  const p95 = (r, where) => percentile(r.keystrokes[where].keystrokes, 95);
  console.log(`open ratio ${ratio(ours.open, anchor.open)} (goal <= 1.5)`);
  for (const where of ['end', 'middle']) {
    console.log(`keystroke p95 ratio at the ${where} ${ratio(p95(ours, where), p95(anchor, where))} (goal <= 1.5), ours ${p95(ours, where).toFixed(1)} ms (goal < 16)`);
  }
  // The absolute goal only means something where the bare editor itself can keep to a frame on this note.
  for (const where of ['end', 'middle']) {
    const bare = p95(anchor, where);
    if (bare >= 16) console.log(`the bare editor alone takes ${bare.toFixed(1)} ms a keystroke (p95) at the ${where}: over 16 ms on this machine, before any of our work`);
  }
  for (const where of ['end', 'middle']) {
    const { serialisations, framesWithTwo } = ours.keystrokes[where];
    console.log(`Markdown serialised ${serialisations} times while typing at the ${where}; frames with more than one: ${framesWithTwo}`);
  }
} finally {
  await browser.close();
}
