import { expect, test } from './fixtures.mjs';

test.use({ serviceWorkers: 'allow' });

/** Waits until the offline worker controls the page and answers with its cache's name and stored paths. */
async function controlledCache(page) {
  return page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    if (!navigator.serviceWorker.controller) {
      await new Promise((ok) => navigator.serviceWorker.addEventListener('controllerchange', ok, { once: true }));
    }
    const names = await caches.keys();
    const cache = await caches.open(names[0]);
    return { names, paths: (await cache.keys()).map((r) => new URL(r.url).pathname) };
  });
}

test('the offline worker installs, keeps the application files and never answers session calls from its cache', async ({
  page,
}) => {
  await page.goto('/docs');
  const { names, paths } = await controlledCache(page);
  expect(names).toHaveLength(1);
  expect(names[0]).toMatch(/^wexly-v7-/);
  expect(paths).toEqual(expect.arrayContaining(['/', '/index.html', '/manifest.json', '/favicon.svg']));
  expect(paths.some((p) => /^\/main-[A-Z0-9]{8}\.js$/.test(p))).toBe(true);

  // Even an entry planted in the worker's cache is never served for a back-end session path.
  const answers = await page.evaluate(async (name) => {
    const cache = await caches.open(name);
    const planted = () => new Response('planted', { headers: { 'content-type': 'text/plain' } });
    await cache.put('/api/bff/auth/session', planted());
    const read = async (path) => (await fetch(path, { credentials: 'same-origin' })).text();
    await fetch('/api/bff/auth/session?fresh=1').catch(() => null);
    const stored = (await (await caches.open(name)).keys()).map((r) => new URL(r.url).pathname + new URL(r.url).search);
    return { bff: await read('/api/bff/auth/session'), stored };
  }, names[0]);
  expect(answers.bff).not.toBe('planted');
  expect(answers.stored).not.toContain('/api/bff/auth/session?fresh=1');
});
