/// <reference lib="webworker" />
// The browser edition's offline worker: keeps the application's files and recent service answers so that the
// application opens and navigates offline after one online visit. The build bundles this file to /sw.js.
import {
  cacheNameFor,
  CORE_FILES,
  isStorable,
  OFFLINE_PAGE,
  strategyFor,
} from './cache-rules';

declare const __WEXLY_SW_VERSION__: string | undefined;
declare const __WEXLY_PRECACHE__: string[] | undefined;

const sw = self as unknown as ServiceWorkerGlobalScope;
const CACHE = cacheNameFor(typeof __WEXLY_SW_VERSION__ === 'string' ? __WEXLY_SW_VERSION__ : undefined);
const PRECACHE: string[] = typeof __WEXLY_PRECACHE__ !== 'undefined' ? __WEXLY_PRECACHE__ : [];

function storable(res: Response): boolean {
  return isStorable({ ok: res.ok, status: res.status, type: res.type, cacheControl: res.headers.get('cache-control') });
}

async function store(key: RequestInfo, res: Response): Promise<void> {
  if (!storable(res)) return;
  try {
    await (await caches.open(CACHE)).put(key, res);
  } catch {
    // A full or unavailable cache only costs the offline copy.
  }
}

async function fetchAndStore(url: string, init?: RequestInit): Promise<void> {
  try {
    const res = await fetch(url, init);
    await store(url, res);
  } catch {
    // One missing file never fails the install.
  }
}

sw.addEventListener('install', (event) => {
  event.waitUntil(
    (async () => {
      await Promise.all([
        ...CORE_FILES.map((f) => fetchAndStore(f, { cache: 'reload', credentials: 'same-origin' })),
        ...PRECACHE.map((f) => fetchAndStore(f)),
      ]);
      await sw.skipWaiting();
    })(),
  );
});

sw.addEventListener('activate', (event) => {
  event.waitUntil(
    (async () => {
      const names = await caches.keys();
      await Promise.all(names.filter((n) => n !== CACHE).map((n) => caches.delete(n)));
      await sw.clients.claim();
    })(),
  );
});

async function cached(key: RequestInfo): Promise<Response | undefined> {
  try {
    return await caches.match(key, { cacheName: CACHE });
  } catch {
    return undefined;
  }
}

async function navigation(request: Request): Promise<Response> {
  try {
    const res = await fetch(request);
    if (storable(res)) {
      await Promise.all([store('/index.html', res.clone()), store(request, res.clone())]);
    }
    return res;
  } catch {
    return (
      (await cached(request)) ??
      (await cached('/index.html')) ??
      (await cached('/')) ??
      new Response(OFFLINE_PAGE, { status: 503, headers: { 'content-type': 'text/html; charset=utf-8' } })
    );
  }
}

async function networkFirst(request: Request): Promise<Response> {
  try {
    const res = await fetch(request);
    await store(request, res.clone());
    return res;
  } catch {
    return (await cached(request)) ?? Response.error();
  }
}

async function cacheFirst(event: FetchEvent, refresh: boolean): Promise<Response> {
  const request = event.request;
  const fromNetwork = () =>
    fetch(request).then(async (res) => {
      await store(request, res.clone());
      return res;
    });
  const hit = await cached(request);
  if (hit) {
    if (refresh) event.waitUntil(fromNetwork().catch(() => undefined));
    return hit;
  }
  return fromNetwork().catch(() => Response.error());
}

sw.addEventListener('fetch', (event) => {
  const request = event.request;
  const strategy = strategyFor(request, sw.location.origin);
  switch (strategy) {
    case 'bypass':
      return;
    case 'navigation':
      event.respondWith(navigation(request));
      return;
    case 'api':
      event.respondWith(networkFirst(request));
      return;
    case 'static':
      event.respondWith(cacheFirst(event, true));
      return;
    case 'other':
      event.respondWith(cacheFirst(event, false));
      return;
  }
});
