import { createRequire } from 'node:module';
import { mkdirSync } from 'node:fs';

import { DESKTOP_ANSWERS, expect, presetStorage, signInBrowser, test } from './fixtures.mjs';

const require = createRequire(import.meta.url);
const AXE = require.resolve('axe-core/axe.min.js');
const SHOTS = process.env.WEXLY_SHOTS_DIR ?? '../artifacts/browser';
mkdirSync(SHOTS, { recursive: true });

const MAC_UA = 'Mozilla/5.0 (Macintosh; Intel Mac OS X 14_5) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.5 Safari/605.1.15';
const LINUX_UA = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/130.0 Safari/537.36';

/** The start page rendered into index.html at build time, which the app replaces when it starts. */
const PRERENDERED = '.prerendered-start';

/** Opens a public page in a given language and theme, once the app runs; the silent sign-in probe counts as done. */
async function open(page, path, { locale = 'en', theme = 'light' } = {}) {
  await presetStorage(page, { 'wexly:locale': locale, 'wexly:theme': theme });
  await page.emulateMedia({ colorScheme: theme });
  await page.addInitScript(() => sessionStorage.setItem('sso_probe_done', '1'));
  await page.goto(path);
  await page.locator(PRERENDERED).waitFor({ state: 'detached' });
}

async function seriousViolations(page) {
  await page.addScriptTag({ path: AXE });
  const result = await page.evaluate(async () => window.axe.run(document, { resultTypes: ['violations'] }));
  return result.violations
    .filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).slice(0, 3).join(', ')}`);
}

/** Lets every entrance animation finish so that screenshots and contrast checks see the settled page. */
async function settle(page) {
  await page.evaluate(() => document.getAnimations().forEach((a) => a.effect?.getTiming().iterations !== Infinity && a.finish()));
}

test.describe('landing page', () => {
  test('a signed-out visitor probes the silent sign-in once per tab, then sees the page', async ({ page }) => {
    const probes = [];
    page.on('request', (r) => {
      if (r.url().includes('/api/bff/auth/login?prompt=none')) probes.push(new URL(r.url()).search);
    });
    await presetStorage(page, { 'wexly:locale': 'en' });
    await page.goto('/');
    await expect.poll(() => probes).toEqual(['?prompt=none&returnTo=%2F']);
    await page.locator(PRERENDERED).waitFor({ state: 'detached' });
    await expect(page.getByTestId('hero-signup')).toBeVisible();
    await page.goto('/');
    await page.locator(PRERENDERED).waitFor({ state: 'detached' });
    await expect(page.getByTestId('hero-signup')).toBeVisible();
    expect(probes).toHaveLength(1);
    await expect(page.getByTestId('footer-version')).toHaveText('v1.25.9');
    await expect(page).toHaveTitle('Wexly — Notes & Knowledge Base');
    await expect(page.locator('meta[property="og:image"]')).toHaveAttribute('content', /\/og-image\.png$/);
    await expect(page.locator('meta[name="description"]')).toHaveAttribute('content', /^Capture ideas, organize knowledge/);
  });

  test('a signed-in visitor is offered the way to the dashboard', async ({ page }) => {
    await signInBrowser(page);
    await page.evaluate(() => sessionStorage.setItem('sso_probe_done', '1'));
    await page.goto('/');
    await page.getByRole('link', { name: /Go to the app|Ouvrir l'app/ }).click();
    await page.waitForURL('**/dashboard');
  });

  test('the gallery tabs switch pictures, and a non-Mac visitor sees the Apple Silicon line', async ({ browser, baseURL }) => {
    const context = await browser.newContext({ baseURL, userAgent: LINUX_UA });
    const page = await context.newPage();
    await open(page, '/');
    await expect(page.getByTestId('mac-sub')).toHaveText('Available for Macs with Apple Silicon');
    const tab = page.getByRole('tab', { name: 'Slash commands' });
    await tab.click();
    await expect(tab).toHaveAttribute('aria-selected', 'true');
    const panel = page.locator('#gallery-panel img');
    await expect(panel).toHaveAttribute('src', '/assets/landing/slash-commands.webp');
    await page.getByRole('button', { name: 'Switch to light mode' }).click();
    await expect(panel).toHaveAttribute('src', '/assets/landing/slash-commands-light.webp');
    expect(await panel.evaluate((img) => img.complete && img.naturalWidth > 0)).toBe(true);
    await context.close();
  });
});

test.describe('start page in the entry file', () => {
  test('without scripts, "/" shows the landing page in French with its styles', async ({ browser, baseURL }) => {
    for (const [width, height] of [[1280, 800], [375, 812]]) {
      const context = await browser.newContext({ baseURL, javaScriptEnabled: false, viewport: { width, height } });
      const page = await context.newPage();
      await page.goto('/');
      await expect(page.locator('html')).toHaveAttribute('lang', 'fr');
      await expect(page.getByRole('heading', { level: 1 })).toHaveText('Vos pensées,joliment organisées');
      await expect(page.getByTestId('hero-signup')).toHaveText('Commencer à écrire gratuitement');
      await expect(page.getByTestId('hero-signup')).toHaveAttribute('href', '/api/bff/auth/login?screen_hint=signup');
      // The page's own styles came along: the dark palette on the page and the fixed navigation bar.
      const looks = await page.locator('app-home-page').evaluate((el) => ({
        background: getComputedStyle(el).backgroundColor,
        nav: getComputedStyle(el.querySelector('header')).position,
      }));
      expect(looks).toEqual({ background: 'rgb(10, 9, 8)', nav: 'fixed' });
      await expect(page.locator('head style#quillbox-widget-styles')).toHaveCount(1);
      await page.screenshot({ path: `${SHOTS}/entry-page-noscript-${width}.png`, fullPage: width === 375 });
      await context.close();
    }
  });

  // The first paint, held still: the app's entry script is kept back until the parsed page has been looked at.
  const FIRST_PAINTS = [
    { name: 'a deep link in the browser', path: '/docs', shell: null, landing: false },
    { name: '"/" in the desktop window', path: '/', shell: 'desktop', landing: false },
    { name: '"/" in the iOS edition', path: '/', shell: 'ios', landing: false },
    { name: '"/" in the browser', path: '/', shell: null, landing: true },
  ];
  for (const c of FIRST_PAINTS) {
    test(`before the app starts, ${c.name} ${c.landing ? 'shows the landing page' : 'shows the spinner, never the landing page'}`, async ({ page, desktop }) => {
      if (c.shell === 'desktop') await desktop(DESKTOP_ANSWERS);
      if (c.shell === 'ios') await page.addInitScript(() => (window.__WEXLY_IOS__ = { isNativePlatform: () => true, Plugins: {} }));
      await page.addInitScript(() => sessionStorage.setItem('sso_probe_done', '1'));
      let release;
      const held = new Promise((r) => (release = r));
      await page.route(/\/main(-[A-Z0-9]+)?\.js$/, async (route) => {
        await held;
        await route.continue();
      });
      await page.goto(c.path, { waitUntil: 'commit' });
      const landing = page.locator(`${PRERENDERED} app-home-page`);
      await landing.waitFor({ state: 'attached' });
      const painted = await page.locator(PRERENDERED).evaluate((el) => ({
        landing: el.querySelector('app-home-page').checkVisibility(),
        spinner: getComputedStyle(el, '::after').content !== 'none',
      }));
      expect(painted).toEqual({ landing: c.landing, spinner: !c.landing });
      release();
      await page.locator(PRERENDERED).waitFor({ state: 'detached' });
      await expect(page.locator('app-home-page')).toHaveCount(c.landing ? 1 : 0);
    });
  }

  test('the started app replaces the copy: one landing page, one feedback sheet, no errors', async ({ page }) => {
    const errors = [];
    page.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
    page.on('pageerror', (e) => errors.push(e.message));
    await open(page, '/', { locale: 'en' });
    await expect(page.getByTestId('hero-signup')).toHaveText(/Start writing/);
    await expect(page.locator('app-home-page')).toHaveCount(1);
    await expect(page.locator('app-root > app-home-page')).toHaveCount(1);
    await expect(page.locator('style#quillbox-widget-styles')).toHaveCount(1);
    await page.getByRole('button', { name: 'FR' }).click();
    await expect(page.getByTestId('hero-signup')).toHaveText('Commencer à écrire gratuitement');
    expect(errors.filter((e) => /NG0|hydrat/i.test(e))).toEqual([]);
  });
});

test.describe('download page', () => {
  test('a Mac visitor gets the Apple Silicon image, the requirements and the first-run command', async ({ browser, baseURL }) => {
    const context = await browser.newContext({ baseURL, userAgent: MAC_UA });
    await context.grantPermissions(['clipboard-read', 'clipboard-write']);
    const page = await context.newPage();
    await open(page, '/download');
    await expect(page).toHaveTitle('Download Wexly for Mac');
    const dmg = page.getByTestId('download-dmg');
    await expect(dmg).toHaveText('Download for Mac');
    expect(await dmg.getAttribute('href')).toMatch(/^https:\/\/.+\/darwin\/aarch64\/0\.4\.1\/Wexly_0\.4\.1_aarch64\.dmg$/);
    await expect(page.getByTestId('older-versions')).toHaveText('Older versions');
    await expect(page.getByTestId('download-version')).toHaveText('v0.4.1');
    await expect(page.getByTestId('download-compatible')).toContainText('Compatible with your Mac');
    await expect(page.getByRole('heading', { name: 'System requirements' })).toBeVisible();
    await expect(page.getByTestId('req-os')).toHaveText('macOS 12 Monterey or later');
    await expect(page.getByTestId('first-run-command')).toHaveText('xattr -d com.apple.quarantine /Applications/Wexly.app');

    const copy = page.getByTestId('copy-command');
    await copy.click();
    await expect(copy).toHaveText('Copied');
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe('xattr -d com.apple.quarantine /Applications/Wexly.app');
    await expect(copy).toHaveText('Copy', { timeout: 4_000 });

    const email = page.getByTestId('waitlist-email');
    const submit = page.getByTestId('waitlist-submit');
    await expect(submit).toBeDisabled();
    await email.fill('ada@example.com');
    await submit.click();
    await expect(page.getByTestId('waitlist-done')).toHaveText("Thanks! We'll let you know.");
    await expect(email).toBeDisabled();
    await context.close();
  });

  test('opened at #first-run it keeps that position; a non-Mac visitor gets no compatibility line', async ({ browser, baseURL }) => {
    const context = await browser.newContext({ baseURL, userAgent: LINUX_UA });
    const page = await context.newPage();
    await open(page, '/download#first-run');
    await expect(page.getByRole('heading', { name: 'Opening Wexly for the first time' })).toBeInViewport();
    expect(await page.evaluate(() => window.scrollY)).toBeGreaterThan(400);
    await expect(page.getByTestId('download-compatible')).toHaveCount(0);
    await context.close();
  });
});

test.describe('documentation', () => {
  test('the table of contents follows the reading position and jumps to a section', async ({ page }) => {
    await open(page, '/docs');
    const toc = page.locator('#docs-toc');
    await expect(toc.locator('a.active')).toHaveText('Getting Started');
    await page.evaluate(() => {
      const sync = document.getElementById('sync');
      window.scrollTo(0, window.scrollY + sync.getBoundingClientRect().top - 80 + 2);
    });
    await expect(toc.locator('a.active')).toHaveText('Multi-device sync');
    await toc.getByRole('link', { name: 'Keyboard Shortcuts' }).click();
    await expect(page.getByRole('heading', { name: 'Keyboard Shortcuts', level: 2 })).toBeInViewport();
    await expect(page.getByTestId('keyboard-table').locator('tbody tr')).toHaveCount(14);
  });

  test('the role table gives the owner 11 rights, the editor 6 and the viewer 1', async ({ page }) => {
    await open(page, '/docs');
    const table = page.getByTestId('role-table');
    for (const [role, count] of [['owner', 11], ['editor', 6], ['viewer', 1]]) {
      await expect(table.locator(`td[data-role=${role}]`, { hasText: '✓' })).toHaveCount(count);
    }
  });

  test('leaving the dark theme swaps the pictures that have a light variant', async ({ page }) => {
    await open(page, '/docs', { theme: 'dark' });
    const editor = page.locator('img[data-picture=editor]');
    const workspace = page.locator('img[data-picture=workspace]');
    await expect(editor).toHaveAttribute('src', '/docs/editor.jpg');
    await page.evaluate(() => document.documentElement.classList.remove('dark'));
    await expect(editor).toHaveAttribute('src', '/docs/editor-light.jpg');
    await expect(workspace).toHaveAttribute('src', '/docs/workspace.jpg');
    await expect(page.locator('img[src$="-light.jpg"]')).toHaveCount(8);
  });

  test('a visitor without the administrator claim gets no agent guide', async ({ page }) => {
    await open(page, '/docs');
    await expect(page.getByTestId('brain-link')).toHaveCount(0);
    await page.goto('/brain');
    await expect(page.getByText('Page not found.')).toBeVisible();
    await expect(page.getByRole('link', { name: 'Back to Wexly' })).toHaveAttribute('href', '/dashboard');
  });
});

test.describe('changelog and prototypes', () => {
  test('versions are listed newest first in both languages, and the security filter keeps one entry', async ({ page }) => {
    await open(page, '/changelog');
    const cards = page.locator('li.cl-card');
    await expect(cards).toHaveCount(66);
    await expect(cards.first().locator('.cl-version')).toHaveText('v1.25.9');
    await expect(cards.first().locator('time')).toHaveText('November 19, 2026');
    await expect(cards.last().locator('.cl-version')).toHaveText('v1.0.0');
    await expect(page.locator('[data-filter=internal]')).toHaveCount(0);
    await page.locator('[data-filter=security]').click();
    await expect(cards).toHaveCount(1);
    await expect(cards.locator('li.cl-entry')).toHaveCount(1);
    await page.getByRole('button', { name: 'FR' }).click();
    await expect(page.getByRole('heading', { level: 1 })).toHaveText('Les nouveautés de Wexly');
    await page.locator('[data-filter=all]').click();
    await expect(cards.first().locator('time')).toHaveText('19 novembre 2026');
  });

  test('the curation prototype counts its notes and shows the empty state', async ({ page }) => {
    await open(page, '/proto-curation', { locale: 'fr' });
    const count = page.getByTestId('curation-count');
    await expect(count).toHaveText('14 notes');
    await page.locator('button[data-type=lecture]').click();
    await expect(count).toHaveText('1 note réinitialiser');
    await page.locator('button[data-status=reference]').click();
    await expect(page.getByTestId('curation-empty')).toContainText('Aucune note pour ce filtre');
    await page.getByRole('button', { name: 'Réinitialiser les filtres' }).click();
    await expect(count).toHaveText('14 notes');
  });
});

const PAGES = ['/', '/download', '/docs', '/changelog', '/proto-curation', '/proto-curation-discret'];

test.describe('accessibility and looks', () => {
  for (const theme of ['light', 'dark']) {
    test(`no serious accessibility violations in ${theme}`, async ({ page }) => {
      const found = {};
      for (const path of PAGES) {
        await open(page, path, { theme });
        await page.locator('main').first().waitFor();
        await settle(page);
        const v = await seriousViolations(page);
        if (v.length) found[path] = v;
      }
      expect(found).toEqual({});
    });
  }

  test('screenshots at 1280 and 375 pixels, light and dark, English and French', async ({ browser, baseURL }) => {
    test.setTimeout(120_000);
    for (const [width, height] of [[1280, 800], [375, 812]]) {
      const context = await browser.newContext({ baseURL, viewport: { width, height } });
      const page = await context.newPage();
      for (const [locale, theme] of [['en', 'light'], ['fr', 'dark']]) {
        for (const path of PAGES) {
          await open(page, path, { locale, theme });
          await page.locator('main').first().waitFor();
          await settle(page);
          const name = (path.slice(1) || 'home').replace(/\W+/g, '-');
          await page.screenshot({ path: `${SHOTS}/public-${name}-${width}-${locale}-${theme}.png`, fullPage: path === '/' && width === 375 });
        }
      }
      await context.close();
    }
  });
});
