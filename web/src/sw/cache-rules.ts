/**
 * What the browser edition's offline worker does with each request and which answers it may keep. Pure, so that
 * the worker and the page share one reading of the rules.
 */

/** Every cache the worker makes starts with this; the page deletes them all when the user's data must go. */
export const CACHE_PREFIX = 'wexly-v7-';

export function cacheNameFor(version: string | undefined): string {
  return CACHE_PREFIX + (version || 'dev');
}

/** The application's own pages and files, fetched past the HTTP cache at install. */
export const CORE_FILES = ['/', '/index.html', '/dashboard', '/sync', '/manifest.json', '/favicon.svg'] as const;

export type Strategy =
  /** Not handled: the browser goes to the network as if there were no worker. */
  | 'bypass'
  /** Network first; stored under "/index.html" and the request; offline page as the last resort. */
  | 'navigation'
  /** Network first, stored answer when offline. */
  | 'api'
  /** Stored answer (refreshed in the background), else the network. */
  | 'static'
  /** Stored answer, else the network. */
  | 'other';

export interface RequestFacts {
  url: string;
  method: string;
  mode?: string;
  destination?: string;
}

/** Sign-in pages: always fresh from the network, whatever follows the first segment. */
const SIGN_IN_SEGMENTS = new Set([
  'login',
  'signup',
  'verify',
  'auth',
  'auth-callback',
  'callback',
  'oauth-consent',
  'forgot-password',
  'reset-password',
]);

/** Session endpoints of the browser back end, sign-in and public share answers: never stored. */
const UNCACHED_PREFIXES = ['/api/bff/', '/api/auth/', '/api/public/'];

const STATIC_DESTINATIONS = new Set(['script', 'style', 'font', 'image']);
const STATIC_EXTENSION = /\.(?:js|mjs|css|woff2?|ttf|png|jpg|svg|webp|ico|json)$/i;

/**
 * A path as the back end reads it: percent-escapes decoded, runs of slashes made one, dot segments resolved,
 * lower case. "/api//bff/x" and "/api/%62ff/x" are both "/api/bff/x".
 */
export function normalisedPath(pathname: string): string {
  const decoded = pathname
    .split('/')
    .map((segment) => {
      try {
        return decodeURIComponent(segment);
      } catch {
        return segment;
      }
    })
    .join('/')
    .replace(/\/{2,}/g, '/');
  let resolved = decoded;
  try {
    resolved = new URL(decoded.replace(/[?#]/g, encodeURIComponent), 'http://x').pathname;
  } catch {
    // Keep the decoded form.
  }
  return resolved.replace(/\/{2,}/g, '/').toLowerCase();
}

export function isNeverCachedPath(pathname: string): boolean {
  const path = normalisedPath(pathname);
  const first = path.split('/')[1] ?? '';
  if (SIGN_IN_SEGMENTS.has(first)) return true;
  return UNCACHED_PREFIXES.some((p) => path.startsWith(p) || path === p.slice(0, -1));
}

export function strategyFor(req: RequestFacts, origin: string): Strategy {
  if (req.method !== 'GET') return 'bypass';
  let url: URL;
  try {
    url = new URL(req.url);
  } catch {
    return 'bypass';
  }
  if (url.origin !== origin) return 'bypass';
  const path = url.pathname;
  if (isNeverCachedPath(path)) return 'bypass';
  if (req.mode === 'navigate') return 'navigation';
  if (normalisedPath(path).startsWith('/api/')) return 'api';
  if (STATIC_DESTINATIONS.has(req.destination ?? '') || STATIC_EXTENSION.test(path)) return 'static';
  return 'other';
}

export interface ResponseFacts {
  ok: boolean;
  status: number;
  type?: string;
  cacheControl?: string | null;
}

/** A successful, whole, same-origin answer that its sender did not mark as private or not to be stored. */
export function isStorable(res: ResponseFacts): boolean {
  if (!res.ok || res.status === 206) return false;
  if (res.type && res.type !== 'basic' && res.type !== 'default') return false;
  const directives = (res.cacheControl ?? '')
    .toLowerCase()
    .split(',')
    .map((d) => d.trim().split('=')[0]);
  return !directives.includes('no-store') && !directives.includes('private');
}

export const OFFLINE_PAGE =
  '<!doctype html><html lang="en"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">' +
  '<title>Wexly (offline)</title></head>' +
  '<body style="margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;' +
  'font:14px system-ui,-apple-system,sans-serif;color:#6b7280;text-align:center">' +
  '<p>Wexly is offline. Reconnect and refresh to continue.</p></body></html>';

/** Removes every cache of the offline worker; used when the signed-in user's data must leave the device. */
export async function purgeOfflineCaches(store: CacheStorage | undefined = globalThis.caches): Promise<void> {
  if (!store) return;
  try {
    const names = await store.keys();
    await Promise.all(names.filter((n) => n.startsWith(CACHE_PREFIX)).map((n) => store.delete(n)));
  } catch (e) {
    console.warn('[Auth] offline cache purge failed:', e);
  }
}
