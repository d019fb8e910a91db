// A desktop window that signs in as Ada, with everything sign-in needs around it: a session bus of its
// own with an unlocked gnome-keyring, the testbed at the built-in service address, the program's desktop
// entry and a stand-in browser that answers the identity platform's login page.
//
// The program talks to the service at 127.0.0.1:4290; when that port is taken, or the build packed no
// front end, `skip` says why and the test skips.

import { execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { DesktopSession } from './driver.mjs';
import {
  BUILT_ORIGIN, desktopEnv, portFree, privateBus, registerStandInBrowser, repo, startKeyring, startTestbed, stopChild,
} from './session-peers.mjs';

export const artifacts = process.env.WEXLY_ARTIFACTS || join(process.cwd(), 'artifacts');

export class SignedInSession {
  /** `name` prefixes the scratch folder and the screenshots of a failed sign-in. */
  constructor(name) {
    this.name = name;
    this.password = randomBytes(12).toString('base64url');
    this.s = null;
    this.browser = null;
    this.skip = null;
    this.scratch = null;
    this.peers = [];
  }

  /**
   * Starts the peers and the program; `env` holds variables the program is started with (taken back out
   * of this process afterwards).
   */
  async start({ env = {} } = {}) {
    if (!(await portFree(4290))) {
      this.skip = 'port 4290 (the built-in service address) is taken';
      return this;
    }
    this.scratch = mkdtempSync(join(tmpdir(), `wexly-${this.name}-`));
    this.peers.push(await privateBus(this.scratch));
    Object.assign(process.env, env);
    try {
      this.s = await DesktopSession.start();
    } finally {
      for (const key of Object.keys(env)) delete process.env[key];
    }
    await this.s.waitFor('the page to load', () => document.readyState === 'complete');
    if (!(await this.s.run(() => document.querySelector('app-root') !== null))) {
      this.skip = 'this build packed no front end';
      return this;
    }
    this.peers.push(await startKeyring(this.s.home));
    this.peers.push(await startTestbed(this.password));
    execFileSync(join(repo, 'scripts/install-desktop-entry'), [process.env.WEXLY_APP], { env: desktopEnv(this.s.home) });
    this.browser = registerStandInBrowser(this.s.home, { email: 'ada@wexly.test', password: this.password });
    mkdirSync(artifacts, { recursive: true });
    return this;
  }

  async stop() {
    if (this.s) await this.s.stop();
    for (const peer of this.peers.reverse()) await stopChild(peer);
    if (this.scratch) rmSync(this.scratch, { recursive: true, force: true });
  }

  /**
   * Opens `path` in English, presses the login button once the login page offers it, and waits until
   * `signedIn` (run in the page) holds. A sign-in that does not finish leaves a screenshot and fails
   * with the page's address, the stand-in browser's steps and the program's output.
   */
  async signIn(path, signedIn) {
    const { s } = this;
    await s.run((to) => {
      localStorage.setItem('wexly:locale', 'en');
      location.href = to;
    }, path);
    await s.waitFor('the login button', () => {
      const button = location.pathname === '/login' && document.querySelector('[data-testid=login-button]:not([disabled])');
      button?.click();
      return !!button;
    }, 30000);
    await s.waitFor('the signed-in window', signedIn, 60000).catch(async (e) => {
      await s.screenshot(join(artifacts, `${this.name}-sign-in-failed.png`));
      throw new Error(`${e.message} (at ${await s.run(() => location.href)})\n${this.browser.steps()}\n${s.log().slice(-3000)}`);
    });
  }

  /** Ada's access token, as the program keeps it in the keychain. */
  async accessToken() {
    const stored = await this.s.invoke('secure_storage_get', {
      service: `wexly.native.v2/production/${encodeURIComponent(BUILT_ORIGIN)}/wexly-native`,
      account: 'a0000000-0000-4000-8000-000000000001',
    });
    return JSON.parse(stored.value).accessToken;
  }
}
