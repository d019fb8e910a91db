import { randomUUID } from 'node:crypto';
import { mkdirSync } from 'node:fs';

import { expect, signInBrowser, test } from './fixtures.mjs';

// The note editor on the open note: Markdown shortcuts, the slash menu and the table toolbar where layout
// matters, the Markdown the service then holds, and the format bar and table of contents following the note.

const SHOTS = process.env.WEXLY_SCREENSHOTS ?? '../artifacts/browser';
mkdirSync(SHOTS, { recursive: true });

const body = (page) => page.locator('[data-testid="note-body"] .ProseMirror');
const box = (locator) => locator.evaluate((el) => el.getBoundingClientRect().toJSON());

/** Signs in, makes a note at the service and opens it; only a build that calls this testbed's "/api" works here. */
async function openNewNote(page, content) {
  await signInBrowser(page);
  const base = await page.evaluate(() => window.__wexlyApiBase);
  test.skip(base !== '/api', `the front end under test calls ${base}, not this testbed's /api`);
  const id = randomUUID();
  const title = `Editor ${id.slice(0, 8)}`;
  const csrf = (await page.context().cookies()).find((c) => c.name.endsWith('wexly_csrf'))?.value ?? '';
  const res = await page.request.post('/api/sync/push', {
    headers: { 'X-CSRF-Token': csrf },
    data: { ops: [{ table: 'notes', op: 'insert', id, payload: { title, content }, client_updated_at: Date.now() }] },
  });
  expect(res.ok()).toBe(true);
  await page.reload();
  await page.getByTestId('note-row').filter({ hasText: title }).first().click();
  await expect(page.getByTestId('note-title-input')).toHaveValue(title);
  await expect(body(page)).toBeVisible();
  return id;
}

const savedContent = async (page, id) => (await (await page.request.get(`/api/notes/${id}`)).json()).content;

test.describe('note editor', () => {
  test('shortcuts, the slash menu and the table toolbar write the Markdown that was typed', async ({ page }) => {
    test.setTimeout(60_000);
    const id = await openNewNote(page, '');
    await body(page).click();
    await page.keyboard.type('# Title');
    await page.keyboard.press('Enter');
    await page.keyboard.type('- [ ] milk');
    await page.keyboard.press('Enter');
    await page.keyboard.type('eggs');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Enter');
    await page.keyboard.type('Some **bold** and `code` text');
    await page.keyboard.press('Enter');

    // The menu opens under the cursor with every item, narrows as the query grows and takes the arrow keys.
    await page.keyboard.type('/');
    const menu = page.locator('.slash-command-menu');
    await expect(menu.locator('.slash-command-item')).toHaveCount(11);
    const caret = await page.evaluate(() => getSelection().getRangeAt(0).getBoundingClientRect().toJSON());
    const menuBox = await box(menu);
    expect(menuBox.top).toBeGreaterThanOrEqual(caret.bottom);
    expect(menuBox.top - caret.bottom).toBeLessThan(12);
    await page.keyboard.type('ta');
    await expect(menu.locator('.slash-command-label')).toHaveText(['Task List', 'Horizontal Rule', 'Table']);
    await page.keyboard.press('ArrowUp');
    await expect(menu.locator('.slash-command-item.selected')).toHaveText('Table');
    await page.keyboard.press('Enter');
    await expect(menu).toBeHidden();
    await page.keyboard.type('cell');

    // The table's handle sits at its top left corner and opens the popover below it.
    await body(page).locator('td').first().hover();
    const handle = page.locator('.table-handle');
    await expect(handle).toBeVisible();
    const tableBox = await box(body(page).locator('table'));
    const handleBox = await box(handle);
    expect(handleBox.right).toBeLessThanOrEqual(tableBox.left);
    expect(Math.abs(handleBox.top - (tableBox.top - 2))).toBeLessThan(2);
    await handle.click();
    const popover = page.locator('.table-popover');
    await expect(popover).toBeVisible();
    expect((await box(popover)).top).toBeGreaterThan(handleBox.bottom);
    await page.screenshot({ path: `${SHOTS}/editor-table-popover.png` });
    await popover.getByRole('menuitem', { name: 'Insert row below' }).click();
    await expect(popover).toBeHidden();
    await expect(body(page).locator('tr')).toHaveCount(4);

    await expect
      .poll(() => savedContent(page, id), { timeout: 15_000 })
      .toMatch(/^# Title\n\n- \[ \] milk\n- \[ \] eggs\n\nSome \*\*bold\*\* and `code` text\n\n\| cell +\|/);
    expect((await savedContent(page, id)).trim().split('\n')).toHaveLength(12);
  });

  test('the image panel opens under the cursor, refuses an empty address and inserts the image', async ({ page }) => {
    const id = await openNewNote(page, '');
    await body(page).click();
    await page.keyboard.type('/image');
    const caret = await page.evaluate(() => getSelection().getRangeAt(0).getBoundingClientRect().toJSON());
    await page.keyboard.press('Enter');
    const panel = page.locator('.image-insert-panel');
    await expect(panel).toBeVisible();
    const url = panel.getByPlaceholder('Image URL (required)');
    await expect(url).toBeFocused();
    const panelTop = (await box(panel)).top;
    expect(Math.abs(panelTop - (caret.bottom + 4))).toBeLessThan(2);
    await panel.getByRole('button', { name: 'Insert' }).click();
    await expect(url).toHaveCSS('outline', 'rgb(220, 40, 40) solid 2px');
    await expect(panel).toBeVisible();
    await url.fill('https://wexly.to/chart.png');
    await panel.getByPlaceholder('Alt text (optional)').fill('Chart');
    await page.keyboard.press('Enter');
    await expect(panel).toHaveCount(0);
    await expect(body(page).locator('img:not(.ProseMirror-separator)')).toHaveAttribute('src', 'https://wexly.to/chart.png');
    await expect.poll(() => savedContent(page, id), { timeout: 15_000 }).toBe('![Chart](https://wexly.to/chart.png)');
  });

  test('the format bar follows the selection and the contents follow the scrolling', async ({ page }) => {
    test.setTimeout(60_000);
    const filler = Array.from({ length: 30 }, (_, i) => `Paragraph ${i + 1} of the section.`).join('\n\n');
    await openNewNote(page, `# One\n\nSome **bold** words.\n\n${filler}\n\n## Two\n\n${filler}\n\n### Three\n\n${filler}`);
    const bar = page.locator('.format-bar');
    await body(page).locator('strong').click();
    await expect(bar.getByRole('button', { name: 'Bold', exact: true })).toHaveClass(/active/);
    await expect(bar.getByRole('button', { name: 'Heading' })).not.toHaveClass(/active/);
    await body(page).locator('h2').click();
    await expect(bar.getByRole('button', { name: 'Heading' })).toHaveText('H2');
    await expect(bar.getByRole('button', { name: 'Bold', exact: true })).not.toHaveClass(/active/);
    await bar.getByRole('button', { name: 'Heading' }).click();
    await expect(bar.locator('.format-dropdown .dropdown-item.active')).toHaveText('Heading 2');
    await page.mouse.click(5, 5);
    await expect(bar.locator('.format-dropdown')).toHaveCount(0);

    const toc = page.locator('.toc-inline');
    await expect(toc.locator('.toc-item')).toHaveText(['One', 'Two', 'Three']);
    await expect(toc.locator('.toc-item.toc-sub')).toHaveText('Three');
    await toc.getByRole('button', { name: 'Three' }).click();
    await expect(toc.locator('.toc-item.toc-active')).toHaveText('Three', { timeout: 5_000 });
    // Blocks far from the screen are laid out only when reached, so the heading may land a few pixels off.
    const offset = async () => (await box(body(page).locator('h3'))).top - (await box(page.locator('.note-content-scroll'))).top;
    await expect.poll(async () => Math.abs((await offset()) - 80)).toBeLessThan(8);
    await page.screenshot({ path: `${SHOTS}/editor-light.png` });
    await page.evaluate(() => document.documentElement.classList.add('dark'));
    await page.screenshot({ path: `${SHOTS}/editor-dark.png` });
  });
});
