import { mkdirSync } from 'node:fs';

import { expect, signInBrowser, test } from './fixtures.mjs';

const SHOTS = process.env.WEXLY_SCREENSHOTS ?? '../artifacts/browser';
mkdirSync(SHOTS, { recursive: true });

const rows = (page) => page.getByTestId('note-row');
const row = (page, title) => rows(page).filter({ has: page.getByTestId('note-title').getByText(title, { exact: true }) });

async function settle(page) {
  await page.waitForFunction(() => document.getAnimations().every((a) => a.playState !== 'running' || a.effect?.getTiming().iterations === Infinity));
}

/** Makes a note with Ctrl+N and gives it a title and a body. */
async function newNote(page, title, body) {
  await page.locator('body').click({ position: { x: 5, y: 400 } });
  const before = await rows(page).count();
  await page.keyboard.press('Control+n');
  await expect(rows(page)).toHaveCount(before + 1);
  const input = page.getByTestId('note-title-input');
  await expect(input).toBeFocused();
  await input.fill(title);
  await page.getByTestId('note-body').fill(body);
  await expect(row(page, title)).toHaveCount(1);
}

test.describe('notes workspace', () => {
  test.describe.configure({ mode: 'serial' });

  test('sign in, write notes, select, move, pin, trash, restore and delete for good', async ({ page }) => {
    await signInBrowser(page);
    await page.getByTestId('sidebar').getByRole('button', { name: 'All Notes' }).click();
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
    await page.getByTestId('sidebar').getByRole('button', { name: 'All Notes' }).click();
    await row(page, 'Quarterly plan').click();
    await row(page, 'Trip ideas').click({ modifiers: ['Control'] });
    await page.getByTestId('batch-move').click();
    await page.getByTestId('move-picker').getByRole('button', { name: 'Plans' }).click();
    await expect(page.getByText('2 notes moved')).toBeVisible();
    await page.getByTestId('sidebar').getByRole('button', { name: 'Plans' }).click();
    await expect(page.getByTestId('list-title')).toHaveText('Plans');
    await expect(rows(page)).toHaveCount(2);

    // Backspace asks, then sends the selection to the trash in one batch.
    await page.getByTestId('sidebar').getByRole('button', { name: 'All Notes' }).click();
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
    await page.getByTestId('sidebar').getByRole('button', { name: 'Trash' }).click();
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

    await page.getByTestId('sidebar').getByRole('button', { name: 'All Notes' }).click();
    await expect(row(page, 'Reading list')).toHaveCount(1);
    await expect(row(page, 'Trip ideas')).toHaveCount(0);
  });

  test('screens: wide and narrow, light and dark, English and French', async ({ page }) => {
    await signInBrowser(page);
    await page.getByTestId('sidebar').getByRole('button', { name: 'All Notes' }).click();
    await expect(row(page, 'Reading list')).toHaveCount(1);
    await row(page, 'Quarterly plan').click();
    await page.getByTestId('open-info').click();
    await expect(page.getByTestId('info-panel')).toBeVisible();
    await settle(page);
    await page.screenshot({ path: `${SHOTS}/workspace-wide-light-info.png` });
    await page.getByTestId('close-info').click();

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

    await page.evaluate(() => document.documentElement.classList.remove('dark'));
    await page.setViewportSize({ width: 390, height: 800 });
    await expect(page.getByTestId('new-note-fab')).toBeVisible();
    await settle(page);
    await page.screenshot({ path: `${SHOTS}/workspace-narrow-light-fr-list.png` });
    await row(page, 'Reading list').click();
    await expect(page.getByTestId('note-title-input')).toHaveValue('Reading list');
    await page.screenshot({ path: `${SHOTS}/workspace-narrow-light-fr-note.png` });
    await page.getByTestId('back-to-list').click();
    await page.getByRole('button', { name: 'Ouvrir le menu' }).click();
    await settle(page);
    await page.screenshot({ path: `${SHOTS}/workspace-narrow-light-fr-menu.png` });
    await page.evaluate(() => document.documentElement.classList.add('dark'));
    await page.mouse.click(380, 400);
    await settle(page);
    await page.screenshot({ path: `${SHOTS}/workspace-narrow-dark-fr-list.png` });
  });
});
