import { mkdirSync } from 'node:fs';

import { expect, signInBrowser, test } from './fixtures.mjs';

const SHOTS = process.env.WEXLY_SCREENSHOTS ?? '../artifacts/browser';
mkdirSync(SHOTS, { recursive: true });

const sidebarView = (page, view) => page.locator(`[data-testid="sidebar"] [data-view="${view}"]`);
const rows = (page) => page.getByTestId('note-row');
const row = (page, title) => rows(page).filter({ has: page.getByTestId('note-title').getByText(title, { exact: true }) });

async function settle(page) {
  await page.waitForFunction(() => document.getAnimations().every((a) => a.playState !== 'running' || a.effect?.getTiming().iterations === Infinity));
}

/** Makes a note with Ctrl+N and gives it a title and a body. */
async function newNote(page, title, body) {
  await page.locator('body').click({ position: { x: 5, y: 400 } });
  await page.keyboard.press('Control+n');
  const input = page.getByTestId('note-title-input');
  await expect(input).toBeFocused();
  await expect(input).toHaveValue('');
  await input.fill(title);
  await page.keyboard.press('Enter');
  await expect(page.locator('[data-testid="note-body"] .ProseMirror')).toBeFocused();
  await page.keyboard.type(body);
  await expect(row(page, title)).toHaveCount(1);
}

/**
 * Signs in and lands in the workspace. The browser edition signs its writes for its own "/api" only, so a build
 * aimed at another service address cannot work against this run's testbed (build with API_RELATIVE set).
 */
async function start(page) {
  await signInBrowser(page);
  const base = await page.evaluate(() => window.__wexlyApiBase);
  test.skip(base !== '/api', `the front end under test calls ${base}, not this testbed's /api`);
}

/** Drags files over the window and drops them on the import overlay. */
async function dropFiles(page, files) {
  await page.evaluate((list) => {
    const dt = new DataTransfer();
    for (const f of list) dt.items.add(new File([f.content], f.name, { type: f.type }));
    window.__droppedFiles = dt;
    document.querySelector('main').dispatchEvent(new DragEvent('dragenter', { bubbles: true, dataTransfer: dt }));
  }, files);
  const overlay = page.getByTestId('drop-overlay');
  await expect(overlay).toBeVisible();
  await overlay.evaluate((el) => el.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: window.__droppedFiles })));
  await expect(overlay).toHaveCount(0);
}

const markdown = (n) => Array.from({ length: n }, (_, i) => ({ name: `Dropped ${i + 1}.MD`, content: `# Dropped ${i + 1}\n\nText ${i + 1}.`, type: 'text/markdown' }));

test.describe('notes workspace', () => {
  test.describe.configure({ mode: 'serial' });


  test('sign in, write notes, select, move, pin, trash, restore and delete for good', async ({ page }) => {
    await start(page);
    await sidebarView(page, 'all').click();
    await expect(page.getByTestId('list-title')).toHaveText('All Notes');
    await expect(rows(page).first()).toBeVisible();

    // Opening a note puts its id in the address.
    const first = rows(page).first();
    const firstTitle = await first.getByTestId('note-title').textContent();
    await first.click();
    await expect(page.getByTestId('note-title-input')).toHaveValue(firstTitle.trim());
    await expect(page).toHaveURL(new RegExp(`noteId=${await first.getAttribute('data-note-id')}`));

    await newNote(page, 'Quarterly plan', 'Budget and hiring for the next quarter.');
    await newNote(page, 'Reading list', 'Books to read this winter.');
    await newNote(page, 'Trip ideas', 'Lisbon, Porto and the coast.');
    await expect(page.getByTestId('save-state')).toHaveText('Saved', { timeout: 10_000 });

    // Ctrl-click and Shift-click select; the selection bar counts them.
    await row(page, 'Trip ideas').click();
    await row(page, 'Reading list').click({ modifiers: ['Control'] });
    await expect(page.getByTestId('selection-bar')).toContainText('2 selected');
    await row(page, 'Quarterly plan').click({ modifiers: ['Shift'] });
    await expect(page.getByTestId('selection-bar')).toContainText('3 selected');
    await page.screenshot({ path: `${SHOTS}/workspace-wide-light-selection.png` });

    // Pin all three, then move two of them to a project's folder.
    await page.getByTestId('batch-pin').click();
    await expect(page.getByTestId('selection-bar')).toHaveCount(0);
    await expect(row(page, 'Reading list').getByTestId('pin-mark')).toHaveCount(1);

    await page.evaluate(async () => {
      const csrf = decodeURIComponent(document.cookie.split('; ').find((c) => c.startsWith('__Host-wexly_csrf='))?.split('=')[1] ?? '');
      const headers = { 'Content-Type': 'application/json', 'X-CSRF-Token': csrf };
      const project = await (await fetch('/api/projects', { method: 'POST', headers, body: JSON.stringify({ name: 'Work', color: null, description: null, template: null }) })).json();
      await fetch('/api/folders', { method: 'POST', headers, body: JSON.stringify({ projectId: project.id, name: 'Plans' }) });
    });
    await page.reload();
    await sidebarView(page, 'all').click();
    await row(page, 'Quarterly plan').click();
    await row(page, 'Trip ideas').click({ modifiers: ['Control'] });
    await page.getByTestId('batch-move').click();
    // The move dialog: open a project, choose its folder, and only "Move" sends the notes there.
    const moveDialog = page.getByTestId('move-dialog');
    const workRow = moveDialog.getByTestId('move-project').filter({ hasText: 'Work' });
    await expect(workRow.getByTestId('move-folder-count')).toHaveText('1');
    await workRow.click();
    await expect(workRow).toHaveAttribute('aria-expanded', 'true');
    await moveDialog.getByTestId('move-folder').filter({ hasText: 'Plans' }).click();
    await expect(moveDialog.getByTestId('move-folder').filter({ hasText: 'Plans' })).toHaveAttribute('aria-pressed', 'true');
    await settle(page);
    await page.screenshot({ path: `${SHOTS}/workspace-wide-move-dialog.png` });
    const target = {
      folderId: await moveDialog.getByTestId('move-folder').filter({ hasText: 'Plans' }).getAttribute('data-folder-id'),
      projectId: await workRow.getAttribute('data-project-id'),
    };
    const batchMove = page.waitForRequest((r) => r.url().endsWith('/api/notes/batch-move'));
    await moveDialog.getByTestId('move-confirm').click();
    expect((await batchMove).postDataJSON()).toMatchObject(target);
    await expect(page.getByText('2 notes moved')).toBeVisible();
    await expect(moveDialog).toHaveCount(0);
    const work = page.getByTestId('sidebar-project').filter({ hasText: 'Work' });
    if ((await work.getAttribute('aria-expanded')) !== 'true') await work.locator('ui-icon').first().click();
    await page.getByTestId('sidebar-folder').filter({ hasText: 'Plans' }).click();
    await expect(page.getByTestId('list-title')).toHaveText('Plans');
    await expect(rows(page)).toHaveCount(2);

    // A note dragged onto a sidebar folder moves there.
    await sidebarView(page, 'all').click();
    const moved = page.waitForRequest((r) => r.url().endsWith('/api/notes/batch-move'));
    await row(page, 'Reading list').dragTo(page.getByTestId('sidebar-folder').filter({ hasText: 'Plans' }));
    expect((await moved).postDataJSON()).toMatchObject({ noteIds: [await row(page, 'Reading list').getAttribute('data-note-id')] });
    await page.getByTestId('sidebar-folder').filter({ hasText: 'Plans' }).click();
    await expect(rows(page)).toHaveCount(3);
    await row(page, 'Reading list').click({ button: 'right' });
    await page.getByTestId('context-menu').getByRole('menuitem', { name: 'Move to...' }).click();
    // A folder's name in the filter shows it in its open project; "Unfiled" moves the note out of every folder.
    await moveDialog.getByTestId('move-filter').fill('plan');
    await expect(moveDialog.getByTestId('move-folder').filter({ hasText: 'Plans' })).toBeVisible();
    await moveDialog.getByTestId('move-folder').filter({ hasText: 'Plans' }).click();
    await page.getByTestId('move-unfiled').click();
    const unfile = page.waitForRequest((r) => r.url().endsWith('/api/notes/batch-move'));
    await moveDialog.getByTestId('move-confirm').click();
    expect((await unfile).postDataJSON()).toMatchObject({ folderId: null, projectId: null });
    await expect(rows(page)).toHaveCount(2);

    // Backspace asks, then sends the selection to the trash in one batch.
    await sidebarView(page, 'all').click();
    await row(page, 'Reading list').click();
    await row(page, 'Trip ideas').click({ modifiers: ['Control'] });
    const batch = page.waitForRequest((r) => r.url().endsWith('/api/notes/batch-delete') && r.method() === 'POST');
    await page.getByTestId('note-list').focus();
    await page.keyboard.press('Backspace');
    await expect(page.getByRole('alertdialog')).toContainText('Move 2 notes to trash?');
    await page.getByTestId('confirm-ok').click();
    expect((await batch).postDataJSON().noteIds).toHaveLength(2);
    await expect(row(page, 'Reading list')).toHaveCount(0);

    // The trash offers restore and delete-for-good, not another trip to the trash.
    await sidebarView(page, 'trash').click();
    await expect(rows(page)).toHaveCount(2);
    await row(page, 'Reading list').click({ button: 'right' });
    const menu = page.getByTestId('context-menu');
    await expect(menu.getByRole('menuitem')).toHaveText(['Restore', 'Delete permanently']);
    await menu.getByRole('menuitem', { name: 'Restore' }).click();
    await expect(rows(page)).toHaveCount(1);
    await row(page, 'Trip ideas').click({ button: 'right' });
    await menu.getByRole('menuitem', { name: 'Delete permanently' }).click();
    await expect(page.getByRole('alertdialog')).toContainText('Permanently delete this note? This cannot be undone.');
    await page.getByTestId('confirm-ok').click();
    await expect(page.getByTestId('list-empty')).toContainText('Trash is empty');

    await sidebarView(page, 'all').click();
    await expect(row(page, 'Reading list')).toHaveCount(1);
    await expect(row(page, 'Trip ideas')).toHaveCount(0);

    // Under the unread filter, one button reads them all.
    // (It was opened above, so it reads as read.)
    await row(page, 'Reading list').click({ button: 'right' });
    await page.getByTestId('context-menu').getByRole('menuitem', { name: 'Mark as unread' }).click();
    await page.locator('[data-filter="unread"]').click();
    await expect(row(page, 'Reading list')).toHaveCount(1);
    const batchRead = page.waitForRequest((r) => r.url().endsWith('/api/notes/batch-read'));
    await page.getByTestId('mark-all-read').click();
    expect((await batchRead).postDataJSON()).toMatchObject({ readState: 'read' });
    await expect(page.getByTestId('list-empty')).toContainText('All caught up');
    await page.locator('[data-filter="all"]').click();
  });

  test('screens: wide and narrow, light and dark, English and French', async ({ page }) => {
    await start(page);
    await sidebarView(page, 'all').click();
    await expect(row(page, 'Reading list')).toHaveCount(1);
    await row(page, 'Quarterly plan').click();
    await page.getByTestId('open-info').click();
    await expect(page.getByTestId('info-panel')).toBeVisible();
    await settle(page);
    await page.screenshot({ path: `${SHOTS}/workspace-wide-light-info.png` });
    await page.getByTestId('close-info').click();

    // The list's search field searches as one types; Escape brings the whole list back.
    await page.getByTestId('search-button').click();
    await expect(page.getByTestId('list-search')).toBeFocused();
    await page.keyboard.type('hiring quarter');
    await expect(page.getByTestId('search-result')).toHaveCount(1);
    await expect(page.getByTestId('search-result')).toContainText('Quarterly plan');
    await page.keyboard.type(' zebra');
    await expect(page.getByTestId('search-empty')).toContainText('No matching notes');
    await page.keyboard.press('Escape');
    await expect(row(page, 'Reading list')).toHaveCount(1);

    await page.keyboard.press('Control+k');
    await expect(page.getByTestId('command-palette')).toBeVisible();
    const ids = await page.getByTestId('palette-item').evaluateAll((els) => els.map((e) => e.dataset.itemId));
    expect(ids.slice(-5)).toEqual(['new-note', 'new-folder', 'toggle-theme', 'import-files', 'open-preferences']);
    expect(ids.length).toBeLessThanOrEqual(10);
    await page.screenshot({ path: `${SHOTS}/workspace-wide-light-palette.png` });
    await page.keyboard.press('Escape');

    await page.evaluate(() => document.documentElement.classList.add('dark'));
    await settle(page);
    await page.screenshot({ path: `${SHOTS}/workspace-wide-dark.png` });

    // Version history beside the note; the panes come back when it closes.
    await page.keyboard.press('Control+Shift+H');
    await expect(page.getByTestId('history-panel')).toBeVisible();
    await expect(page.getByTestId('revision').first()).toBeVisible();
    await page.getByTestId('revision').first().click();
    await expect(page.getByTestId('revision-preview')).toBeVisible();
    await settle(page);
    await page.screenshot({ path: `${SHOTS}/workspace-wide-dark-history.png` });
    await page.keyboard.press('Escape');
    await expect(page.getByTestId('history-panel')).toHaveCount(0);
    await expect(page.getByTestId('note-list')).toBeVisible();

    // Mod+\ hides both panes and the floating button shows them again.
    await page.keyboard.press('Control+\\');
    await expect(page.getByTestId('show-panels')).toBeVisible();
    await settle(page);
    await page.screenshot({ path: `${SHOTS}/workspace-wide-dark-panels-hidden.png` });
    await page.getByTestId('show-panels').click();
    await expect(page.getByTestId('note-list')).toBeVisible();

    await page.keyboard.press('Control+k');
    await page.getByTestId('palette-input').fill('import');
    await page.keyboard.press('Enter');
    await expect(page.getByTestId('import-dialog')).toBeVisible();
    await settle(page);
    await page.screenshot({ path: `${SHOTS}/workspace-wide-dark-import.png` });
    await page.keyboard.press('Escape');
    await expect(page.getByTestId('import-dialog')).toHaveCount(0);

    await page.keyboard.press('Control+,');
    await page.getByTestId('preferences-panel').locator('[data-locale="fr"]').click();
    await settle(page);
    await page.screenshot({ path: `${SHOTS}/workspace-wide-dark-fr-preferences.png` });
    await page.getByTestId('preferences-done').click();
    await expect(page.getByTestId('list-title')).toHaveText('Toutes les notes');
    await page.keyboard.press('Shift+?');
    await expect(page.getByTestId('shortcuts-dialog')).toBeVisible();
    await page.screenshot({ path: `${SHOTS}/workspace-wide-dark-fr-shortcuts.png` });
    await page.keyboard.press('Escape');
    await row(page, 'Reading list').click({ button: 'right' });
    await page.getByTestId('context-menu').getByRole('menuitem', { name: 'Déplacer vers...' }).click();
    await expect(page.getByTestId('move-dialog')).toContainText('Non classée');
    await settle(page);
    await page.screenshot({ path: `${SHOTS}/workspace-wide-dark-fr-move.png` });
    await page.keyboard.press('Escape');
    await expect(page.getByTestId('move-dialog')).toHaveCount(0);

    await page.evaluate(() => document.documentElement.classList.remove('dark'));
    await page.setViewportSize({ width: 390, height: 800 });
    await expect(page.getByTestId('new-note-fab')).toBeVisible();
    await settle(page);
    await page.screenshot({ path: `${SHOTS}/workspace-narrow-light-fr-list.png` });
    // A swipe to the left shows the row's actions.
    await row(page, 'Quarterly plan').evaluate((el) => {
      const box = el.getBoundingClientRect();
      const at = (x) => [new Touch({ identifier: 1, target: el, clientX: x, clientY: box.top + 20 })];
      el.dispatchEvent(new TouchEvent('touchstart', { bubbles: true, touches: at(box.right - 20), changedTouches: at(box.right - 20) }));
      for (const x of [box.right - 60, box.right - 140, box.right - 240]) {
        el.dispatchEvent(new TouchEvent('touchmove', { bubbles: true, touches: at(x), changedTouches: at(x) }));
      }
      el.dispatchEvent(new TouchEvent('touchend', { bubbles: true, touches: [], changedTouches: at(box.right - 240) }));
    });
    const actions = page.getByTestId('swipe-actions');
    await expect(actions.getByRole('button')).toHaveText(['Plus', 'Désépingler', 'Supprimer']);
    await settle(page);
    await page.screenshot({ path: `${SHOTS}/workspace-narrow-light-fr-swipe.png` });
    await actions.getByRole('button', { name: 'Désépingler' }).click();
    await expect(actions).toHaveCount(0);
    await expect(row(page, 'Quarterly plan').getByTestId('pin-mark')).toHaveCount(0);

    // A finger held still on a row opens its preview sheet; "Share" opens the share dialog, "Open" the note.
    const holdRow = async (title) => {
      await row(page, title).evaluate((el) => {
        const box = el.getBoundingClientRect();
        const touch = [new Touch({ identifier: 2, target: el, clientX: box.left + 40, clientY: box.top + 20 })];
        el.dispatchEvent(new TouchEvent('touchstart', { bubbles: true, touches: touch, changedTouches: touch }));
      });
      await expect(sheet).toBeVisible();
      await row(page, title).evaluate((el) => el.dispatchEvent(new TouchEvent('touchend', { bubbles: true, touches: [], changedTouches: [] })));
    };
    const sheet = page.getByTestId('long-press-preview');
    await holdRow('Reading list');
    await expect(sheet).toContainText('Books to read this winter.');
    await expect(sheet.getByRole('button')).toHaveText(['Ouvrir', 'Renommer', 'Partager', 'Déplacer', 'Supprimer']);
    await sheet.getByRole('button', { name: 'Partager' }).click();
    await expect(page.getByTestId('share-dialog')).toBeVisible();
    await expect(sheet).toHaveCount(0);
    await page.keyboard.press('Escape');
    await expect(page.getByTestId('share-dialog')).toHaveCount(0);
    await holdRow('Reading list');
    await sheet.getByRole('button', { name: 'Déplacer' }).click();
    await expect(page.getByTestId('move-dialog')).toContainText('Déplacer vers...');
    await expect(page.getByTestId('move-confirm')).toBeInViewport();
    await settle(page);
    await page.screenshot({ path: `${SHOTS}/workspace-narrow-light-fr-move.png` });
    await page.getByTestId('move-cancel').click();
    await expect(page.getByTestId('move-dialog')).toHaveCount(0);
    await holdRow('Reading list');
    await settle(page);
    await page.screenshot({ path: `${SHOTS}/workspace-narrow-light-fr-long-press.png` });
    await sheet.getByRole('button', { name: 'Ouvrir' }).click();
    await expect(page.getByTestId('note-title-input')).toHaveValue('Reading list');
    await settle(page);
    await page.screenshot({ path: `${SHOTS}/workspace-narrow-light-fr-note.png` });
    await page.getByTestId('note-menu').click();
    await page.getByTestId('menu-note-info').click();
    await expect(page.getByTestId('info-panel')).toBeVisible();
    await settle(page);
    await page.screenshot({ path: `${SHOTS}/workspace-narrow-light-fr-info-sheet.png` });
    await page.mouse.click(200, 20);
    await expect(page.getByTestId('info-panel')).toHaveCount(0);
    await page.getByTestId('back-to-list').click();
    await page.getByRole('button', { name: 'Ouvrir le menu' }).click();
    await settle(page);
    await page.screenshot({ path: `${SHOTS}/workspace-narrow-light-fr-menu.png` });
    await page.evaluate(() => document.documentElement.classList.add('dark'));
    await page.mouse.click(380, 400);
    await settle(page);
    await page.screenshot({ path: `${SHOTS}/workspace-narrow-dark-fr-list.png` });
  });

  test('file drops, column widths, a note that cannot be opened, and edits made offline', async ({ page, context }) => {
    await start(page);
    await sidebarView(page, 'all').click();
    await expect(rows(page).first()).toBeVisible();

    const imports = [];
    page.on('request', (r) => {
      if (r.url().endsWith('/api/notes/import')) imports.push(r.postDataJSON());
    });
    await dropFiles(page, [{ name: 'photo.png', content: 'x', type: 'image/png' }]);
    await expect(page.getByTestId('import-toast')).toHaveText('No supported files found (.md, .markdown, .txt)');
    await dropFiles(page, [...markdown(25), { name: 'photo.png', content: 'x', type: 'image/png' }]);
    await expect(page.getByTestId('import-toast')).toHaveText('20 notes imported successfully');
    expect(imports).toHaveLength(1);
    expect(imports[0].files).toHaveLength(20);
    expect(imports[0].folderId).toBeNull();
    await expect(row(page, 'Dropped 20')).toHaveCount(1);

    await page.request.post('/__testbed/faults', { data: { path: '/api/notes/import', method: 'POST', status: 500 } });
    await dropFiles(page, markdown(1));
    await expect(page.getByTestId('import-toast')).toHaveText('Import failed. Please try again.');

    // Column widths stop at their bounds and are kept for the next visit.
    const handle = page.getByTestId('resize-note-list');
    const box = await handle.boundingBox();
    await page.mouse.move(box.x, box.y + 300);
    await page.mouse.down();
    await page.mouse.move(box.x + 600, box.y + 300, { steps: 4 });
    await page.mouse.up();
    expect(await page.evaluate(() => localStorage.getItem('wexly:noteListWidth'))).toBe('400');
    const sidebar = await page.getByTestId('resize-sidebar').boundingBox();
    await page.mouse.move(sidebar.x, sidebar.y + 300);
    await page.mouse.down();
    await page.mouse.move(sidebar.x - 300, sidebar.y + 300, { steps: 4 });
    await page.mouse.up();
    expect(await page.evaluate(() => localStorage.getItem('wexly:sidebarWidth'))).toBe('160');

    // An address naming a note that is not there says so once, and the workspace stays usable.
    await page.goto('/dashboard?noteId=no-such-note');
    await expect(page.getByText("This note isn't shared with you")).toBeVisible();
    await expect(page.getByTestId('workspace')).toBeVisible();

    // Offline, the list still shows the notes kept on the device and edits wait in the outbox.
    await sidebarView(page, 'all').click();
    await row(page, 'Reading list').click();
    await context.setOffline(true);
    await page.evaluate(() => window.dispatchEvent(new Event('offline')));
    await page.locator('[data-testid="note-body"] .ProseMirror').click();
    await page.keyboard.press('End');
    await page.keyboard.type(' And a few for spring.');
    await expect(page.getByTestId('sync-pill')).toHaveText('1', { timeout: 15_000 });
    await sidebarView(page, 'inbox').click();
    await sidebarView(page, 'all').click();
    await expect(row(page, 'Reading list')).toHaveCount(1);
    await page.screenshot({ path: `${SHOTS}/workspace-wide-light-offline.png` });
    await context.setOffline(false);
    await page.evaluate(() => window.dispatchEvent(new Event('online')));
    await expect(page.getByText('1 changes synced')).toBeVisible({ timeout: 15_000 });
    await expect(page.getByTestId('sync-pill')).toHaveCount(0);
  });
});
