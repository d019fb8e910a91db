// A note's PDF on its way to the disk in the desktop window: bytes made in the page are encoded as base64 (as the
// front end does) and written through the bridge's `fs|write_file` to the path the save panel returned. Prints the
// median time of a 2 MiB file and, as the baseline of the same run, of a 1 KiB file (the bridge's own cost).
//
//   node measure.mjs [runs]      (under a display, with WEXLY_APP naming a test build; bench/note-export/run sets it up)

import { mkdtempSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { DesktopSession } from '../../e2e/desktop/lib/driver.mjs';

const runs = Number(process.argv[2] || 5);
const folder = mkdtempSync(join(tmpdir(), 'wexly-bench-export-'));
const target = join(folder, 'note.pdf');
process.env.WEXLY_AUTOMATION_SAVE_ANSWER = target;
const s = await DesktopSession.start();

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

try {
  await s.waitFor('the page', () => document.readyState === 'complete' && !!window.__DESKTOP_INTERNALS__);
  const picked = await s.invoke('dialog|save', { options: { defaultPath: 'note.pdf' } });
  if (picked.value !== target) throw new Error(`the save panel answered ${JSON.stringify(picked)}`);

  const measure = async (size) => {
    const times = [];
    for (let i = 0; i < runs; i++) {
      const answer = await s.runAsync(async (n, path) => {
        // Seeded bytes, so each run writes the same file.
        let seed = 12345;
        const bytes = new Uint8Array(n);
        for (let k = 0; k < n; k++) bytes[k] = (seed = (seed * 1103515245 + 12345) & 0x7fffffff) & 0xff;
        const started = performance.now();
        let binary = '';
        for (let k = 0; k < bytes.length; k += 0x8000) binary += String.fromCharCode(...bytes.subarray(k, k + 0x8000));
        await window.__DESKTOP_INTERNALS__.invoke('fs|write_file', { path, data: btoa(binary) });
        return performance.now() - started;
      }, size, target);
      if (answer.error) throw new Error(answer.error);
      if (statSync(target).size !== size) throw new Error(`wrote ${statSync(target).size} bytes, not ${size}`);
      times.push(answer.value);
    }
    return median(times);
  };

  const small = await measure(1024);
  const large = await measure(2 * 1024 * 1024);
  console.log(`note-export: 1 KiB through the bridge  ${small.toFixed(1)} ms (median of ${runs})`);
  console.log(`note-export: 2 MiB through the bridge  ${large.toFixed(1)} ms (median of ${runs}), ${(2 / (large / 1000)).toFixed(0)} MiB/s`);
} finally {
  await s.stop();
  rmSync(folder, { recursive: true, force: true });
}
