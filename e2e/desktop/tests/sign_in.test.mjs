// Sign-in through the system browser on the desktop's own mechanisms: the login button opens the
// authorization address with the default http handler (a stand-in browser script that signs in at
// the testbed), the browser opens the callback link, and the program's desktop entry turns it into
// a second launch that hands the link to the running window. The window ends signed in, with its
// tokens in the Secret Service and none in local storage; a file dropped on it becomes a note.
//
// The program talks to the service at its built-in address, 127.0.0.1:4290, so the testbed has to
// listen there; the test is skipped when that port is taken.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { DesktopSession } from '../lib/driver.mjs';
import {
  BUILT_ORIGIN, desktopEnv, portFree, privateBus, registerStandInBrowser, repo, startKeyring, startTestbed, stopChild,
} from '../lib/session-peers.mjs';

const artifacts = process.env.WEXLY_ARTIFACTS || join(process.cwd(), 'artifacts');
const SERVICE = `wexly.native.v2/production/${encodeURIComponent(BUILT_ORIGIN)}/wexly-native`;
const ADA = { email: 'ada@wexly.test', subject: 'a0000000-0000-4000-8000-000000000001' };

// Whether the Secret Service on the session bus holds an item for this service and account.
function secretServiceHolds(service, account) {
  const out = execFileSync('gdbus', ['call', '--session', '--dest', 'org.freedesktop.secrets',
    '--object-path', '/org/freedesktop/secrets', '--method', 'org.freedesktop.Secret.Service.SearchItems',
    `{'service': '${service}', 'account': '${account}'}`], { encoding: 'utf8' });
  return /objectpath '\/org\/freedesktop\/secrets\/collection\//.test(out);
}

describe('desktop sign-in through the system browser', () => {
  let s;
  let testbed;
  let keyring;
  let bus;
  let scratch;
  let skip = null;
  let browser;
  const password = randomBytes(12).toString('base64url');

  before(async () => {
    if (!(await portFree(4290))) {
      skip = 'port 4290 (the built-in service address) is taken';
      return;
    }
    // A session bus of its own, so no keyring that an earlier program started on the shared one
    // answers instead of the test's.
    scratch = mkdtempSync(join(tmpdir(), 'wexly-sign-in-'));
    bus = await privateBus(scratch);
    s = await DesktopSession.start();
    await s.waitFor('the page to load', () => document.readyState === 'complete');
    if (!(await s.run(() => document.querySelector('app-root') !== null))) {
      skip = 'this build packed no front end';
      return;
    }
    // An unlocked keyring on this session bus, its files in the program's home.
    keyring = await startKeyring(s.home);
    testbed = await startTestbed(password);

    // The program handles its callback links; the stand-in browser handles http and https.
    execFileSync(join(repo, 'scripts/install-desktop-entry'), [process.env.WEXLY_APP], { env: desktopEnv(s.home) });
    browser = registerStandInBrowser(s.home, { email: ADA.email, password });
    mkdirSync(artifacts, { recursive: true });
  });

  after(async () => {
    if (s) await s.stop();
    await stopChild(testbed);
    await stopChild(keyring);
    await stopChild(bus);
    if (scratch) rmSync(scratch, { recursive: true, force: true });
  });

  it('signs in, keeps the tokens in the Secret Service only, and imports a dropped file', async (t) => {
    if (skip) return t.skip(skip);
    await s.run(() => {
      localStorage.setItem('wexly:locale', 'en');
      location.href = '/dashboard';
    });
    await s.waitFor('the login page', () => location.pathname === '/login' &&
      document.querySelector('[data-testid=login-button]:not([disabled])') !== null, 30000);
    await s.run(() => document.querySelector('[data-testid=login-button]').click());
    try {
      await s.waitFor('the signed-in dashboard', () => location.pathname === '/dashboard' &&
        !document.querySelector('app-login-page, app-sso-callback'), 60000);
    } catch (e) {
      await s.screenshot(join(artifacts, 'sign-in-failed.png'));
      throw new Error(`${e.message}\n--- stand-in browser ---\n${browser.steps()}\n--- program ---\n${s.log()}`);
    }
    await s.screenshot(join(artifacts, 'signed-in.png'));
    const steps = browser.steps().trim().split('\n').map((l) => JSON.parse(l));
    assert.match(steps[0].opened, /^http:\/\/127\.0\.0\.1:4290\/oauth\/authorize\?response_type=code&client_id=wexly-native&/);
    assert.match(steps[1].callback, /^(to\.wexly\.desktop\.oauth|wexly):\/\/callback\?code=/);

    const stored = await s.invoke('secure_storage_get', { service: SERVICE, account: ADA.subject });
    const envelope = JSON.parse(stored.value);
    assert.equal(envelope.version, 2);
    assert.equal(envelope.clientId, 'wexly-native');
    assert.equal(envelope.issuer, BUILT_ORIGIN);
    assert.equal(envelope.subject, ADA.subject);
    assert.ok(secretServiceHolds(SERVICE, ADA.subject), 'the envelope is an item of the Secret Service');
    const local = await s.run(() => JSON.stringify({ ...localStorage }));
    assert.ok(!local.includes(envelope.refreshToken), 'no refresh token in local storage');
    assert.ok(!local.includes(envelope.accessToken), 'no access token in local storage');

    // A file dropped on the signed-in window is imported as a note at the service.
    const content = `# Dropped on the window\n\n${randomBytes(6).toString('hex')}\n`;
    const dropped = await s.runAsync((payload) => window.__DESKTOP_INTERNALS__.invoke('event|emit', {
      event: 'files://dropped', payload,
    }), { files: [{ path: '/tmp/dropped idea.md', name: 'dropped idea.md', content, size: content.length, format: 'md' }] });
    assert.equal(dropped.error, undefined);
    const deadline = Date.now() + 20000;
    let notes = [];
    while (!notes.some((n) => n.title === 'dropped idea')) {
      if (Date.now() > deadline) assert.fail(`no imported note at the service: ${JSON.stringify(notes)}`);
      await new Promise((r) => setTimeout(r, 100));
      const res = await fetch(`${BUILT_ORIGIN}/api/notes`, { headers: { authorization: `Bearer ${envelope.accessToken}` } });
      notes = res.ok ? await res.json() : [];
    }
  });
});
