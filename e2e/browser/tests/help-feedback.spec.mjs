import { expect, signInBrowser, test } from './fixtures.mjs';

const BUILT_IN_FEEDBACK = 'http://127.0.0.1:4290';

/** The page is built to reach the feedback service at its built-in address; send that to this run's testbed. */
async function routeFeedback(page, origin) {
  await page.route(`${BUILT_IN_FEEDBACK}/api/public/**`, (route) => {
    const url = new URL(route.request().url());
    return route.continue({ url: origin + url.pathname + url.search });
  });
}

const tickets = async (request) => (await request.get('/__testbed/feedback/tickets')).json();

test('a bug report with a screenshot reaches the service with a masked log, and the reply shows as unread', async ({ page, baseURL, request }) => {
  await routeFeedback(page, baseURL);
  await signInBrowser(page);
  const launcher = page.locator('.qbw-launcher');
  await expect(launcher).toBeVisible();
  await expect(launcher).toHaveAttribute('aria-label', 'Ouvrir le widget de retours');

  // Secrets the page logged before the report: they must not leave the page.
  await page.evaluate(() => {
    console.error('request failed', 'Authorization: Bearer opaque-session-value-123');
    console.warn(JSON.stringify({ user: 'ann@example.com', password: 'hunter2-hunter2' }));
  });

  // A host trigger opens the panel on the named view.
  await page.evaluate(() => {
    const b = document.createElement('button');
    b.textContent = 'help';
    b.setAttribute('data-quillbox-trigger', 'Roadmap');
    b.id = 'host-trigger';
    document.body.append(b);
  });
  await page.locator('#host-trigger').click();
  const panel = page.locator('.qbw-panel');
  await expect(panel.getByRole('heading', { name: 'Feuille de route' })).toBeVisible();
  await expect(panel.locator('.qbw-column').first()).toContainText('Dark mode for shared pages');
  await page.screenshot({ path: '../artifacts/browser/help-roadmap-light.png' });
  await panel.getByRole('button', { name: 'Retour' }).click();

  await panel.getByRole('button', { name: /Signaler un bug/ }).click();
  const title = `Crash when pasting a table ${Date.now()}`;
  await panel.getByLabel('Titre').fill(title);
  await panel.getByLabel('Description').fill('The editor froze.');
  await expect(panel.getByText('Journal technique joint automatiquement')).toBeVisible();
  await panel.getByRole('button', { name: 'Ajouter une capture' }).click();
  await panel.getByRole('menuitem', { name: 'Fenêtre entière' }).click();
  await expect(panel.locator('.qbw-thumb')).toHaveCount(1, { timeout: 15_000 });
  await page.screenshot({ path: '../artifacts/browser/help-report-light.png' });
  await panel.getByRole('button', { name: 'Envoyer' }).click();
  await expect(panel.getByText('Merci pour votre retour !')).toBeVisible();

  // The thank-you view stays while the screenshot goes up; the ticket then holds it.
  await expect.poll(async () => (await tickets(request)).find((t) => t.title === title)?.attachments.length).toBe(1);
  const sent = (await tickets(request)).find((t) => t.title === title);
  expect(sent.type).toBe('bug');
  expect(sent.received.sourceUrl).toBe('/dashboard');
  expect(sent.received.attachmentCount).toBe(1);
  expect(sent.attachments).toHaveLength(1);
  expect(sent.attachments[0].name).toMatch(/^capture-1\.(webp|jpg|png)$/);
  expect(sent.attachmentMetadata).toEqual([{ mode: 'viewport' }]);
  const log = JSON.stringify(sent.received.diagnostics);
  expect(sent.received.diagnostics.widgetVersion).toBe('1.8.0');
  expect(log).toContain('[token]');
  expect(log).not.toContain('opaque-session-value-123');
  expect(log).not.toContain('hunter2');
  expect(log).not.toContain('ann@example.com');

  // The team answers; after a reload the conversation shows one unread reply, read once opened.
  await request.post(`/__testbed/feedback/tickets/${sent.id}/reply`, { data: { content: 'Fixed in the next release.' } });
  await page.reload();
  await launcher.click();
  const conversations = panel.getByRole('button', { name: /Vos échanges/ });
  await expect(conversations.locator('.qbw-badge')).toHaveText('1');
  await conversations.click();
  await panel.getByRole('button', { name: new RegExp(title) }).click();
  await expect(panel.getByText('Fixed in the next release.')).toBeVisible();
  await expect(panel.locator('.qbw-team')).toHaveText('Équipe');
  await page.evaluate(() => document.documentElement.classList.add('dark'));
  await page.waitForFunction(() => document.getAnimations().every((a) => a.playState !== 'running'));
  await page.screenshot({ path: '../artifacts/browser/help-ticket-dark.png' });
  await panel.getByRole('button', { name: 'Retour' }).click();
  await expect(panel.locator('.qbw-conv .qbw-badge')).toHaveCount(0);

  // Escape closes the panel.
  await page.keyboard.press('Escape');
  await expect(panel).toHaveCount(0);
});
