// Bundles the offline worker to dist/sw.js after the application build. The worker's cache is named after the
// package version and a digest of the built files, and it precaches the build's hashed scripts and styles.
import { createHash } from 'node:crypto';
import { readdir, readFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { build } from 'esbuild';

const web = join(dirname(fileURLToPath(import.meta.url)), '..');
// The build folder: web/dist, or the one named on the command line (a second build of the browser edition).
const dist = process.argv[2] ?? join(web, 'dist');
const HASHED = /^[\w.-]+-[A-Z0-9]{8}\.(?:js|css)$/;

const { version } = JSON.parse(await readFile(join(web, 'package.json'), 'utf8'));
const names = (await readdir(dist)).filter((n) => HASHED.test(n)).sort();
const digest = createHash('sha256').update(names.join('\n')).update(await readFile(join(dist, 'index.html'))).digest('hex');

await build({
  entryPoints: [join(web, 'src/sw/worker.ts')],
  outfile: join(dist, 'sw.js'),
  bundle: true,
  format: 'iife',
  target: 'es2022',
  minify: true,
  legalComments: 'none',
  define: {
    __WEXLY_SW_VERSION__: JSON.stringify(`${version}-${digest.slice(0, 10)}`),
    __WEXLY_PRECACHE__: JSON.stringify(names.map((n) => '/' + n)),
  },
  logLevel: 'warning',
});
console.log(`sw.js: ${names.length} files to precache`);
