import { expect, signInBrowser, test } from './fixtures.mjs';

test('the sync page shows the outbox state in light and dark', async ({ page }) => {
  await signInBrowser(page);
  await page.goto('/sync');
  const banner = page.getByTestId('sync-banner');
  await expect(banner).toHaveAttribute('data-kind', 'ok');
  await expect(page.getByRole('tab', { selected: true })).toHaveAttribute('data-tab', 'synced');
  await expect(page.getByTestId('sync-empty')).toBeVisible();
  await page.screenshot({ path: '../artifacts/browser/sync-page-light.png' });
  await page.evaluate(() => document.documentElement.classList.add('dark'));
  await page.waitForFunction(() => document.getAnimations().every((a) => a.playState !== 'running'));
  await page.screenshot({ path: '../artifacts/browser/sync-page-dark.png' });
});
