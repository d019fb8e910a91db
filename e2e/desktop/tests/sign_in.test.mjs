// Sign-in through the system browser on the desktop's own mechanisms: the login button opens the
// authorization address with the default http handler (a stand-in browser script that signs in at
// the testbed), the browser opens the callback link, and the program's desktop entry turns it into
// a second launch that hands the link to the running window. The window ends signed in, with its
// tokens in the Secret Service and none in local storage; a file dropped on it becomes a note.
//
// The program talks to the service at its built-in address, 127.0.0.1:4290, so the testbed has to
// listen there; the test is skipped when that port is taken.

import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, it } from 'node:test';

import { DesktopSession } from '../lib/driver.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const repo = resolve(here, '../../..');
const artifacts = process.env.WEXLY_ARTIFACTS || join(process.cwd(), 'artifacts');
const BUILT_ORIGIN = 'http://127.0.0.1:4290';
const SERVICE = `wexly.native.v2/production/${encodeURIComponent(BUILT_ORIGIN)}/wexly-native`;
const ADA = { email: 'ada@wexly.test', subject: 'a0000000-0000-4000-8000-000000000001' };

function portFree(port) {
  return new Promise((ok) => {
    const server = createServer();
    server.once('error', () => ok(false));
    server.listen(port, '127.0.0.1', () => server.close(() => ok(true)));
  });
}

// Resolves once `child` prints a line matching `pattern`; rejects when it exits first.
function lineFrom(child, pattern, what, timeoutMs = 30000) {
  return new Promise((ok, fail) => {
    let buf = '';
    const timer = setTimeout(() => fail(new Error(`${what} did not start within ${timeoutMs / 1000} s`)), timeoutMs);
    child.stdout.on('data', (chunk) => {
      buf += chunk;
      const line = buf.split('\n').find((l) => pattern.test(l));
      if (line === undefined) return;
      clearTimeout(timer);
      ok(line);
    });
    child.once('exit', (code) => {
      clearTimeout(timer);
      fail(new Error(`${what} exited with ${code}`));
    });
  });
}

async function stopChild(child) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  const gone = new Promise((r) => child.once('exit', r));
  child.kill('SIGTERM');
  await gone;
}

// A desktop entry Exec field: every argument in double quotes.
function execLine(args) {
  return args.map((a) => {
    if (/["`$\\\n]/.test(a)) throw new Error(`no quoting here for ${a}`);
    return `"${a}"`;
  }).join(' ');
}

// Whether the Secret Service on the session bus holds an item for this service and account.
function secretServiceHolds(service, account) {
  const out = execFileSync('gdbus', ['call', '--session', '--dest', 'org.freedesktop.secrets',
    '--object-path', '/org/freedesktop/secrets', '--method', 'org.freedesktop.Secret.Service.SearchItems',
    `{'service': '${service}', 'account': '${account}'}`], { encoding: 'utf8' });
  return /objectpath '\/org\/freedesktop\/secrets\/collection\//.test(out);
}

function secretServiceRunning() {
  const out = execFileSync('gdbus', ['call', '--session', '--dest', 'org.freedesktop.DBus',
    '--object-path', '/org/freedesktop/DBus', '--method', 'org.freedesktop.DBus.NameHasOwner',
    'org.freedesktop.secrets'], { encoding: 'utf8' });
  return out.includes('true');
}

describe('desktop sign-in through the system browser', () => {
  let s;
  let testbed;
  let keyring;
  let skip = null;
  let browserLog;
  const password = randomBytes(12).toString('base64url');

  const browserSteps = () => (existsSync(browserLog) ? readFileSync(browserLog, 'utf8') : '(the browser never ran)');

  before(async () => {
    if (!(await portFree(4290))) {
      skip = 'port 4290 (the built-in service address) is taken';
      return;
    }
    if (secretServiceRunning()) {
      skip = 'a Secret Service already runs on this session bus';
      return;
    }
    s = await DesktopSession.start();
    await s.waitFor('the page to load', () => document.readyState === 'complete');
    if (!(await s.run(() => document.querySelector('app-root') !== null))) {
      skip = 'this build packed no front end';
      return;
    }
    const env = (extra = {}) => ({
      ...process.env,
      HOME: s.home,
      XDG_CONFIG_HOME: join(s.home, 'config'),
      XDG_DATA_HOME: join(s.home, 'data'),
      ...extra,
    });

    // An unlocked keyring on this session bus, its files in the program's home.
    keyring = spawn('gnome-keyring-daemon', ['--foreground', '--unlock', '--components=secrets'], {
      env: env(),
      stdio: ['pipe', 'pipe', 'pipe'],
    });
    keyring.stdin.end('wexly-test');
    await lineFrom(keyring, /^GNOME_KEYRING_CONTROL=/, 'gnome-keyring-daemon');
    const deadline = Date.now() + 20000;
    while (!secretServiceRunning()) {
      if (Date.now() > deadline) throw new Error('the Secret Service did not appear on the bus');
      await new Promise((r) => setTimeout(r, 50));
    }

    testbed = spawn(process.execPath, [join(repo, 'testbed/bin/start-ephemeral'), '--port', '4290', '--quiet'], {
      env: { ...process.env, WEXLY_TESTBED_PASSWORD_ADA: password, WEXLY_TESTBED_ISSUER: BUILT_ORIGIN },
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    await lineFrom(testbed, /^\{/, 'the testbed');

    // The program handles its callback links; the stand-in browser handles http and https.
    execFileSync(join(repo, 'scripts/install-desktop-entry'), [process.env.WEXLY_APP], { env: env() });
    browserLog = join(s.home, 'browser.log');
    const settings = join(s.home, 'browser.json');
    writeFileSync(settings, JSON.stringify({ email: ADA.email, password, log: browserLog }));
    const apps = join(s.home, 'data/applications');
    writeFileSync(join(apps, 'stand-in-browser.desktop'), [
      '[Desktop Entry]',
      'Type=Application',
      'Name=Stand-in browser',
      `Exec=${execLine([process.execPath, join(repo, 'e2e/desktop/lib/stand-in-browser.mjs'), settings])} %u`,
      'Terminal=false',
      'MimeType=x-scheme-handler/http;x-scheme-handler/https;',
      '',
    ].join('\n'));
    for (const scheme of ['http', 'https']) {
      execFileSync('gio', ['mime', `x-scheme-handler/${scheme}`, 'stand-in-browser.desktop'], { env: env() });
    }
    mkdirSync(artifacts, { recursive: true });
  });

  after(async () => {
    if (s) await s.stop();
    await stopChild(testbed);
    await stopChild(keyring);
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
        !document.querySelector('app-sso-callback') &&
        document.querySelector('app-root h1')?.textContent.trim() === 'Dashboard', 60000);
    } catch (e) {
      await s.screenshot(join(artifacts, 'sign-in-failed.png'));
      throw new Error(`${e.message}\n--- stand-in browser ---\n${browserSteps()}\n--- program ---\n${s.log()}`);
    }
    await s.screenshot(join(artifacts, 'signed-in.png'));
    const steps = browserSteps().trim().split('\n').map((l) => JSON.parse(l));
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
