import { randomUUID } from 'node:crypto';
import { mkdirSync, readFileSync } from 'node:fs';

import { csrf, expect, serviceNote as makeServiceNote, signInBrowser, test } from './fixtures.mjs';

// The open note's panel: editing with its save state, a revision previewed, compared and restored (and a restore
// the service refuses), the Markdown and PDF files, the copied link, the read state and a viewer's read-only note.

const SHOTS = process.env.WEXLY_SCREENSHOTS ?? '../artifacts/browser';
mkdirSync(SHOTS, { recursive: true });

const rows = (page) => page.getByTestId('note-row');
const row = (page, title) => rows(page).filter({ has: page.getByTestId('note-title').getByText(title, { exact: true }) });
const editor = (page) => page.locator('[data-testid="note-body"] .ProseMirror');

async function settle(page) {
  await page.waitForFunction(() => document.getAnimations().every((a) => a.playState !== 'running' || a.effect?.getTiming().iterations === Infinity));
}

/** Signs in and lands in the workspace; only a build that calls this testbed's own "/api" can be tried here. */
async function start(page) {
  await signInBrowser(page);
  const base = await page.evaluate(() => window.__wexlyApiBase);
  test.skip(base !== '/api', `the front end under test calls ${base}, not this testbed's /api`);
}

/** A note made at the service, then changed by another writer, so that it has two versions. */
async function noteWithHistory(page, title, first, second) {
  const id = randomUUID();
  const res = await page.request.post('/api/sync/push', {
    headers: { 'X-CSRF-Token': await csrf(page) },
    data: { ops: [{ table: 'notes', op: 'insert', id, payload: { title, content: first }, client_updated_at: Date.now() }] },
  });
  expect(res.ok()).toBe(true);
  expect((await page.request.post('/__testbed/remote-edit', { data: { noteId: id, content: second } })).ok()).toBe(true);
  return id;
}

async function serviceNote(page, id) {
  return (await page.request.get(`/api/notes/${id}`)).json();
}

async function openNote(page, title) {
  await page.getByTestId('sidebar').getByRole('button', { name: 'All Notes' }).click();
  await row(page, title).click();
  await expect(page.getByTestId('note-title-input')).toHaveValue(title);
}

async function menu(page, item) {
  await page.getByTestId('note-menu').click();
  await page.getByTestId(item).click();
}

/** Opens the history panel and previews its oldest version. */
async function previewOldest(page) {
  await menu(page, 'menu-version-history');
  await expect(page.getByTestId('history-panel')).toBeVisible();
  await expect(page.getByTestId('revision')).not.toHaveCount(0);
  await page.getByTestId('revision').last().click();
  await expect(page.getByTestId('revision-preview')).toBeVisible();
}

/**
 * A finger on a touch screen, driven through the browser's own touch input with explicit event times, so a drag is
 * as slow or as quick as the test says whatever the machine's speed.
 */
async function finger(page) {
  const cdp = await page.context().newCDPSession(page);
  let clock = Date.now() / 1000;
  const send = (type, touchPoints, afterMs) => {
    clock += afterMs / 1000;
    return cdp.send('Input.dispatchTouchEvent', { type, touchPoints, timestamp: clock });
  };
  /** Slow drags hold still before lifting; flings lift while moving. */
  return async (x, fromY, toY, { fling = false } = {}) => {
    const steps = fling ? 3 : 6;
    await send('touchStart', [{ x, y: fromY }], 0);
    for (let i = 1; i <= steps; i++) await send('touchMove', [{ x, y: fromY + ((toY - fromY) * i) / steps }], fling ? 12 : 120);
    await send('touchEnd', [], fling ? 12 : 300);
    await settle(page);
  };
}

/** How much of a bottom sheet shows, as a fraction of the viewport height. */
async function shown(sheet) {
  return sheet.evaluate((el) => Math.round(((window.innerHeight - el.getBoundingClientRect().top) / window.innerHeight) * 100) / 100);
}

test.describe('note content panel', () => {
  test('edit, preview, compare and restore a version; a refused restore brings the note back', async ({ page }) => {
    test.setTimeout(90_000);
    await start(page);
    const title = `Panel ${randomUUID().slice(0, 8)}`;
    const id = await noteWithHistory(page, title, 'Original text.', 'Current text from another device.');
    const other = `Elsewhere ${randomUUID().slice(0, 8)}`;
    await makeServiceNote(page, other, 'Another note.');
    await page.reload();
    await openNote(page, title);
    await expect(editor(page)).toHaveText('Current text from another device.', { timeout: 15_000 });

    // Title and body edits go through the save states to "Saved".
    const titleInput = page.getByTestId('note-title-input');
    await titleInput.fill(`${title} edited`);
    await page.keyboard.press('Enter');
    await expect(editor(page)).toBeFocused();
    await page.keyboard.press('End');
    await page.keyboard.type(' Typed here.');
    await expect(page.getByTestId('save-state')).toHaveText(/Unsaved|Saving\.\.\./);
    await expect(page.getByTestId('save-state')).toHaveText('Saved', { timeout: 15_000 });
    await expect(page.getByTestId('word-count')).toHaveText('7 words');
    await expect(page.getByTestId('attribution')).toHaveText(/^Saved (just now|1 min ago)$/);
    const current = 'Current text from another device. Typed here.';
    await expect.poll(async () => (await serviceNote(page, id)).content.trim(), { timeout: 15_000 }).toBe(current);

    // A preview shows the old text read-only; Back sends nothing and leaves the note as it was.
    const writes = [];
    page.on('request', (r) => {
      if (['PUT', 'POST', 'PATCH'].includes(r.method()) && !r.url().endsWith('/engagement')) writes.push(`${r.method()} ${new URL(r.url()).pathname}`);
    });
    await previewOldest(page);
    await expect(editor(page)).toHaveText('Original text.');
    await expect(editor(page)).toHaveAttribute('contenteditable', 'false');
    await editor(page).click();
    await page.keyboard.type('nope');
    await expect(editor(page)).toHaveText('Original text.');
    await settle(page);
    await page.screenshot({ path: `${SHOTS}/note-content-wide-light-preview.png` });
    await page.getByTestId('revision-back').click();
    await expect(page.getByTestId('revision-preview')).toHaveCount(0);
    await expect(editor(page)).toHaveText(current);
    await expect(editor(page)).toHaveAttribute('contenteditable', 'true');
    await expect(page.getByTestId('save-state')).toHaveText('Saved');
    expect(writes.filter((w) => w.includes(id) || w.includes('/sync/push'))).toEqual([]);

    // The comparison marks what the old version lacks.
    await page.getByTestId('revision').last().click();
    await page.getByTestId('revision-compare').click();
    await expect(page.locator('[data-testid="compare-pane-before"] mark.diff-del')).not.toHaveCount(0);
    await expect(page.locator('[data-testid="compare-pane-after"] mark.diff-ins')).not.toHaveCount(0);
    await settle(page);
    await page.screenshot({ path: `${SHOTS}/note-content-wide-light-compare.png` });
    await page.evaluate(() => document.documentElement.classList.add('dark'));
    await settle(page);
    await page.screenshot({ path: `${SHOTS}/note-content-wide-dark-compare.png` });
    await page.evaluate(() => document.documentElement.classList.remove('dark'));

    // The service refuses the restore: the note's own text comes back, editable, with an error.
    await page.request.post('/__testbed/faults', { data: { path: `/api/notes/${id}`, method: 'PUT', status: 500 } });
    await page.getByTestId('compare-restore').click();
    await expect(page.getByText('Could not restore this version')).toBeVisible();
    await expect(editor(page)).toHaveText(current);
    await expect(editor(page)).toHaveAttribute('contenteditable', 'true');
    await expect(page.getByTestId('version-restored')).toHaveCount(0);
    expect((await serviceNote(page, id)).content.trim()).toBe(current);

    // Restoring for real writes the old title and text and says so.
    const put = page.waitForRequest((r) => r.method() === 'PUT' && new URL(r.url()).pathname === `/api/notes/${id}`);
    await page.getByTestId('revision').last().click();
    await page.getByTestId('revision-restore').click();
    await expect(page.getByTestId('restore-question')).toHaveText('Restore? Current content will be saved.');
    await page.getByTestId('revision-restore-confirm').click();
    expect((await put).postDataJSON()).toEqual({ title, content: 'Original text.' });
    await expect(page.getByTestId('version-restored')).toHaveText('Version restored');
    await expect(editor(page)).toHaveText('Original text.');
    await expect(page.getByTestId('note-title-input')).toHaveValue(title);
    await expect(page.getByTestId('history-panel')).toHaveCount(0);
    await expect(page.getByTestId('version-restored')).toHaveCount(0, { timeout: 5_000 });
    expect((await serviceNote(page, id)).content).toBe('Original text.');

    // Leaving the note sends its reading time; the service keeps it.
    // Other checks of the same account add notes meanwhile, so the note to go to is one of this check's own.
    await openNote(page, other);
    await expect.poll(async () => {
      const { reports } = await (await page.request.get(`/__testbed/engagement?noteId=${id}`)).json();
      return reports.reduce((sum, r) => sum + r.activeTimeDeltaMs, 0);
    }, { timeout: 10_000 }).toBeGreaterThan(1_000);
  });

  test('files, link and read state from the menu; screenshots light and dark, English and French, wide and narrow', async ({ page, context }) => {
    test.setTimeout(60_000);
    await start(page);
    const title = `Files a/b ${randomUUID().slice(0, 6)}`;
    await noteWithHistory(page, title, 'One.', '# Heading\n\nBody text for the files.');
    await page.goto('/dashboard');
    await expect(page.getByTestId('note-empty')).toContainText('Your thoughts, beautifully organized');
    await settle(page);
    await page.screenshot({ path: `${SHOTS}/note-content-wide-light-empty.png` });
    await openNote(page, title);

    // Focus mode hides the panes; its own button brings them back.
    await page.getByTestId('focus-mode').click();
    await expect(page.getByTestId('exit-focus-mode')).toBeVisible();
    await settle(page);
    await page.screenshot({ path: `${SHOTS}/note-content-wide-light-focus.png` });
    await page.getByTestId('exit-focus-mode').click();
    await expect(page.getByTestId('exit-focus-mode')).toHaveCount(0);
    await expect(row(page, title)).toBeVisible();
    await expect(page.getByTestId('living-document')).toHaveCount(0);
    await context.setOffline(true);
    await expect(page.getByTestId('offline-indicator-inline')).toBeVisible();
    await context.setOffline(false);
    await expect(page.getByTestId('offline-indicator-inline')).toHaveCount(0, { timeout: 10_000 });

    // "Download .md" keeps the title as the name (the browser itself swaps the slash) and the note's text as the file.
    const md = page.waitForEvent('download');
    await menu(page, 'menu-download-md');
    const mdFile = await md;
    expect(mdFile.suggestedFilename()).toBe(`${title.replace('/', '_')}.md`);
    expect(readFileSync(await mdFile.path(), 'utf8')).toBe('# Heading\n\nBody text for the files.');

    // "Export PDF" fetches the service's PDF and saves it under the cleaned title.
    const pdf = page.waitForEvent('download');
    await menu(page, 'menu-export-pdf');
    const pdfFile = await pdf;
    expect(pdfFile.suggestedFilename()).toBe(`${title.replace('/', '-')}.pdf`);
    expect(readFileSync(await pdfFile.path()).subarray(0, 5).toString('latin1')).toBe('%PDF-');
    await expect(page.getByText('PDF saved')).toBeVisible();
    await expect(page.getByText('Preparing PDF…')).toHaveCount(0);

    // "Copy link" writes the workspace address of the note.
    await context.grantPermissions(['clipboard-read', 'clipboard-write']);
    const id = new URL(page.url()).searchParams.get('noteId');
    await menu(page, 'menu-copy-link');
    await expect(page.getByText('Link copied to clipboard')).toBeVisible();
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(`${new URL(page.url()).origin}/dashboard?noteId=${id}`);

    // The read state flips both ways, and the living-document mark shows its pill.
    const readState = page.waitForRequest((r) => r.url().endsWith(`/api/notes/${id}/read-state`));
    await page.getByTestId('note-menu').click();
    await expect(page.getByTestId('menu-read-state')).toHaveText('Mark as unread');
    await page.getByTestId('menu-read-state').click();
    expect((await readState).postDataJSON()).toEqual({ readState: 'unread' });
    await page.getByTestId('note-menu').click();
    await expect(page.getByTestId('menu-read-state')).toHaveText('Mark as read');
    await page.getByTestId('menu-living-document').click();
    await expect(page.getByTestId('living-document')).toBeVisible();

    // Delete asks first.
    await page.getByTestId('note-menu').click();
    await page.getByTestId('menu-delete').click();
    await expect(page.getByTestId('menu-delete')).toHaveText('Confirm delete?');
    await settle(page);
    await page.screenshot({ path: `${SHOTS}/note-content-wide-light-menu.png` });
    await page.mouse.click(600, 500);
    await expect(page.getByTestId('note-menu-list')).toHaveCount(0);

    await page.evaluate(() => document.documentElement.classList.add('dark'));
    await page.getByTestId('note-menu').click();
    await settle(page);
    await page.screenshot({ path: `${SHOTS}/note-content-wide-dark-menu.png` });
    await page.keyboard.press('Escape');
    await page.mouse.click(600, 500);

    await page.evaluate(() => localStorage.setItem('wexly:locale', 'fr'));
    await page.reload();
    await page.getByTestId('sidebar').getByRole('button', { name: 'Toutes les notes' }).click();
    await row(page, title).click();
    await page.getByTestId('note-menu').click();
    await expect(page.getByTestId('menu-download-md')).toHaveText(/Télécharger/);
    await settle(page);
    await page.screenshot({ path: `${SHOTS}/note-content-wide-dark-fr-menu.png` });
    await page.mouse.click(600, 500);

    await page.evaluate(() => document.documentElement.classList.remove('dark'));
    await page.setViewportSize({ width: 390, height: 800 });
    await row(page, title).click();
    await expect(page.getByTestId('back-to-list')).toBeVisible();
    await settle(page);
    await page.screenshot({ path: `${SHOTS}/note-content-narrow-light-fr.png` });
    await page.getByTestId('note-menu').click();
    await settle(page);
    await page.screenshot({ path: `${SHOTS}/note-content-narrow-light-fr-menu.png` });
    await page.evaluate(() => localStorage.setItem('wexly:locale', 'en'));
  });

  test.describe('on a phone', () => {
    test.use({ viewport: { width: 375, height: 812 }, hasTouch: true });

    test('the history sheet follows the finger between its heights and swipes away; the version shown stays until Back', async ({ page }) => {
      test.setTimeout(60_000);
      await start(page);
      const title = `Phone ${randomUUID().slice(0, 8)}`;
      await noteWithHistory(page, title, 'Original text.', 'Current text from another device.');
      await page.reload();
      await row(page, title).click();
      await expect(editor(page)).toHaveText('Current text from another device.', { timeout: 15_000 });
      const drag = await finger(page);

      await menu(page, 'menu-version-history');
      const sheet = page.locator('[data-sheet]').filter({ has: page.getByTestId('history-panel') });
      await expect(page.getByTestId('revision')).toHaveCount(2);
      await settle(page);
      expect(await shown(sheet)).toBe(0.9);
      const handleY = async () => (await sheet.locator('ui-sheet-handle').boundingBox()).y + 10;

      // Slow drags settle on the nearest height; a tap on the version list still picks a version.
      await drag(187, await handleY(), (await handleY()) + 300);
      expect(await shown(sheet)).toBe(0.5);
      await page.screenshot({ path: `${SHOTS}/note-content-phone-light-history-half.png` });
      await page.getByTestId('revision').last().click();
      await expect(page.getByTestId('revision-preview')).toBeVisible();
      await drag(187, await handleY(), (await handleY()) - 40);
      expect(await shown(sheet)).toBe(0.5);
      await drag(187, await handleY(), (await handleY()) - 200);
      expect(await shown(sheet)).toBe(0.9);

      // A quick flick goes one height on however short it is; from the lowest one it puts the sheet away.
      await drag(187, await handleY(), (await handleY()) + 30, { fling: true });
      expect(await shown(sheet)).toBe(0.5);
      await drag(187, await handleY(), (await handleY()) + 30, { fling: true });
      await expect(page.getByTestId('history-panel')).toHaveCount(0);

      // The version chosen in the sheet is still shown, read-only, until its own Back.
      await expect(page.getByTestId('revision-preview')).toBeVisible();
      await expect(editor(page)).toHaveText('Original text.');
      await expect(editor(page)).toHaveAttribute('contenteditable', 'false');
      await page.screenshot({ path: `${SHOTS}/note-content-phone-light-preview.png` });
      await page.getByTestId('revision-back').click();
      await expect(page.getByTestId('revision-preview')).toHaveCount(0);
      await expect(editor(page)).toHaveText('Current text from another device.');
      await expect(editor(page)).toHaveAttribute('contenteditable', 'true');

      // With nothing previewed, closing the sheet forgets the versions: opening it again asks for them afresh.
      const listed = page.waitForRequest((r) => r.method() === 'GET' && /\/revisions$/.test(new URL(r.url()).pathname));
      await menu(page, 'menu-version-history');
      await listed;
      await expect(page.getByTestId('revision')).toHaveCount(2);
      await settle(page);
      await drag(187, await handleY(), (await handleY()) + 700);
      await expect(page.getByTestId('history-panel')).toHaveCount(0);
      await expect(page.getByTestId('revision-preview')).toHaveCount(0);

      // The note's info sheet shows this reader's own openings. Lowered, its content scrolls within what shows, and
      // a drag there scrolls it while the sheet stays.
      await menu(page, 'menu-note-info');
      const info = page.locator('[data-sheet]').filter({ has: page.getByTestId('info-panel') });
      await expect(info.getByText(/^Last read: .+ · 1 opens$/)).toBeVisible();
      await settle(page);
      const infoHandle = async () => (await info.locator('ui-sheet-handle').boundingBox()).y + 10;
      await drag(187, await infoHandle(), (await infoHandle()) + 300);
      expect(await shown(info)).toBe(0.5);
      const body = info.locator('.overflow-y-auto');
      const box = await body.boundingBox();
      expect(box.y + box.height).toBeLessThan(813);
      await drag(187, box.y + box.height - 20, box.y + 20);
      expect(await shown(info)).toBe(0.5);
      expect(await body.evaluate((el) => el.scrollTop)).toBeGreaterThan(0);

      // With reduced motion the sheets jump instead of sliding.
      await page.emulateMedia({ reducedMotion: 'reduce' });
      await drag(187, await infoHandle(), (await infoHandle()) + 300);
      await expect(page.getByTestId('info-panel')).toHaveCount(0);
      await menu(page, 'menu-version-history');
      await expect(page.getByTestId('history-panel')).toBeVisible();
      expect(await sheet.evaluate((el) => el.getAnimations().length)).toBe(0);
      expect(await shown(sheet)).toBe(0.9);
    });
  });

  test('a note shared for viewing is read-only', async ({ page }) => {
    await start(page);
    const title = `Viewer ${randomUUID().slice(0, 8)}`;
    const id = await noteWithHistory(page, title, 'One.', 'Look, do not touch.');
    await page.route(`**/api/notes/${id}`, async (route) => {
      if (route.request().method() !== 'GET') return route.fallback();
      const res = await route.fetch();
      await route.fulfill({ response: res, json: { ...(await res.json()), sharedPermission: 'view' } });
    });
    await page.reload();
    await openNote(page, title);
    await expect(page.getByTestId('read-only-bar')).toHaveText('Read-only — you have viewer access to this project');
    await expect(editor(page)).toHaveAttribute('contenteditable', 'false');
    await expect(page.getByTestId('note-title-input')).toHaveAttribute('readonly', '');
    await settle(page);
    await page.screenshot({ path: `${SHOTS}/note-content-wide-light-read-only.png` });
  });
});
