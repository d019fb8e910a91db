// The built front end, served at "/" with the single-page fallback to index.html.
import fs from 'node:fs';
import path from 'node:path';
import { html, Reply } from './http.ts';

const TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.json': 'application/json', '.webmanifest': 'application/manifest+json',
  '.svg': 'image/svg+xml', '.png': 'image/png', '.jpg': 'image/jpeg', '.jpeg': 'image/jpeg', '.ico': 'image/x-icon',
  '.webp': 'image/webp', '.woff': 'font/woff', '.woff2': 'font/woff2', '.ttf': 'font/ttf', '.wasm': 'application/wasm',
  '.txt': 'text/plain; charset=utf-8', '.map': 'application/json', '.xml': 'application/xml',
};

/** The folder holding index.html: the folder itself, its "browser" folder or one project's "browser" folder. */
export function findWebRoot(dir: string | null): string | null {
  if (!dir || !fs.existsSync(dir)) return null;
  const candidates = [dir, path.join(dir, 'browser')];
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    if (entry.isDirectory()) candidates.push(path.join(dir, entry.name, 'browser'));
  }
  return candidates.find((c) => fs.existsSync(path.join(c, 'index.html'))) ?? null;
}

export function serveStatic(dir: string | null, urlPath: string): Reply | null {
  const root = findWebRoot(dir);
  if (!root) return null;
  let rel: string;
  try {
    rel = decodeURIComponent(urlPath);
  } catch {
    return null;
  }
  const file = path.resolve(root, `.${path.posix.normalize(`/${rel}`)}`);
  if (!file.startsWith(root + path.sep) && file !== root) return null;
  const hit = fs.existsSync(file) && fs.statSync(file).isFile() ? file : null;
  if (hit) {
    const type = TYPES[path.extname(hit).toLowerCase()] ?? 'application/octet-stream';
    const cache = hit.endsWith('index.html') ? 'no-cache' : 'public, max-age=300';
    return new Reply(200, fs.readFileSync(hit), { 'Content-Type': type, 'Cache-Control': cache });
  }
  // Unknown paths with a file extension are missing files, not app routes.
  if (path.extname(urlPath)) return null;
  return html(200, fs.readFileSync(path.join(root, 'index.html'), 'utf8'), { 'Cache-Control': 'no-cache' });
}
