import { mkdirSync } from 'node:fs';

import { expect, signInBrowser, test } from './fixtures.mjs';

const SHOTS = process.env.WEXLY_SCREENSHOTS ?? '../artifacts/browser';
mkdirSync(SHOTS, { recursive: true });

async function importNotes(page, files) {
  const csrf = (await page.context().cookies()).find((c) => c.name === '__Host-wexly_csrf')?.value ?? '';
  const res = await page.request.post('/api/notes/import', { data: { files }, headers: { 'X-CSRF-Token': csrf } });
  expect(res.ok()).toBe(true);
}

test('searches notes with highlighted matches, falls back to the notes on this device, and the palette opens a hit', async ({ page }) => {
  await signInBrowser(page, 'grace@wexly.test');
  const base = await page.evaluate(() => window.__wexlyApiBase);
  test.skip(base !== '/api', `the front end under test calls ${base}, not this testbed's /api`);
  const tag = `orbit${Date.now().toString(36)}`;
  await importNotes(page, [
    { filename: `Telescope ${tag}.md`, content: `# Telescope ${tag}\n\nThe mirror needs a new coating before the ${tag} survey.` },
    { filename: 'Groceries.md', content: '# Groceries\n\nMilk, bread and coffee.' },
  ]);
  await page.goto('/dashboard');
  await page.locator('[data-testid="sidebar"] [data-view="all"]').click();
  await expect(page.getByTestId('note-row').filter({ hasText: 'Groceries' })).toHaveCount(1);

  await page.getByTestId('search-button').click();
  await page.getByTestId('list-search').fill(`mirror ${tag}`);
  const hit = page.getByTestId('search-result');
  await expect(hit).toHaveCount(1);
  await expect(hit.locator('mark').first()).toBeVisible();
  expect(await hit.getByTestId('search-snippet').first().locator('mark').allTextContents()).toEqual(expect.arrayContaining(['mirror']));
  await expect(page.getByTestId('search-summary')).toContainText('1 result');
  await expect(page.getByTestId('search-local')).toHaveCount(0);
  await page.screenshot({ path: `${SHOTS}/search-server-light.png` });

  // The service stops answering: the same search runs over the notes on this device, marked as local.
  await page.route('**/api/notes/search**', (route) => route.abort('connectionrefused'));
  await page.getByTestId('list-search').fill(`${tag} coating`);
  await expect(page.getByTestId('search-local')).toBeVisible();
  await expect(hit).toHaveCount(1);
  await expect(hit).toContainText(`Telescope ${tag}`);
  await page.evaluate(() => document.documentElement.classList.add('dark'));
  await page.waitForFunction(() => document.getAnimations().every((a) => a.playState !== 'running' || a.effect?.getTiming().iterations === Infinity));
  await page.screenshot({ path: `${SHOTS}/search-local-dark.png` });
  await page.unroute('**/api/notes/search**');
  await hit.click();
  await expect(page.getByTestId('note-title-input')).toHaveValue(`Telescope ${tag}`);

  // The command palette finds the other note by its title and opens it.
  await page.keyboard.press('Escape');
  await page.keyboard.press('Control+k');
  await page.getByTestId('palette-input').fill('Groceries');
  const item = page.getByTestId('palette-item').filter({ hasText: 'Groceries' });
  await expect(item).toHaveCount(1);
  await item.click();
  await expect(page.getByTestId('note-title-input')).toHaveValue('Groceries');
});
