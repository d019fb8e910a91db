// Runs after the application build. The build renders the start page into index.html and leaves a client-only
// copy of the entry page and a list of the rendered routes beside it; nothing serves those two, so they go. A
// build whose index.html lacks the rendered start page fails here rather than ship a blank first paint.
import { readFile, rm } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const web = join(dirname(fileURLToPath(import.meta.url)), '..');
// The build folder: web/dist, or the one named on the command line.
const dist = process.argv[2] ?? join(web, 'dist');

await rm(join(dist, 'index.csr.html'), { force: true });
await rm(join(dist, 'prerendered-routes.json'), { force: true });

const page = await readFile(join(dist, 'index.html'), 'utf8');
const missing = ['class="prerendered-start"', '<app-home-page', 'id="quillbox-widget-styles"'].filter((m) => !page.includes(m));
if (missing.length) {
  console.error(`${join(dist, 'index.html')} lacks the rendered start page (${missing.join(', ')})`);
  process.exit(1);
}
