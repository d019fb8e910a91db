import { BUILT_ORIGIN, callbackLink, desktopShell } from '../lib/desktop-shell.mjs';
import { expect, seededUsers, test } from './fixtures.mjs';

const SERVICE = `wexly.native.v2/production/${encodeURIComponent(BUILT_ORIGIN)}/wexly-native`;

test.describe('desktop sign-in through the system browser', () => {
  test('the login button opens the browser; the callback deep link signs in and the tokens stay in the keychain', async ({ page, baseURL }) => {
    await desktopShell(page, baseURL);
    await page.goto('/dashboard');
    await page.waitForURL(/\/login\?redirect=%2Fdashboard/);
    await expect(page.getByRole('heading', { name: 'Bon retour' })).toBeVisible();
    await page.screenshot({ path: '../artifacts/browser/desktop-login.png' });
    await page.getByTestId('login-button').click();
    await expect(page.getByRole('button', { name: 'Ouverture…' })).toBeDisabled();
    const opened = await page.evaluate(() => window.__fakeShell.calls.filter((c) => c.cmd === 'open_url_external'));
    expect(opened).toHaveLength(1);
    const authorizationUrl = opened[0].args.url;
    expect(authorizationUrl).toMatch(/^http:\/\/127\.0\.0\.1:4290\/oauth\/authorize\?response_type=code&client_id=wexly-native&/);

    const callback = await callbackLink(authorizationUrl, baseURL, seededUsers()[0]);
    expect(callback).toMatch(/^to\.wexly\.desktop\.oauth:\/\/callback\?code=/);
    await page.evaluate((url) => window.__fakeShell.emit('wexly://deep-link', { url }), callback);
    await page.waitForURL('**/dashboard');
    await expect(page.getByTestId('workspace')).toBeVisible();

    const stored = await page.evaluate(() => ({ keychain: window.__fakeShell.keychain, local: { ...localStorage } }));
    const envelope = JSON.parse(stored.keychain[`${SERVICE}|a0000000-0000-4000-8000-000000000001`]);
    expect(envelope).toMatchObject({ version: 2, clientId: 'wexly-native', issuer: BUILT_ORIGIN });
    expect(stored.local['wexly.native.v2.active-subject']).toBe(envelope.subject);
    expect(JSON.stringify(stored.local)).not.toContain(envelope.refreshToken);
    expect(JSON.stringify(stored.local)).not.toContain(envelope.accessToken);
    expect(stored.keychain[`${SERVICE}|__pending_pkce__`]).toBeUndefined();

    // A restart restores the session from the keychain.
    await page.reload();
    await expect(page.getByTestId('workspace')).toBeVisible();
    expect(page.url()).toMatch(/\/dashboard$/);
  });
});
