// The desktop entry that scripts/install-desktop-entry writes, and the callback link handed to the
// running window through it: by xdg-open without a desktop environment (its generic mode splits the
// Exec line at spaces and takes quotes literally) and by `gio open` (the desktop-entry rules), for a
// program path that needs no quoting and for one that does.

import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import {
  chmodSync, copyFileSync, existsSync, linkSync, mkdirSync, mkdtempSync, readFileSync, readlinkSync, rmSync, writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { DesktopSession } from '../lib/driver.mjs';
import { desktopEnv, repo } from '../lib/session-peers.mjs';

const install = (exe, env) => execFileSync(join(repo, 'scripts/install-desktop-entry'), [exe], { env, encoding: 'utf8', stdio: 'pipe' });
const execOf = (data) => /^Exec=(.*)$/m.exec(readFileSync(join(data, 'applications/wexly-desktop.desktop'), 'utf8'))[1];

describe('the Exec line of the desktop entry', () => {
  let scratch;
  before(() => {
    scratch = mkdtempSync(join(tmpdir(), 'wexly-entry-'));
  });
  after(() => rmSync(scratch, { recursive: true, force: true }));

  it('is the bare path when it needs no quoting, else a plain link to it, else quoted by the format', () => {
    // The desktop only takes an entry whose program exists.
    const program = (path) => {
      const full = join(scratch, path);
      mkdirSync(dirname(full), { recursive: true });
      writeFileSync(full, '#!/bin/sh\n', { mode: 0o755 });
      return full;
    };
    const plainData = join(scratch, 'plain-data');
    const spacedData = join(scratch, 'spaced data');
    const linked = `${plainData}/wexly-desktop/bin/wexly-desktop %U`;
    const cases = [
      { exe: program('opt/wexly-1.0/bin/wexly-desktop'), data: plainData, exec: `${scratch}/opt/wexly-1.0/bin/wexly-desktop %U` },
      { exe: program('My Apps/wexly-desktop'), data: plainData, exec: linked, link: true },
      { exe: program("it's (new)/wexly"), data: plainData, exec: linked, link: true },
      // No plain place for a link either: quoted, with " ` $ \ escaped and then backslashes doubled.
      { exe: program('My Apps/we"x$l`y\\2'), data: spacedData, exec: `"${scratch}/My Apps/we\\\\"x\\\\$l\\\\\`y\\\\\\\\2" %U` },
    ];
    const config = join(scratch, 'config');
    for (const k of cases) {
      install(k.exe, { ...process.env, XDG_DATA_HOME: k.data, XDG_CONFIG_HOME: config });
      assert.equal(execOf(k.data), k.exec, k.exe);
      const link = join(k.data, 'wexly-desktop/bin/wexly-desktop');
      if (k.link) assert.equal(readlinkSync(link), k.exe);
      else assert.equal(existsSync(link), false, `no link for ${k.exe}`);
    }
    // A later install at a plain path drops the link it no longer needs.
    install(cases[0].exe, { ...process.env, XDG_DATA_HOME: plainData, XDG_CONFIG_HOME: config });
    assert.equal(existsSync(join(plainData, 'wexly-desktop/bin/wexly-desktop')), false);
  });
});

describe('a callback link opened by the desktop reaches the running window', () => {
  let s;

  before(async () => {
    s = await DesktopSession.start();
    await s.waitFor('the page to load', () => document.readyState === 'complete');
    await s.waitFor('the front end (when packed)', () => !document.querySelector('app-root') ||
      document.querySelector('app-root').children.length > 0);
    await s.runAsync(async () => {
      window.__links = [];
      await window.__DESKTOP_INTERNALS__.listen('wexly://deep-link', (e) => window.__links.push(e.payload.url));
    });
  });
  after(async () => {
    if (s) await s.stop();
  });

  // xdg-open decides on its generic mode when nothing names a desktop environment.
  const generic = (env) => {
    const out = { ...env };
    for (const name of ['XDG_CURRENT_DESKTOP', 'XDG_SESSION_DESKTOP', 'DESKTOP_SESSION', 'KDE_FULL_SESSION',
      'GNOME_DESKTOP_SESSION_ID', 'MATE_DESKTOP_SESSION_ID']) delete out[name];
    return out;
  };
  const openers = {
    'xdg-open (generic mode)': (url, env) => spawnSync('xdg-open', [url], { env: generic(env), encoding: 'utf8', timeout: 30000 }),
    'gio open': (url, env) => spawnSync('gio', ['open', url], { env, encoding: 'utf8', timeout: 30000 }),
  };

  for (const [where, needsQuoting] of [['a plain path', false], ['a path with a space', true]]) {
    it(`with the program at ${where}`, async () => {
      const env = desktopEnv(s.home);
      let exe = process.env.WEXLY_APP;
      if (needsQuoting) {
        const folder = join(s.home, 'Wexly app');
        mkdirSync(folder, { recursive: true });
        exe = join(folder, 'wexly-desktop');
        // A file of its own there (the install script follows symbolic links to their target).
        try {
          linkSync(process.env.WEXLY_APP, exe);
        } catch {
          copyFileSync(process.env.WEXLY_APP, exe);
          chmodSync(exe, 0o755);
        }
      }
      install(exe, env);
      const link = join(s.home, 'data/wexly-desktop/bin/wexly-desktop');
      assert.equal(existsSync(link) && readlinkSync(link), needsQuoting && exe);
      for (const [name, open] of Object.entries(openers)) {
        const url = `wexly://callback?code=${needsQuoting ? 'q' : 'p'}&state=${encodeURIComponent(name)}`;
        const run = open(url, env);
        assert.equal(run.status, 0, `${name}: ${run.stderr}`);
        await s.waitFor(`${name} to hand over ${url}`, (u) => window.__links.includes(u), 20000, url);
      }
    });
  }
});
