import { randomUUID } from 'node:crypto';
import { mkdirSync } from 'node:fs';

import { csrf, expect, fillIdentitySignIn, serviceNote, signInBrowser, test } from './fixtures.mjs';

const SHOTS = process.env.WEXLY_SCREENSHOTS ?? '../artifacts/browser';
mkdirSync(SHOTS, { recursive: true });

const ADA = 'ada@wexly.test';
const GRACE = 'grace@wexly.test';

/** Markup that would run, submit or restyle if any of it got through; each payload sets the same flag. */
const HOSTILE = [
  '<script>window.__pwned = 1</script>',
  '<img src="x" onerror="window.__pwned = 1">',
  '[click](javascript:window.__pwned=1)',
  '<a href="data:text/html,<script>parent.__pwned=1</script>">data</a>',
  '<form action="/x"><input name="q"><button>go</button></form>',
  '<input type="checkbox" checked> <input type="text" value="typed">',
  '<style>body { display: none }</style>',
  '<svg><script>window.__pwned = 1</script><a href="javascript:window.__pwned=1"><text>svg</text></a></svg>',
  '<p style="position:fixed;inset:0">cover</p>',
  '$\\href{javascript:window.__pwned=1}{formula link}$',
].join('\n\n');

const RICH = [
  '# Launch plan',
  '',
  '- [x] write the brief',
  '- [ ] book the room',
  '',
  'Costs $a+b$ and $$\\frac{1}{2}$$ of the budget, and `$not$ a formula`.',
  '',
  '| Step | Owner |',
  '|:-----|------:|',
  '| One  | Ada   |',
  '',
  '```js',
  'const price = "$5";',
  '```',
  '',
].join('\n');

/** Signs in; only a build that calls this testbed's own "/api" can be tried here. */
async function start(page, email = ADA) {
  await signInBrowser(page, email);
  const base = await page.evaluate(() => window.__wexlyApiBase);
  test.skip(base !== '/api', `the front end under test calls ${base}, not this testbed's /api`);
}

async function expectInert(page, root) {
  expect(await page.evaluate(() => window.__pwned)).toBeUndefined();
  const found = await root.evaluate((el) => ({
    bad: el.querySelectorAll('script, form, button, style, iframe, input:not([type="checkbox"]), input:not([disabled])').length,
    styled: [...el.querySelectorAll('[style]')].filter((e) => !e.closest('.katex')).length,
    links: [...el.querySelectorAll('a[href]')].map((a) => a.getAttribute('href')).filter((h) => /^\s*(javascript|data):/i.test(h)),
    handlers: [...el.querySelectorAll('*')].filter((e) => [...e.attributes].some((a) => a.name.startsWith('on'))).length,
  }));
  expect(found).toEqual({ bad: 0, styled: 0, links: [], handlers: 0 });
}

test.describe('sharing', () => {
  test('a note shared with a colleague shows under "Shared with me", rendered and inert; an outside invitation is sent and revoked', async ({ page, browser }) => {
    await start(page);
    const title = `Shared plan ${randomUUID().slice(0, 6)}`;
    const id = await serviceNote(page, title, `${RICH}\n${HOSTILE}`);
    await page.goto(`/dashboard?noteId=${id}`);
    await expect(page.getByTestId('note-title-input')).toHaveValue(title);
    await page.getByTestId('note-menu').click();
    await page.getByTestId('menu-share').click();
    const dialog = page.getByTestId('share-dialog');
    await expect(dialog).toBeVisible();
    await expect(dialog.getByText('Only you have access')).toBeVisible();

    const search = dialog.getByTestId('share-search');
    await search.click();
    await search.pressSequentially('grace', { delay: 20 });
    await dialog.getByTestId('share-users').getByText('grace@wexly.test').click();
    await expect(page.getByText('Note shared with Grace Hopper. An email notification has been sent.')).toBeVisible();
    await expect(dialog.getByTestId('share-list')).toContainText('Grace Hopper');
    await page.screenshot({ path: `${SHOTS}/sharing-dialog-light.png` });

    await dialog.getByTestId('share-tab-external').click();
    await dialog.getByTestId('share-invite-email').fill('outsider@elsewhere.test');
    await dialog.getByTestId('share-invite-send').click();
    await expect(page.getByText('Invitation sent to outsider@elsewhere.test')).toBeVisible();
    const invites = dialog.getByTestId('share-invites');
    await expect(invites).toContainText('outsider@elsewhere.test');
    await dialog.getByTestId('share-invite-email').fill('grace@wexly.test');
    await dialog.getByTestId('share-invite-send').click();
    await expect(page.getByText('This person already accepted the invitation and has access.')).toBeVisible();
    await expect(dialog.getByTestId('share-invite-email')).toHaveValue('grace@wexly.test');
    await invites.getByRole('button', { name: 'Revoke invite' }).click();
    await expect(invites).not.toContainText('outsider@elsewhere.test');
    await dialog.getByTestId('share-done').click();
    await expect(dialog).toHaveCount(0);
    expect(await (await page.request.get(`/api/shares/note/${id}/invites`, { headers: { 'X-CSRF-Token': await csrf(page) } })).json()).toEqual([]);

    const other = await browser.newContext({ baseURL: page.context()._options.baseURL });
    const grace = await other.newPage();
    await signInBrowser(grace, GRACE);
    await grace.goto('/shared');
    await grace.getByTestId(`shared-note-${id}`).click();
    await expect(grace.getByTestId('shared-note-title')).toHaveText(title);
    const content = grace.getByTestId('shared-note-content');
    await expect(content.locator('input[data-task-checkbox]')).toHaveCount(2);
    await expect(content.locator('.katex')).not.toHaveCount(0);
    await expect(content.locator('code', { hasText: '$not$ a formula' })).toHaveCount(1);
    await expect(content.locator('pre code', { hasText: 'const price' }).locator('.katex')).toHaveCount(0);
    await expect(content.locator('th[align="left"]')).toHaveCount(1);
    await expectInert(grace, content);
    await expect(grace.getByTestId('shared-edit-button')).toHaveCount(0);
    await grace.screenshot({ path: `${SHOTS}/sharing-shared-note-light.png`, fullPage: true });
    await other.close();
  });

  test('diagrams of a shared note are drawn, in the light and the dark palette; one that does not parse says so in the page language', async ({ page, browser }) => {
    await start(page);
    const title = `Shared diagram ${randomUUID().slice(0, 6)}`;
    const body = ['Flow:', '', '```mermaid', 'graph TD', '  A[Write] --> B{Review}', '  B -->|ok| C[Publish]', '```', '', '```mermaid', 'graph TD; A-->', '```', ''].join('\n');
    const id = await serviceNote(page, title, body);
    const csrfToken = await csrf(page);
    const users = await (await page.request.get('/api/users/search?q=grace', { headers: { 'X-CSRF-Token': csrfToken } })).json();
    const shared = await page.request.post(`/api/shares/note/${id}`, { headers: { 'X-CSRF-Token': csrfToken }, data: { userId: users[0].id, permission: 'view' } });
    expect(shared.ok()).toBe(true);

    const other = await browser.newContext({ baseURL: page.context()._options.baseURL });
    const grace = await other.newPage();
    await signInBrowser(grace, GRACE);
    await grace.goto(`/shared?noteId=${id}`);
    const content = grace.getByTestId('shared-note-content');
    const [good, bad] = [content.locator('.mermaid-block').nth(0), content.locator('.mermaid-block').nth(1)];
    await expect(good.locator('.mermaid-picture svg')).toBeVisible();
    await expect(good.locator('.mermaid-picture')).toContainText('Publish');
    await expect(good.locator('.mermaid-loading')).toBeHidden();
    await expect(bad.locator('.mermaid-loading')).toHaveText('Failed to render diagram');
    await expect(bad.locator('.mermaid-source')).toBeVisible();
    await expect(content).not.toContainText('Parse error');
    expect(await grace.evaluate(() => window.__pwned)).toBeUndefined();
    const fill = () => good.locator('.mermaid-picture svg .node rect, .mermaid-picture svg .node polygon').first().evaluate((el) => getComputedStyle(el).fill);
    const lightFill = await fill();
    await grace.screenshot({ path: `${SHOTS}/sharing-shared-diagram-wide-light-en.png`, fullPage: true });

    await grace.evaluate(() => document.documentElement.classList.add('dark'));
    await expect.poll(fill).not.toBe(lightFill);
    await grace.screenshot({ path: `${SHOTS}/sharing-shared-diagram-wide-dark-en.png`, fullPage: true });

    await grace.evaluate(() => localStorage.setItem('wexly:locale', 'fr'));
    await grace.setViewportSize({ width: 375, height: 800 });
    await grace.reload();
    await expect(bad.locator('.mermaid-loading')).toHaveText('Impossible de dessiner le diagramme');
    await expect(good.locator('.mermaid-picture svg')).toBeVisible();
    const width = await good.locator('.mermaid-picture svg').evaluate((el) => el.getBoundingClientRect().width);
    expect(width).toBeLessThanOrEqual(375);
    await grace.screenshot({ path: `${SHOTS}/sharing-shared-diagram-narrow-fr.png`, fullPage: true });
    await other.close();
  });

  test('an invitation link signed out shows the preview and the join form; an accepted one signs the invited account in to the note', async ({ page, browser }) => {
    await start(page);
    const title = `Invited note ${randomUUID().slice(0, 6)}`;
    const id = await serviceNote(page, title, 'x'.repeat(300));
    const invite = async (email) =>
      (await (await page.request.post('/__testbed/invites', { data: { noteId: id, email, permission: 'edit' } })).json()).token;
    const outside = await invite(`guest-${randomUUID().slice(0, 6)}@elsewhere.test`);
    const forGrace = await invite(GRACE);
    // Grace signs in elsewhere first: her pending invitation becomes a share, and its link reads "accepted".
    const other = await browser.newContext({ baseURL: page.context()._options.baseURL });
    const grace = await other.newPage();
    await signInBrowser(grace, GRACE);
    await grace.goto('/shared');
    await expect(grace.getByTestId(`shared-note-${id}`)).toBeVisible();
    await other.close();
    await page.context().clearCookies();

    await page.goto(`/share/${encodeURIComponent(outside)}`);
    const preview = page.getByTestId('share-preview');
    await expect(preview).toContainText(title);
    await expect(preview).toContainText('Shared by Ada Lovelace');
    await expect(preview).toContainText(`${'x'.repeat(280)}...`);
    const join = page.getByTestId('share-join-submit');
    await expect(join).toBeDisabled();
    await page.screenshot({ path: `${SHOTS}/sharing-link-light.png` });
    await page.getByTestId('share-first-name').fill('Guest');
    await page.getByTestId('share-last-name').fill('Person');
    await join.click();
    await expect(page.getByTestId('share-verify')).toContainText('Check your email');

    await page.goto(`/share/${encodeURIComponent(forGrace)}`);
    await expect(page.getByTestId('share-accepted')).toContainText('Invitation already accepted');
    await page.getByRole('button', { name: 'Sign in with grace@wexly.test' }).click();
    await fillIdentitySignIn(page, GRACE);
    await page.waitForURL(/\/shared\?noteId=.+&login_hint=grace/);
    await expect(page.getByTestId('shared-note-title')).toHaveText(title);
    await page.getByTestId('shared-edit-button').click();
    await page.getByTestId('shared-edit-content').fill('Edited by **Grace**');
    await page.getByTestId('shared-save').click();
    await expect(page.getByTestId('shared-note-content').locator('strong')).toHaveText('Grace');

    await page.goto('/share/no-such-token');
    await expect(page.getByTestId('share-error-card')).toContainText('Share link not found.');
    await expect(page.getByTestId('share-back-link')).toHaveText('Go to my notes');
  });

  test('a published note reads through its own escape-first renderer', async ({ page, request }) => {
    await start(page);
    const slug = `pub-${randomUUID().slice(0, 8)}`;
    const id = await serviceNote(page, 'Published', `# Heading\n\n**bold** [site](https://wexly.to) [bad](javascript:alert(1))\n\n<b>raw</b> $x$\n\n- one\n- two`);
    expect((await request.post('/__testbed/public-links', { data: { slug, noteId: id } })).ok()).toBe(true);
    await page.context().clearCookies();
    await page.goto(`/read/${slug}`);
    const content = page.getByTestId('read-content');
    await expect(content.locator('h1')).toHaveText('Heading');
    await expect(content.locator('a')).toHaveCount(1);
    await expect(content.locator('a')).toHaveAttribute('rel', 'noopener noreferrer');
    await expect(content).toContainText('[bad](javascript:alert(1))');
    await expect(content).toContainText('<b>raw</b> $x$');
    await expect(content.locator('b, .katex')).toHaveCount(0);
    await expect(content.locator('ul li')).toHaveCount(2);
    await page.screenshot({ path: `${SHOTS}/sharing-read-light.png` });
    await page.goto('/read/none-here');
    await expect(page.getByTestId('read-error')).toContainText('This note was not found or the link is no longer active.');
  });

  test('an API token is shown once: copied to the clipboard, then gone from the page and every storage', async ({ page, context }) => {
    await context.grantPermissions(['clipboard-read', 'clipboard-write']);
    await start(page);
    await page.getByTestId('sidebar').getByTestId('account-button').click();
    await page.getByTestId('menu-api-tokens').click();
    const dialog = page.getByTestId('api-tokens-dialog');
    await dialog.getByTestId('token-name').fill('CI pipeline');
    await expect(dialog.getByTestId('token-create')).toBeDisabled();
    await dialog.getByTestId('token-scope-notes:read').check();
    await dialog.getByTestId('token-mode-specific').click();
    await expect(dialog.getByTestId('token-create')).toBeDisabled();
    await dialog.getByTestId('token-mode-all').click();
    await dialog.getByTestId('token-create').click();
    const secret = (await dialog.getByTestId('token-secret').textContent()).trim();
    expect(secret).toMatch(/^wxly_/);
    await dialog.getByTestId('token-copy').click();
    await expect(page.getByText('Copied!')).toBeVisible();
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(secret);
    await page.screenshot({ path: `${SHOTS}/sharing-token-created-light.png` });
    await dialog.getByTestId('token-done').click();
    await expect(dialog.getByTestId('token-secret')).toHaveCount(0);
    await expect(dialog.getByTestId('token-list')).toContainText('CI pipeline');
    const held = await page.evaluate((s) => {
      const stores = [localStorage, sessionStorage].flatMap((st) => Object.keys(st).map((k) => st.getItem(k) ?? ''));
      return document.documentElement.outerHTML.includes(s) || stores.some((v) => v.includes(s));
    }, secret);
    expect(held).toBe(false);
  });

  test('the consent page approves to a registered callback and refuses a script address', async ({ page }) => {
    await start(page);
    await page.route('http://127.0.0.1:9/**', (route) => route.fulfill({ contentType: 'text/html', body: '<p>callback</p>' }));
    const q = 'client_id=wexly-mcp-demo&client_name=Evil%20Corp&redirect_uri=http%3A%2F%2F127.0.0.1%3A9%2Fcallback&state=s1';
    await page.goto(`/oauth-consent?${q}`);
    const card = page.getByTestId('oauth-consent');
    await expect(card.getByTestId('oauth-client')).toHaveText('Demo MCP Client');
    await expect(card.getByTestId('oauth-scopes').locator('li')).toHaveText(['Read your notes']);
    await page.screenshot({ path: `${SHOTS}/sharing-consent-light.png` });
    await card.getByTestId('oauth-approve').click();
    await page.waitForURL(/127\.0\.0\.1:9\/callback\?code=.+&state=s1/);

    await page.goto(`/oauth-consent?${q}`);
    await page.route('**/api/bff/oauth/authorize', (route) => route.fulfill({ contentType: 'application/json', body: JSON.stringify({ redirect_url: 'javascript:window.__pwned=1' }) }));
    await page.getByTestId('oauth-approve').click();
    await expect(page.getByTestId('oauth-error')).toBeVisible();
    expect(new URL(page.url()).pathname).toBe('/oauth-consent');
    expect(await page.evaluate(() => window.__pwned)).toBeUndefined();
  });
});
