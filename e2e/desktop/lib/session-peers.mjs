// What a desktop session offers the program around sign-in, made on demand for a test: a session bus
// of its own that starts no services, a gnome-keyring on it, the testbed at the built-in service
// address, and the desktop's web-browser handlers (a stand-in browser, or none at all).

import { execFileSync, spawn } from 'node:child_process';
import { readdirSync, readFileSync, writeFileSync, mkdirSync, existsSync } from 'node:fs';
import { createServer } from 'node:net';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
export const repo = resolve(here, '../../..');
export const BUILT_ORIGIN = 'http://127.0.0.1:4290';

export function portFree(port) {
  return new Promise((ok) => {
    const server = createServer();
    server.once('error', () => ok(false));
    server.listen(port, '127.0.0.1', () => server.close(() => ok(true)));
  });
}

// Resolves with the first line of `child`'s output that matches `pattern`; rejects when it exits first.
export function lineFrom(child, pattern, what, timeoutMs = 30000) {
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

export async function stopChild(child) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  const gone = new Promise((r) => child.once('exit', r));
  child.kill('SIGTERM');
  await gone;
}

export async function until(what, timeoutMs, probe) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    if (await probe()) return;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// A session bus that activates nothing, so only the peers a test starts answer on it. Its address
// goes into `process.env`, which the program and every peer started afterwards inherit.
export async function privateBus(folder) {
  mkdirSync(folder, { recursive: true });
  const config = join(folder, 'bus.conf');
  writeFileSync(config, `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=${folder}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`);
  const daemon = spawn('dbus-daemon', [`--config-file=${config}`, '--nofork', '--print-address'], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const address = (await lineFrom(daemon, /^unix:/, 'dbus-daemon')).trim();
  process.env.DBUS_SESSION_BUS_ADDRESS = address;
  return daemon;
}

// Whether `name` has an owner on the current session bus.
export function busHas(name) {
  const out = execFileSync('gdbus', ['call', '--session', '--dest', 'org.freedesktop.DBus',
    '--object-path', '/org/freedesktop/DBus', '--method', 'org.freedesktop.DBus.NameHasOwner', name],
  { encoding: 'utf8' });
  return out.includes('true');
}

export const secretServiceRunning = () => busHas('org.freedesktop.secrets');

// gnome-keyring on the current session bus, its files in `home`: unlocked with a login keyring, or
// (`unlocked: false`) without any collection, as a daemon started outside a desktop login is.
export async function startKeyring(home, { unlocked = true } = {}) {
  const args = ['--foreground', '--components=secrets', unlocked ? '--unlock' : '--start'];
  const keyring = spawn('gnome-keyring-daemon', args, {
    env: { ...process.env, HOME: home, XDG_DATA_HOME: join(home, 'data'), XDG_CONFIG_HOME: join(home, 'config') },
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  keyring.stdin.end(unlocked ? 'wexly-test' : '');
  await until('the Secret Service on the bus', 20000, () => secretServiceRunning());
  return keyring;
}

// The testbed at the built-in service address, with Ada's password.
export async function startTestbed(password) {
  const testbed = spawn(process.execPath, [join(repo, 'testbed/bin/start-ephemeral'), '--port', '4290', '--quiet'], {
    env: { ...process.env, WEXLY_TESTBED_PASSWORD_ADA: password, WEXLY_TESTBED_ISSUER: BUILT_ORIGIN },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  await lineFrom(testbed, /^\{/, 'the testbed');
  return testbed;
}

// The environment of a program the desktop starts for the user of the session in `home`.
export function desktopEnv(home, extra = {}) {
  return {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_DATA_HOME: join(home, 'data'),
    XDG_RUNTIME_DIR: join(home, 'runtime'),
    ...extra,
  };
}

// A desktop entry Exec field: every argument in double quotes.
function execLine(args) {
  return args.map((a) => {
    if (/["`$\\\n]/.test(a)) throw new Error(`no quoting here for ${a}`);
    return `"${a}"`;
  }).join(' ');
}

// Makes a stand-in browser script the session's http and https handler; it signs in as `email`
// with `password` and logs its steps to the returned file.
export function registerStandInBrowser(home, { email, password }) {
  const log = join(home, 'browser.log');
  const settings = join(home, 'browser.json');
  writeFileSync(settings, JSON.stringify({ email, password, log }));
  const apps = join(home, 'data/applications');
  mkdirSync(apps, { recursive: true });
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
    execFileSync('gio', ['mime', `x-scheme-handler/${scheme}`, 'stand-in-browser.desktop'], { env: desktopEnv(home) });
  }
  return { log, settings, steps: () => (existsSync(log) ? readFileSync(log, 'utf8') : '(the browser never ran)') };
}

// Hides every installed web-browser entry from the user of `home` (an entry of the same name with
// Hidden=true), so the session has no http handler at all.
export function hideInstalledBrowsers(home) {
  const apps = join(home, 'data/applications');
  mkdirSync(apps, { recursive: true });
  const dirs = (process.env.XDG_DATA_DIRS || '/usr/local/share:/usr/share').split(':').map((d) => join(d, 'applications'));
  for (const dir of dirs) {
    let names = [];
    try {
      names = readdirSync(dir).filter((n) => n.endsWith('.desktop'));
    } catch {
      continue;
    }
    for (const name of names) {
      if (!/x-scheme-handler\/https?;/.test(readFileSync(join(dir, name), 'utf8'))) continue;
      writeFileSync(join(apps, name), '[Desktop Entry]\nType=Application\nName=hidden\nHidden=true\n');
    }
  }
}
