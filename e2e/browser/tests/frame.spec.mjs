import { DESKTOP_ANSWERS, expect, presetStorage, shellEmit, signInBrowser, test } from './fixtures.mjs';

const cssVar = (page, name) =>
  page.evaluate((n) => getComputedStyle(document.documentElement).getPropertyValue(n).trim(), name);

test.describe('routes', () => {
  test('an unknown address moves on to the dashboard', async ({ page }) => {
    await signInBrowser(page);
    await page.goto('/no/such/page');
    await page.waitForURL('**/dashboard');
    await expect(page.getByTestId('workspace')).toBeVisible();
  });

  test('the not-found page says so', async ({ page }) => {
    // Hold the placeholder page's chunk back so the 404 page stays on screen long enough to read.
    let release;
    const held = new Promise((r) => (release = r));
    await page.route(/\/chunk-[^/]*\.js$/, async (route) => {
      const response = await route.fetch();
      const body = await response.text();
      if (body.includes('app-pending-page')) await held;
      await route.fulfill({ response, body });
    });
    await signInBrowser(page);
    await page.goto('/definitely-missing');
    await expect(page.getByRole('heading', { name: '404' })).toBeVisible();
    await expect(page.getByText('Page not found')).toBeVisible();
    await expect(page.getByText('Redirecting...')).toBeVisible();
    release();
    await page.waitForURL('**/dashboard');
  });

  test('the page head carries the title, theme colour and manifest', async ({ page }) => {
    await page.goto('/docs');
    await expect(page).toHaveTitle('Wexly — Notes & Knowledge Base');
    await expect(page.locator('meta[name=theme-color]')).toHaveAttribute('content', '#e8654a');
    const manifest = await page.evaluate(async () => (await fetch('/manifest.json')).json());
    expect(manifest.start_url).toBe('/dashboard');
  });
});

test.describe('theme and accent', () => {
  for (const [stored, scheme, dark, primary] of [
    [null, 'light', false, '8 75% 55%'],
    [null, 'dark', true, '8 75% 60%'],
    ['dark', 'light', true, '8 75% 60%'],
    ['light', 'dark', false, '8 75% 55%'],
  ]) {
    test(`stored ${stored ?? 'nothing'}, system ${scheme} → ${dark ? 'dark' : 'light'}`, async ({ page }) => {
      await page.emulateMedia({ colorScheme: scheme });
      if (stored) await presetStorage(page, { 'wexly:theme': stored });
      await page.goto('/docs');
      await expect(page.locator('html')).toHaveClass(dark ? /\bdark\b/ : /^(?!.*\bdark\b)/);
      expect(await cssVar(page, '--primary')).toBe(primary);
    });
  }

  test('switching the accent and the theme recolours without a reload', async ({ page }) => {
    await page.goto('/docs');
    const background = () => page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    const light = await background();
    await page.evaluate(() => document.documentElement.setAttribute('data-accent', 'ocean'));
    expect([await cssVar(page, '--primary'), await cssVar(page, '--ring')]).toEqual(['205 65% 48%', '205 65% 48%']);
    await page.evaluate(() => document.documentElement.classList.add('dark'));
    expect(await cssVar(page, '--primary')).toBe('205 70% 58%');
    await page.evaluate(() => document.documentElement.setAttribute('data-accent', 'graphite'));
    expect(await cssVar(page, '--primary')).toBe('0 0% 55%');
    await expect.poll(background).not.toBe(light);
  });

  test('reduced motion zeroes every motion duration', async ({ page }) => {
    await page.emulateMedia({ reducedMotion: 'reduce' });
    await page.goto('/docs');
    for (const n of ['fast', 'base', 'nav', 'modal-in', 'modal-out', 'backdrop', 'toast']) {
      expect(await cssVar(page, `--motion-duration-${n}`)).toBe('0s');
    }
  });
});

test.describe('desktop markers', () => {
  test('inside the shell the root is marked is-desktop and the drag strip stays hidden off a Mac', async ({ page, desktop }) => {
    await desktop(DESKTOP_ANSWERS);
    await page.goto('/docs');
    await expect(page.locator('html')).toHaveClass(/\bis-desktop\b/);
    await expect(page.locator('html')).not.toHaveAttribute('data-platform', /.+/);
    await expect(page.locator('.desktop-mac-drag-strip')).toBeHidden();
  });

  test('on a Mac the drag strip starts 78 px from the left, and goes away in full screen and on narrow windows', async ({ page }) => {
    await page.goto('/docs');
    const strip = page.locator('.desktop-mac-drag-strip');
    await page.evaluate(() => document.documentElement.setAttribute('data-platform', 'desktop-macos'));
    expect(await strip.boundingBox()).toEqual({ x: 78, y: 0, width: 1280 - 78, height: 28 });
    await page.evaluate(() => document.documentElement.setAttribute('data-fullscreen', 'true'));
    await expect(strip).toBeHidden();
    await page.evaluate(() => document.documentElement.removeAttribute('data-fullscreen'));
    await page.setViewportSize({ width: 767, height: 800 });
    await expect(strip).toBeHidden();
  });

  test('outside the shell nothing is marked', async ({ page }) => {
    await page.goto('/docs');
    await expect(page.locator('html')).not.toHaveClass(/is-desktop/);
  });
});

test.describe('dialogs and toasts', () => {
  test('an update announcement opens the confirm dialog, and installing shows the toasts', async ({ page, desktop }) => {
    await presetStorage(page, { 'wexly:locale': 'en' });
    await desktop(DESKTOP_ANSWERS);
    await page.goto('/docs');
    await expect(page.getByRole('heading', { name: 'Documentation' })).toBeVisible();
    await shellEmit(page, 'updater://available', { version: '2.0.0', notes: null, pub_date: null });
    const dialog = page.getByRole('alertdialog');
    await expect(dialog).toBeVisible();
    await expect(dialog.getByRole('heading')).toHaveText('Update available');
    await expect(dialog).toContainText('Wexly v2.0.0 is ready to install. The app will restart to finish installing.');
    await expect(dialog.getByRole('button', { name: 'Later' })).toBeVisible();
    await page.screenshot({ path: '../artifacts/browser/confirm-light.png' });
    await dialog.getByRole('button', { name: 'Install & Restart' }).click();
    await expect(dialog).toBeHidden();
    const toasts = page.getByTestId('toast');
    await expect(toasts.filter({ hasText: 'Restart to install' })).toBeVisible();
    await expect(toasts.filter({ hasText: 'Downloading update…' })).toBeVisible();
    await page.screenshot({ path: '../artifacts/browser/toasts.png' });
    const calls = await page.evaluate(() => window.__fakeShell.calls.map((c) => c.cmd));
    expect(calls).toContain('download_and_install_update');
  });

  test('Escape closes the dialog without installing', async ({ page, desktop }) => {
    await presetStorage(page, { 'wexly:locale': 'en', 'wexly:theme': 'dark' });
    await desktop(DESKTOP_ANSWERS);
    await page.goto('/docs');
    await expect(page.getByRole('heading', { name: 'Documentation' })).toBeVisible();
    await shellEmit(page, 'updater://available', { version: '2.1.0', notes: null });
    await expect(page.getByRole('alertdialog')).toBeVisible();
    await page.screenshot({ path: '../artifacts/browser/confirm-dark.png' });
    await page.keyboard.press('Escape');
    await expect(page.getByRole('alertdialog')).toBeHidden();
    const calls = await page.evaluate(() => window.__fakeShell.calls.map((c) => c.cmd));
    expect(calls).not.toContain('download_and_install_update');
  });

  test('a drop shows the overlay, and binary files are reported as skipped', async ({ page, desktop }) => {
    await presetStorage(page, { 'wexly:locale': 'en' });
    await desktop(DESKTOP_ANSWERS);
    await page.goto('/docs');
    await expect(page.getByRole('heading', { name: 'Documentation' })).toBeVisible();
    await shellEmit(page, 'files://drag-over');
    await expect(page.getByText('Drop files to import')).toBeVisible();
    await expect(page.getByText('Markdown, text, or JSON')).toBeVisible();
    await page.screenshot({ path: '../artifacts/browser/drop-overlay.png' });
    await shellEmit(page, 'files://dropped', {
      files: [{ path: '/tmp/a.png', name: 'a.png', content: null, size: 4, format: 'binary' }],
    });
    await expect(page.getByText('Drop files to import')).toBeHidden();
    // The stand-in shell has no SQL service, so the app also says once that it keeps no offline copies.
    await expect(page.getByTestId('toast').filter({ hasText: 'Import' })).toContainText('1 file skipped (unsupported format).');
  });
});

test.describe('language', () => {
  for (const [stored, expected, title] of [
    ['fr', 'fr', 'Mise à jour disponible'],
    ['en', 'en', 'Update available'],
  ]) {
    test(`stored ${stored} → page in ${expected}`, async ({ page, desktop }) => {
      await presetStorage(page, { 'wexly:locale': stored });
      await desktop(DESKTOP_ANSWERS);
      await page.goto('/docs');
      await expect(page.locator('html')).toHaveAttribute('lang', expected);
      await shellEmit(page, 'updater://available', { version: '2.0.0', notes: null });
      await expect(page.getByRole('alertdialog').getByRole('heading')).toHaveText(title);
    });
  }

  test('without a stored choice the system language decides and is remembered', async ({ browser, baseURL }) => {
    const context = await browser.newContext({ locale: 'fr-CA', baseURL });
    const page = await context.newPage();
    await page.goto('/docs');
    await expect(page.locator('html')).toHaveAttribute('lang', 'fr');
    expect(await page.evaluate(() => localStorage.getItem('wexly:locale'))).toBe('fr');
    await context.close();
  });
});
