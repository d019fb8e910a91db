import { expect, fillIdentitySignIn, seededUsers, test } from './fixtures.mjs';

const session = (page) => page.evaluate(async () => (await fetch('/api/bff/auth/session?fresh=1')).json());

test.describe('browser sign-in', () => {
  test('a signed-out visit signs in through the back end and returns to the page asked for', async ({ page }) => {
    await page.goto('/inbox');
    await page.waitForURL(/\/oauth\/authorize\?/);
    await fillIdentitySignIn(page, seededUsers()[0].email);
    await page.waitForURL('**/inbox');
    await expect(page.getByRole('heading', { name: 'Inbox' })).toBeVisible();
    expect(await session(page)).toMatchObject({ authenticated: true, user: { email: seededUsers()[0].email } });
    await page.screenshot({ path: '../artifacts/browser/sign-in-inbox.png' });

    // The session survives a reload without a new sign-in.
    await page.reload();
    await expect(page.getByRole('heading', { name: 'Inbox' })).toBeVisible();
    expect(page.url()).toMatch(/\/inbox$/);
  });

  test('the login page hands over to the back end; the sign-up page asks for the sign-up screen', async ({ page }) => {
    const asked = [];
    page.on('request', (r) => {
      if (r.url().includes('/api/bff/auth/login')) asked.push(new URL(r.url()).search);
    });
    await page.goto('/login');
    await page.waitForURL(/\/oauth\/authorize\?/);
    await page.goto('/signup');
    await page.waitForURL(/\/oauth\/authorize\?.*screen_hint=signup/);
    expect(asked).toEqual(['', '?screen_hint=signup']);
  });

  test('an ended cookie session sends the next guarded page to the sign-in', async ({ page }) => {
    await page.goto('/dashboard');
    await fillIdentitySignIn(page);
    await page.waitForURL('**/dashboard');
    // The back end's sign-out ends the session the cookies point at.
    await page.evaluate(async () => {
      const csrf = document.cookie.split('; ').find((c) => c.startsWith('__Host-wexly_csrf='))?.split('=')[1] ?? '';
      await fetch('/api/bff/auth/logout', { method: 'POST', headers: { 'X-CSRF-Token': decodeURIComponent(csrf) } });
    });
    expect(await session(page)).toMatchObject({ authenticated: false });
    const signIn = page.waitForRequest(/\/api\/bff\/auth\/login\?returnTo=%2Fsync$/);
    await page.goto('/sync');
    await signIn;
    // The identity platform still knows the browser, so the sign-in completes without the form.
    await page.waitForURL('**/sync');
    await expect(page.getByRole('heading', { name: 'Sync' })).toBeVisible();
    expect(await session(page)).toMatchObject({ authenticated: true });
  });

  test('the access-required page shows its French texts and sends a request', async ({ page }) => {
    await page.goto('/dashboard');
    await fillIdentitySignIn(page);
    await page.waitForURL('**/dashboard');
    await page.goto('/access-required?from=api');
    const card = page.getByRole('dialog', { name: 'Débloquer Wexly' });
    await expect(card).toBeVisible();
    await expect(card.getByText('Accès requis')).toBeVisible();
    await page.getByRole('button', { name: 'Ajouter une note pour votre administrateur' }).click();
    await page.locator('#access-request-message').fill('Merci');
    await page.getByRole('button', { name: "Demander l'accès" }).click();
    await expect(page.getByText('Demande envoyée.')).toBeVisible();
    await page.screenshot({ path: '../artifacts/browser/access-required.png' });
  });
});
