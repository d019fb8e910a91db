import { mkdirSync } from 'node:fs';

import { expect, signInBrowser, test } from './fixtures.mjs';

const SHOTS = process.env.WEXLY_SCREENSHOTS ?? '../artifacts/browser';
mkdirSync(SHOTS, { recursive: true });

const DIAGRAM = ['# Release flow', '', '```mermaid', 'graph LR', '  A[Draft] --> B{Review}', '  B -->|ok| C[Publish]', '  B -->|changes| A', '```', ''].join('\n');

/** Imports a note through the service, as the signed-in browser edition would. */
async function importNote(page, filename, content) {
  const csrf = (await page.context().cookies()).find((c) => c.name === '__Host-wexly_csrf')?.value ?? '';
  const res = await page.request.post('/api/notes/import', { data: { files: [{ filename, content }] }, headers: { 'X-CSRF-Token': csrf } });
  expect(res.ok()).toBe(true);
}

test('a diagram block is drawn in the app palette, follows the theme and opens full screen', async ({ page }) => {
  await signInBrowser(page);
  const base = await page.evaluate(() => window.__wexlyApiBase);
  test.skip(base !== '/api', `the front end under test calls ${base}, not this testbed's /api`);
  await importNote(page, 'Release flow.md', DIAGRAM);
  await page.goto('/dashboard');
  await page.getByTestId('note-row').filter({ hasText: 'Release flow' }).first().click();
  const picture = page.locator('.mermaid-nodeview .mermaid-svg-container svg');
  await expect(picture).toBeVisible({ timeout: 15_000 });
  await expect(page.locator('.mermaid-nodeview .mermaid-svg-container .nodeLabel', { hasText: 'Publish' })).toHaveCount(1);
  await page.screenshot({ path: `${SHOTS}/diagram-light.png` });
  const nodeFill = () => picture.locator('.node rect, .node polygon').first().evaluate((el) => getComputedStyle(el).fill);
  const light = await nodeFill();

  await page.evaluate(() => document.documentElement.classList.add('dark'));
  await expect.poll(nodeFill).not.toBe(light);
  await page.screenshot({ path: `${SHOTS}/diagram-dark.png` });

  await page.locator('.mermaid-fullscreen-btn').click();
  const viewer = page.getByRole('dialog', { name: /Diagram fullscreen view|Diagramme en plein écran/ });
  await expect(viewer).toBeVisible();
  await expect(viewer.locator('.mermaid-fs-btn').last()).toBeFocused();
  await page.screenshot({ path: `${SHOTS}/diagram-fullscreen.png` });
  await page.keyboard.press('Escape');
  await expect(viewer).toHaveCount(0);
  await expect(page.locator('.mermaid-fullscreen-btn')).toBeFocused();

  // Edit the source, Done draws the new text; the note keeps an ordinary fenced block.
  await page.locator('.mermaid-edit-btn').dispatchEvent('mousedown');
  const code = page.locator('.mermaid-code-container code');
  await expect(code).toBeVisible();
  await code.click();
  await page.keyboard.press('Control+End');
  await page.keyboard.type('\n  C --> D[Announce]');
  await page.locator('.mermaid-done-btn').dispatchEvent('mousedown');
  await expect(page.locator('.mermaid-nodeview .mermaid-svg-container .nodeLabel', { hasText: 'Announce' })).toHaveCount(1, { timeout: 10_000 });
  expect(await page.evaluate(() => document.querySelectorAll('[id^="dmermaid-nv-"]').length)).toBe(0);
});
