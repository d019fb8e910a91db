import { randomUUID } from 'node:crypto';

import { expect, serviceNote, signInBrowser, test } from './fixtures.mjs';

// The browser edition keeps the service's notes on the device: pulled once, shown and opened from the local
// copy, edited through the local database and the outbox, and sent on their own when the connection returns.

const rows = (page) => page.getByTestId('note-row');
const body = (page) => page.locator('[data-testid="note-body"] .ProseMirror');
const row = (page, title) => rows(page).filter({ has: page.getByTestId('note-title').getByText(title, { exact: true }) });

/** Signs in and lands in the workspace; only a build that calls this testbed's own "/api" can be tried here. */
async function start(page) {
  await signInBrowser(page);
  const base = await page.evaluate(() => window.__wexlyApiBase);
  test.skip(base !== '/api', `the front end under test calls ${base}, not this testbed's /api`);
}

async function serviceContent(page, id) {
  return String((await (await page.request.get(`/api/notes/${id}`)).json()).content).trim();
}

/** Replaces the open note's text as the user would: select all in the editor and type. */
async function typeBody(page, text) {
  await body(page).click();
  await page.keyboard.press('Control+a');
  await page.keyboard.type(text);
}

/** Pull requests of the page, by their `since` value. */
function pulls(page) {
  const seen = [];
  page.on('request', (r) => {
    const url = new URL(r.url());
    if (url.pathname === '/api/sync/notes') seen.push(Number(url.searchParams.get('since')));
  });
  return seen;
}

async function openAllNotes(page) {
  await page.getByTestId('sidebar').getByRole('button', { name: 'All Notes' }).click();
  await expect(page.getByTestId('list-title')).toHaveText('All Notes');
}

async function writeBody(page, title, text) {
  await row(page, title).click();
  await expect(page.getByTestId('note-title-input')).toHaveValue(title);
  await typeBody(page, text);
  await expect(page.getByTestId('save-state')).toHaveText('Saved', { timeout: 10_000 });
}

test.describe('browser edition: the service notes on this device', () => {
  test('a service note lists and opens from the local copy, edits reach the service through reloads and an outage, and the watermark holds', async ({ page }) => {
    test.setTimeout(60_000);
    await start(page);
    const title = `Pulled ${randomUUID().slice(0, 8)}`;
    const id = await serviceNote(page, title, 'Written on another device.');
    const since = pulls(page);

    await page.reload();
    await openAllNotes(page);
    await expect(row(page, 'Getting started')).toHaveCount(1);
    await expect(row(page, title)).toHaveCount(1);

    // Opened with the service unreachable for this note: the local copy shows.
    await page.route(`**/api/notes/${id}`, (route) => route.abort());
    await row(page, title).click();
    await expect(body(page)).toHaveText('Written on another device.');
    await page.unroute(`**/api/notes/${id}`);

    // An edit, then a reload straight away: the edit is there and reaches the service.
    await writeBody(page, title, 'Edited in the browser.');
    await page.reload();
    await openAllNotes(page);
    await row(page, title).click();
    await expect(body(page)).toHaveText('Edited in the browser.');
    await expect.poll(() => serviceContent(page, id), { timeout: 20_000 }).toBe('Edited in the browser.');

    // Offline, an edit waits; back online it is sent without a reload.
    await page.context().setOffline(true);
    await typeBody(page, 'Edited while offline.');
    await expect(page.getByTestId('save-state')).toHaveText('Saved', { timeout: 10_000 });
    expect(await serviceContent(page, id)).toBe('Edited in the browser.');
    await page.context().setOffline(false);
    await expect.poll(() => serviceContent(page, id), { timeout: 15_000 }).toBe('Edited while offline.');

    // Every load after the first pulls from the stored watermark, never from the start again.
    await page.reload();
    await openAllNotes(page);
    await expect.poll(() => since.length).toBeGreaterThanOrEqual(3);
    expect(since.slice(1).every((s) => s > 0)).toBe(true);
  });

  test('an edit whose pushes all failed is kept through another writer\'s change and a pull, and wins once retried', async ({ page }) => {
    test.setTimeout(90_000);
    await start(page);
    const title = `Outage ${randomUUID().slice(0, 8)}`;
    const id = await serviceNote(page, title, 'Before the outage.');
    await page.reload();
    await openAllNotes(page);

    // The service answers every push with 500 for a while: five attempts later the change is failed.
    let refused = 0;
    await page.route('**/api/sync/push', (route) => (refused++ < 50 ? route.fulfill({ status: 500, body: 'down' }) : route.fallback()));
    await writeBody(page, title, 'My edit during the outage.');
    await expect.poll(() => refused, { timeout: 30_000 }).toBeGreaterThanOrEqual(5);

    const remote = await page.request.post('/__testbed/remote-edit', { data: { noteId: id, content: 'Another writer.' } });
    expect(remote.ok()).toBe(true);
    await page.unroute('**/api/sync/push');

    // A new pull does not bring the other writer's text over the failed edit.
    await page.reload();
    await openAllNotes(page);
    await row(page, title).click();
    await expect(body(page)).toHaveText('My edit during the outage.');

    await page.goto('/sync');
    await expect(page.getByTestId('sync-banner')).toHaveAttribute('data-kind', 'failed');
    await page.getByTestId('retry-all-button').click();
    await expect(page.getByTestId('sync-banner')).toHaveAttribute('data-kind', 'ok', { timeout: 15_000 });
    expect(await serviceContent(page, id)).toBe('My edit during the outage.');
  });
});
