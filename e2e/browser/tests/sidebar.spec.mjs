import { mkdirSync } from 'node:fs';

import { BUILT_ORIGIN, callbackLink, desktopShell } from '../lib/desktop-shell.mjs';
import { expect, fillIdentitySignIn, seededUsers, test } from './fixtures.mjs';

const SHOTS = process.env.WEXLY_SCREENSHOTS ?? '../artifacts/browser';
mkdirSync(SHOTS, { recursive: true });

// The second seeded account: the other suites work as the first one, so these changes never meet theirs.
const GRACE = 'grace@wexly.test';
const GRACE_NOTE = 'd0000000-0000-4000-8000-000000000003';

const sidebar = (page) => page.getByTestId('sidebar').first();
const projectRow = (page, name) => sidebar(page).getByTestId('sidebar-project').filter({ hasText: name });
const folderRow = (page, name) => sidebar(page).getByTestId('sidebar-folder').filter({ hasText: name });

/**
 * Signs the browser edition in and lands on `returnTo`. The browser edition signs its writes for its own "/api"
 * only, so a build aimed at another service address cannot work against this run's testbed (build with
 * API_RELATIVE set); the test is skipped then.
 */
async function signIn(page, returnTo = '/dashboard', email = GRACE) {
  await page.goto(`/api/bff/auth/login?returnTo=${encodeURIComponent(returnTo)}`);
  await fillIdentitySignIn(page, email);
  await page.waitForURL(`**${returnTo}`);
  const base = await page.evaluate(() => window.__wexlyApiBase);
  test.skip(base !== '/api', `the front end under test calls ${base}, not this testbed's /api`);
  await expect(sidebar(page)).toBeVisible();
}

/** A service call made by the signed-in page, with its session cookie and CSRF header. */
function api(page, method, path, body) {
  return page.evaluate(
    async ([m, p, b]) => {
      const csrf = document.cookie.split('; ').find((c) => c.startsWith('__Host-wexly_csrf='))?.split('=')[1] ?? '';
      const res = await fetch(p, {
        method: m,
        credentials: 'include',
        headers: { 'Content-Type': 'application/json', 'X-CSRF-Token': csrf },
        body: b === undefined ? undefined : JSON.stringify(b),
      });
      return { status: res.status, body: await res.json().catch(() => null) };
    },
    [method, path, body],
  );
}

async function hook(request, path, body) {
  const res = await request.post(path, { data: body });
  expect(res.ok()).toBeTruthy();
}

/** Drops drag data on an element the way the page's own drags deliver it. */
async function dropData(locator, type, data) {
  await locator.evaluate(
    (el, [t, d]) => {
      const dt = new DataTransfer();
      dt.setData(t, d);
      el.dispatchEvent(new DragEvent('dragover', { bubbles: true, cancelable: true, dataTransfer: dt }));
      el.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: dt }));
    },
    [type, data],
  );
}

/** The theme through the user's preferences, the language through the stored choice. */
async function setLook(page, { theme, locale }) {
  await api(page, 'PUT', '/api/preferences', { theme });
  await page.evaluate((l) => localStorage.setItem('wexly:locale', l), locale);
}

test.describe('sidebar', () => {
  test.describe.configure({ mode: 'serial' });

  test('the seeded projects are listed, collapsed, with their folders on expanding', async ({ page }) => {
    await signIn(page, '/dashboard', 'ada@wexly.test');
    const demo = projectRow(page, 'Demo project');
    await expect(demo).toHaveAttribute('aria-expanded', 'false');
    await expect(folderRow(page, 'Ideas')).toHaveCount(0);
    await demo.click({ position: { x: 8, y: 8 } });
    await expect(folderRow(page, 'Ideas')).toBeVisible();
    await expect(sidebar(page).getByTestId('project-trash')).toBeVisible();
    await expect(sidebar(page).getByTestId('project-settings')).toBeEnabled();
  });

  test('projects: create, a refused creation, folders, rename, note drops', async ({ page }) => {
    await signIn(page);
    // Projects of earlier runs go, so the list starts from the seed.
    for (const p of (await api(page, 'GET', '/api/projects')).body ?? []) {
      if (p.icon !== '__journal__') await api(page, 'DELETE', `/api/projects/${p.id}`);
    }
    await page.reload();
    await expect(sidebar(page).getByTestId('projects-empty')).toContainText('No projects yet');

    // The journal's project is never listed.
    await api(page, 'POST', '/api/projects', { name: 'Journal', icon: '__journal__', color: null, description: null });
    await page.reload();
    await expect(sidebar(page).getByTestId('projects-empty')).toBeVisible();

    // Creating with the default colour sends only what was set; the new project shows expanded.
    await sidebar(page).getByTestId('add-project').click();
    const dialog = page.getByTestId('project-dialog');
    await expect(dialog.getByTestId('project-name')).toBeFocused();
    await expect(dialog.getByTestId('project-submit')).toBeDisabled();
    await dialog.getByTestId('project-name').fill('Roadmap');
    const created = page.waitForRequest((r) => r.url().endsWith('/api/projects') && r.method() === 'POST');
    await dialog.getByTestId('project-submit').click();
    expect((await created).postDataJSON()).toEqual({ name: 'Roadmap', color: null, description: null, template: null });
    await expect(dialog).toHaveCount(0);
    await expect(projectRow(page, 'Roadmap')).toHaveAttribute('aria-expanded', 'true');
    await expect(sidebar(page).getByTestId('project-children')).toContainText('No folders');
    await expect(sidebar(page).getByTestId('project-dot')).toBeVisible();

    // A refused creation keeps the dialog open with its error, and adds nothing.
    let refuse = true;
    await page.route('**/api/projects', (r) => {
      if (r.request().method() !== 'POST' || !refuse) return r.fallback();
      refuse = false;
      return r.fulfill({ status: 500, json: { error: 'boom' } });
    });
    await sidebar(page).getByTestId('add-project').click();
    await dialog.getByTestId('project-name').fill('Broken');
    await dialog.locator('[data-color="ocean"]').click();
    await dialog.getByTestId('project-submit').click();
    await expect(dialog.getByTestId('project-dialog-error')).toBeVisible();
    await expect(dialog.getByTestId('project-name')).toHaveValue('Broken');
    await page.keyboard.press('Escape');
    await expect(dialog).toHaveCount(0);
    await expect(sidebar(page).getByTestId('sidebar-project')).toHaveCount(1);

    // Add a folder from the project's menu.
    await projectRow(page, 'Roadmap').click({ button: 'right' });
    const menu = page.getByTestId('context-menu');
    await expect(menu.getByRole('menuitem')).toHaveText(['Add folder']);
    await menu.getByRole('menuitem', { name: 'Add folder' }).click();
    await page.getByTestId('prompt-input').fill('  Ideas  ');
    await page.getByTestId('prompt-ok').click();
    await expect(folderRow(page, 'Ideas')).toBeVisible();

    // Renaming to the same name sends nothing; a new name is sent trimmed.
    let folderPuts = 0;
    page.on('request', (r) => {
      if (r.method() === 'PUT' && r.url().includes('/api/folders/')) folderPuts++;
    });
    await folderRow(page, 'Ideas').getByTestId('folder-more').click({ force: true });
    await menu.getByRole('menuitem', { name: 'Rename' }).click();
    await expect(page.getByTestId('prompt-input')).toHaveValue('Ideas');
    await page.getByTestId('prompt-input').fill(' Ideas ');
    await page.getByTestId('prompt-ok').click();
    await folderRow(page, 'Ideas').click({ button: 'right' });
    await menu.getByRole('menuitem', { name: 'Rename' }).click();
    await page.getByTestId('prompt-input').fill('Research ');
    const renamed = page.waitForRequest((r) => r.method() === 'PUT' && r.url().includes('/api/folders/'));
    await page.getByTestId('prompt-ok').click();
    expect((await renamed).postDataJSON()).toEqual({ name: 'Research' });
    await expect(folderRow(page, 'Research')).toBeVisible();
    expect(folderPuts).toBe(1);

    // A note dropped on a folder moves into it and its project; drag data that is not JSON sends nothing.
    const folderId = await folderRow(page, 'Research').getAttribute('data-folder-id');
    const projectId = await projectRow(page, 'Roadmap').getAttribute('data-project-id');
    let moves = 0;
    page.on('request', (r) => {
      if (r.url().endsWith('/api/notes/batch-move')) moves++;
    });
    await dropData(folderRow(page, 'Research'), 'application/x-wexly-note', 'not json');
    const moved = page.waitForRequest((r) => r.url().endsWith('/api/notes/batch-move'));
    await dropData(folderRow(page, 'Research'), 'application/x-wexly-note', JSON.stringify({ noteIds: [GRACE_NOTE] }));
    expect((await moved).postDataJSON()).toEqual({ noteIds: [GRACE_NOTE], folderId, projectId });
    expect(moves).toBe(1);

    // Files dropped on a folder import into it, without the page-wide overlay taking the drop; a refused import
    // says so in a toast.
    const dropFiles = (files) =>
      folderRow(page, 'Research').evaluate((el, list) => {
        const dt = new DataTransfer();
        for (const f of list) dt.items.add(new File([f.content], f.name, { type: 'text/plain' }));
        for (const type of ['dragenter', 'dragover', 'drop']) el.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: dt }));
      }, files);
    const imported = page.waitForRequest((r) => r.url().endsWith('/api/notes/import'));
    await dropFiles([{ name: 'Dropped.md', content: '# Dropped' }, { name: 'photo.png', content: 'x' }]);
    expect((await imported).postDataJSON()).toEqual({ files: [{ filename: 'Dropped.md', content: '# Dropped' }], folderId });
    await expect(page.getByTestId('drop-overlay')).toHaveCount(0);
    await page.route('**/api/notes/import', (r) => r.fulfill({ status: 500, json: { error: 'boom' } }), { times: 1 });
    await dropFiles([{ name: 'Again.md', content: '# Again' }]);
    await expect(page.getByText('Import failed. Please try again.')).toBeVisible();

    // Selecting a folder elsewhere returns to the workspace.
    await page.goto('/analytics');
    await folderRow(page, 'Research').or(projectRow(page, 'Roadmap')).first().waitFor();
    await projectRow(page, 'Roadmap').getByTestId('project-name').click();
    await page.waitForURL('**/dashboard');
  });

  test('notifications: open, mark one read, mark all', async ({ page, request }) => {
    await signIn(page);
    await api(page, 'PUT', '/api/notifications/read-all', {});
    for (const message of ['Ada shared "Budget" with you', 'Ada shared the project "Plans" with you']) {
      await hook(request, '/__testbed/notifications', { email: GRACE, message, type: message.includes('project') ? 'project_shared' : 'note_shared' });
    }
    await page.reload();
    await expect(sidebar(page).getByTestId('shared-dot')).toBeVisible();

    await sidebar(page).getByTestId('account-button').click();
    await expect(page.getByTestId('account-menu').getByTestId('menu-unread')).toHaveText('2');
    await page.getByTestId('menu-notifications').click();
    const centre = page.getByTestId('notification-center');
    const unread = centre.locator('[data-testid="notification"][data-read="false"]');
    await expect(unread).toHaveCount(2);
    await expect(unread.first()).toContainText('just now');

    const one = page.waitForRequest((r) => r.url().endsWith('/api/notifications/read') && r.method() === 'PUT');
    await unread.first().click();
    expect((await one).postDataJSON()).toHaveProperty('notificationId');
    await expect(unread).toHaveCount(1);

    const all = page.waitForRequest((r) => r.url().endsWith('/api/notifications/read-all'));
    await centre.getByTestId('mark-all-read').click();
    await all;
    await expect(unread).toHaveCount(0);
    await expect(centre.getByTestId('mark-all-read')).toHaveCount(0);
    await page.keyboard.press('Escape');
    await expect(sidebar(page).getByTestId('shared-dot')).toHaveCount(0);
  });

  test('launcher: the home first, then only the applications this account may open', async ({ page }) => {
    const registry = {
      apps: [
        { appId: 'wexly', name: 'Wexly', baseUrl: 'https://wexly.example/' },
        { appId: 'crm', name: 'CRM', baseUrl: 'https://crm.example/', hasAccess: false },
        { appId: 'docs', name: 'Docs' },
        { appId: 'analytics', name: 'analytics', baseUrl: 'https://analytics.example/' },
        { appId: 'bad', name: 'Bad', baseUrl: 'javascript:alert(1)' },
      ],
      launcherHidden: false,
    };
    await page.route('**/api/bff/app-registry/launcher', (r) => r.fulfill({ json: registry }));
    await signIn(page);
    await sidebar(page).getByRole('button', { name: 'Open app launcher' }).click();
    const panel = page.getByTestId('sidebar-launcher');
    const entries = panel.locator('[data-app-id]');
    await expect(entries).toHaveCount(2);
    expect(await entries.evaluateAll((els) => els.map((e) => e.getAttribute('data-app-id')))).toEqual(['hub', 'analytics']);
    await expect(panel.locator('[data-app-id="analytics"] rect')).toHaveAttribute('fill', '#E8654A');
    await expect(panel.locator('[data-app-id="analytics"] text')).toHaveText('A');
    await expect(panel.locator('[data-app-id="hub"]')).toContainText('Home');

    // A plain click goes through the external-link road, which in a browser is a new context without opener.
    await page.context().route('https://analytics.example/**', (r) => r.fulfill({ contentType: 'text/html', body: '<p>analytics</p>' }));
    const popup = page.waitForEvent('popup');
    await panel.locator('[data-app-id="analytics"]').click();
    const opened = await popup;
    await opened.waitForLoadState();
    expect(opened.url()).toBe('https://analytics.example/');
    expect(await opened.evaluate(() => window.opener)).toBeNull();
    await expect(panel).toHaveCount(0);
  });

  test('analytics: the service figures, and "Unread" opens the unread notes', async ({ page }) => {
    await signIn(page);
    await api(page, 'POST', '/api/notes/import', { files: [{ filename: 'Unread one.md', content: '# Unread one' }, { filename: 'Unread two.md', content: '# Unread two' }], folderId: null });
    const figures = (await api(page, 'GET', '/api/notes/analytics')).body;
    await sidebar(page).getByRole('button', { name: 'Analytics' }).click();
    await page.waitForURL('**/analytics');
    const card = page.getByTestId('card-unread');
    await expect(card.getByTestId('card-count')).toHaveText(String(figures.readState.unread));
    const pct = Math.round((figures.readState.unread / figures.readState.total) * 100);
    await expect(card.getByTestId('card-percent')).toHaveText(`${pct}%`);
    await expect(page.getByTestId('origin-row')).toHaveCount(Object.keys(figures.origins).length);
    await expect(sidebar(page).locator('[data-view="analytics"]')).toHaveAttribute('aria-current', 'page');
    await card.click();
    await page.waitForURL('**/dashboard');
    await expect(page.locator('[role="tab"][data-filter="unread"]')).toHaveAttribute('aria-selected', 'true');
    // The list shows the imported unread notes and not the read one ("Compiler notes" is read in the seed).
    await expect(page.getByTestId('note-row').filter({ hasText: 'Unread one' }).first()).toBeVisible();
    await expect(page.getByTestId('note-row').filter({ hasText: 'Compiler notes' })).toHaveCount(0);
    await page.locator('[role="tab"][data-filter="all"]').click();
    await expect(page.getByTestId('note-row').filter({ hasText: 'Compiler notes' })).toHaveCount(1);
  });

  test('analytics: a refused request leaves the header only; durations and trends from the answer', async ({ page }) => {
    await signIn(page);
    await page.route('**/api/notes/analytics', (r) => r.fulfill({ status: 500, json: { error: 'boom' } }), { times: 1 });
    await page.goto('/analytics');
    await expect(page.getByRole('heading', { name: 'Knowledge Analytics' })).toBeVisible();
    await expect(page.getByTestId('analytics-loading')).toHaveCount(0);
    await expect(page.getByTestId('card-unread')).toHaveCount(0);

    await page.route('**/api/notes/analytics', (route) =>
      route.fulfill({
        json: {
          readState: { unread: 0, skimmed: 0, read: 0, total: 0 },
          origins: { zapier: 2, manual: 5 },
          activity: { thisWeek: 3, lastWeek: 5 },
          agentBacklog: 0,
          neverOpened: 0,
          compiledTruths: 0,
          engagement: { avgTimePerNoteMs: 59_499, totalReadingTimeMs: 3_725_000, notesReadThisWeek: 0 },
          recentlyRevisited: [],
        },
      }),
    );
    await page.reload();
    await expect(page.getByTestId('card-percent')).toHaveText(['0%', '0%', '0%']);
    await expect(page.getByTestId('origin-label')).toHaveText(['Manual', 'zapier']);
    await expect(page.locator('[data-origin="zapier"] [data-testid="origin-bar"]')).toHaveCSS('background-color', 'rgb(107, 107, 107)');
    await expect(page.getByTestId('week-trend')).toHaveText('-2');
    await expect(page.getByTestId('week-trend')).toHaveAttribute('data-trend', 'down');
    await expect(page.getByTestId('figure-avg-time')).toContainText('59s');
    await expect(page.getByTestId('figure-total-time')).toContainText('1h 2m');
    await expect(page.getByTestId('shared-projects')).toHaveCount(0);
  });

  test('account menu entries reach their screens', async ({ page, context, baseURL }) => {
    // The help panel is built to reach the feedback service at its built-in address: send that to this testbed.
    await page.route('http://127.0.0.1:4290/api/public/**', (route) => {
      const url = new URL(route.request().url());
      return route.continue({ url: baseURL + url.pathname + url.search });
    });
    await signIn(page);
    const open = async (id) => {
      await sidebar(page).getByTestId('account-button').click();
      await page.getByTestId(id).click();
    };
    await open('menu-shortcuts');
    await expect(page.getByTestId('shortcuts-dialog')).toBeVisible();
    await page.keyboard.press('Escape');
    await open('menu-settings');
    await expect(page.getByTestId('preferences-panel')).toBeVisible();
    await page.keyboard.press('Escape');
    await open('menu-api-tokens');
    await expect(page.getByRole('dialog').filter({ hasText: 'API Tokens' })).toBeVisible();
    await page.keyboard.press('Escape');
    await page.mouse.click(5, 5);
    await open('menu-help');
    await expect(page.locator('section.qbw-panel[role="dialog"]')).toBeVisible();
    await page.keyboard.press('Escape');
    await page.mouse.click(640, 5);
    const docs = context.waitForEvent('page');
    await open('menu-docs');
    await expect.poll(async () => new URL((await docs).url()).pathname).toBe('/docs');
    await open('menu-mac-app');
    await page.waitForURL('**/download');

    // From another page, the shortcuts entry opens the workspace with its dialog.
    await page.goto('/analytics');
    await open('menu-shortcuts');
    await page.waitForURL('**/dashboard');
    await expect(page.getByTestId('shortcuts-dialog')).toBeVisible();
  });

  test('screens in light and dark, English and French, wide and narrow', async ({ page }) => {
    const looks = [
      { theme: 'light', locale: 'en', width: 1280, height: 800 },
      { theme: 'dark', locale: 'fr', width: 1280, height: 800 },
      { theme: 'dark', locale: 'en', width: 390, height: 844 },
      { theme: 'light', locale: 'fr', width: 390, height: 844 },
    ];
    await signIn(page);
    for (const look of looks) {
      const name = `${look.theme}-${look.locale}-${look.width > 1000 ? 'wide' : 'narrow'}`;
      await page.setViewportSize({ width: look.width, height: look.height });
      await page.goto('/analytics');
      await setLook(page, look);
      await page.reload();
      await expect(page.locator('html')).toHaveClass(look.theme === 'dark' ? /dark/ : /^(?!.*dark)/);
      if (look.width > 1000) {
        await expect(page.getByTestId('card-unread')).toBeVisible();
        await page.screenshot({ path: `${SHOTS}/sidebar-analytics-${name}.png` });
        await projectRow(page, 'Roadmap').click({ position: { x: 8, y: 8 } });
        await sidebar(page).getByTestId('account-button').click();
        await expect(page.getByTestId('account-menu')).toBeVisible();
        await page.screenshot({ path: `${SHOTS}/sidebar-account-menu-${name}.png` });
        await page.getByTestId('menu-notifications').click();
        await expect(page.getByTestId('notification-center')).toBeVisible();
        await page.screenshot({ path: `${SHOTS}/sidebar-notifications-${name}.png` });
        await page.keyboard.press('Escape');
        await sidebar(page).getByTestId('account-button').click();
        await page.getByTestId('menu-api-tokens').click();
        await page.screenshot({ path: `${SHOTS}/sidebar-interim-${name}.png` });
        await page.keyboard.press('Escape');
        await page.mouse.click(640, 10);
        await sidebar(page).getByTestId('open-app-launcher').click();
        await expect(page.getByTestId('sidebar-launcher')).toBeVisible();
        await page.screenshot({ path: `${SHOTS}/sidebar-launcher-${name}.png` });
        await page.keyboard.press('Escape');
        await projectRow(page, 'Roadmap').click({ button: 'right' });
        await page.screenshot({ path: `${SHOTS}/sidebar-context-menu-${name}.png` });
        await page.keyboard.press('Escape');
        await sidebar(page).getByTestId('add-project').click();
        await page.screenshot({ path: `${SHOTS}/sidebar-project-dialog-${name}.png` });
        await page.keyboard.press('Escape');
        await projectRow(page, 'Roadmap').getByTestId('project-name').click();
        await page.waitForURL('**/dashboard');
        await expect(page.getByTestId('list-title')).toHaveText('Roadmap');
        await page.waitForFunction(() => document.getAnimations().every((a) => a.playState !== 'running' || a.effect?.getTiming().iterations === Infinity));
        await page.screenshot({ path: `${SHOTS}/sidebar-workspace-${name}.png` });
      } else {
        await expect(page.getByTestId('card-unread')).toBeVisible();
        await page.screenshot({ path: `${SHOTS}/sidebar-analytics-${name}.png`, fullPage: false });
        await page.getByTestId('analytics-menu').click();
        await expect(sidebar(page)).toBeVisible();
        await page.screenshot({ path: `${SHOTS}/sidebar-panel-${name}.png` });
        // A project row slides open on its "More" option, which opens the menu as a sheet.
        const box = await projectRow(page, 'Roadmap').boundingBox();
        await page.mouse.move(box.x + box.width - 20, box.y + box.height / 2);
        await page.mouse.down();
        await page.mouse.move(box.x + box.width - 70, box.y + box.height / 2, { steps: 5 });
        await page.mouse.move(box.x + box.width - 130, box.y + box.height / 2, { steps: 5 });
        await page.mouse.up();
        await sidebar(page).getByTestId('project-swipe-more').click();
        const sheet = page.getByTestId('context-menu');
        await expect(sheet.getByRole('menuitem')).toHaveText(['Add folder'].map((l) => (look.locale === 'fr' ? 'Ajouter un dossier' : l)));
        await page.screenshot({ path: `${SHOTS}/sidebar-context-sheet-${name}.png` });
        await sheet.getByRole('button', { name: 'Annuler' }).click();
        await expect(sheet).toHaveCount(0);
        await sidebar(page).getByTestId('account-button').click();
        await expect(page.getByTestId('account-sheet')).toBeVisible();
        await page.screenshot({ path: `${SHOTS}/sidebar-account-sheet-${name}.png` });

        // In the workspace the sidebar is the side menu; its close button closes it.
        await page.goto('/dashboard');
        await page.getByRole('button', { name: look.locale === 'fr' ? 'Ouvrir le menu' : 'Open menu' }).first().click();
        const menu = page.locator('#main-sidebar');
        await expect(menu).not.toHaveAttribute('inert', '');
        await page.waitForFunction(() => document.getAnimations().every((a) => a.playState !== 'running'));
        await page.screenshot({ path: `${SHOTS}/sidebar-side-menu-${name}.png` });
        // Sheets opened from the side menu cover the whole width of the screen.
        await menu.getByTestId('account-button').click();
        const accountSheet = page.getByTestId('account-sheet');
        expect((await accountSheet.boundingBox()).width).toBe(look.width);
        await page.screenshot({ path: `${SHOTS}/sidebar-side-menu-account-${name}.png` });
        await accountSheet.getByRole('button', { name: look.locale === 'fr' ? 'Fermer le menu' : 'Close menu' }).click();
        await menu.getByTestId('sidebar-close').click();
        await expect(menu).toHaveAttribute('inert', '');
      }
    }
    expect(seededUsers().length).toBeGreaterThan(1);
  });
});

/** Signs the desktop edition in: the login button opens the system browser, whose callback comes back as a link. */
async function signInDesktop(page, testbed, user) {
  await page.goto('/dashboard');
  await page.getByTestId('login-button').click();
  await expect.poll(() => page.evaluate(() => window.__fakeShell.calls.filter((c) => c.cmd === 'open_url_external').length)).toBe(1);
  const authorizationUrl = await page.evaluate(() => window.__fakeShell.calls.find((c) => c.cmd === 'open_url_external').args.url);
  test.skip(!authorizationUrl.startsWith(BUILT_ORIGIN), 'the front end under test is built for another identity address');
  const callback = await callbackLink(authorizationUrl, testbed, user);
  await page.evaluate((url) => window.__fakeShell.emit('wexly://deep-link', { url }), callback);
  await page.waitForURL('**/dashboard');
  await expect(sidebar(page)).toBeVisible();
}

test('desktop: the account menu has no Mac app entry, and My account opens in the system browser', async ({ page, baseURL }) => {
  await desktopShell(page, baseURL);
  await signInDesktop(page, baseURL, seededUsers().find((u) => u.email === GRACE));
  await page.evaluate(() => (window.__fakeShell.calls.length = 0));
  await sidebar(page).getByTestId('account-button').click();
  const menu = page.getByTestId('account-menu');
  await expect(menu).toBeVisible();
  await expect(menu.getByTestId('menu-mac-app')).toHaveCount(0);
  await expect(menu.locator('auth-session-switcher')).toHaveCount(0);
  await menu.getByTestId('account-link').click();
  await expect
    .poll(() => page.evaluate(() => window.__fakeShell.calls.filter((c) => c.cmd === 'open_url_external').map((c) => c.args)))
    .toEqual([{ url: `${BUILT_ORIGIN}/account` }]);
});
