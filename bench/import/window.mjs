// The memory a large import takes in the real window: 100 Markdown files of 2 MiB opened by a
// second launch, delivered to the page in one event. Prints the peak resident size of the shell
// and of its web process above what each held before, against the dropped bytes.
//   WEXLY_APP=build/<preset>/shell/wexly-desktop dbus-run-session -- xvfb-run -a node bench/import/window.mjs
// (the program must be built with automation on, as the dev preset does).

import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { DesktopSession } from '../../e2e/desktop/lib/driver.mjs';

const kib = (pid, field) => {
  const line = readFileSync(`/proc/${pid}/status`, 'utf8').split('\n').find((l) => l.startsWith(field));
  return line ? Number(line.split(/\s+/)[1]) : 0;
};
const name = (pid) => readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
const resetPeak = (pid) => writeFileSync(`/proc/${pid}/clear_refs`, '5');

const files = 100;
const fileBytes = 2 * 1024 * 1024;
const s = await DesktopSession.start();
try {
  await s.waitFor('the page to load', () => document.readyState === 'complete');
  await s.runAsync(async () => {
    window.__imported = 0;
    await window.__DESKTOP_INTERNALS__.listen('files://dropped', (e) => { window.__imported = e.payload.files.length; });
  });
  const dir = join(s.home, 'import');
  mkdirSync(dir);
  const line = 'A line of a long note, with "quotes", a \\ and words.\n';
  const text = line.repeat(Math.floor(fileBytes / line.length));
  for (let i = 0; i < files; i++) writeFileSync(join(dir, `note-${i}.md`), text);
  const dropped = files * text.length;

  const pids = s.programPids();
  const shell = pids.find((p) => name(p).startsWith('wexly-desktop'));
  const web = pids.find((p) => name(p).startsWith('WebKitWebProces'));
  const before = {};
  for (const pid of [shell, web]) {
    resetPeak(pid);
    before[pid] = kib(pid, 'VmRSS:');
  }
  if ((await s.launchAgain([dir])) !== 0) throw new Error('the second launch failed');
  await s.waitFor('the import event', () => window.__imported > 0, 120000);
  for (const [label, pid] of [['shell', shell], ['web process', web]]) {
    const peak = (kib(pid, 'VmHWM:') - before[pid]) * 1024;
    console.log(`${label}: peak ${(peak / 1048576).toFixed(0)} MiB above its start = ` +
      `${(peak / dropped).toFixed(2)} x the ${(dropped / 1048576).toFixed(0)} MiB dropped (target < 3)`);
  }
} finally {
  await s.stop();
}
