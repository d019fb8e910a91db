// The help-and-feedback panel inside the real window: it reaches the feedback service at its built-in address
// from the app's own page origin, shows its launcher to a signed-out user, and a suggestion sent from it arrives.
//
// The service's built-in address is 127.0.0.1:4290, so a testbed listens there; skipped when the port is taken.

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { createServer } from 'node:net';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, it } from 'node:test';

import { DesktopSession } from '../lib/driver.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const repo = resolve(here, '../../..');
const artifacts = process.env.WEXLY_ARTIFACTS || join(process.cwd(), 'artifacts');
const BUILT_ORIGIN = 'http://127.0.0.1:4290';

const portFree = (port) =>
  new Promise((ok) => {
    const server = createServer();
    server.once('error', () => ok(false));
    server.listen(port, '127.0.0.1', () => server.close(() => ok(true)));
  });

function started(child) {
  return new Promise((ok, fail) => {
    let buf = '';
    const timer = setTimeout(() => fail(new Error('the testbed did not start within 30 s')), 30000);
    child.stdout.on('data', (chunk) => {
      buf += chunk;
      if (!buf.includes('{')) return;
      clearTimeout(timer);
      ok();
    });
    child.once('exit', (code) => {
      clearTimeout(timer);
      fail(new Error(`the testbed exited with ${code}`));
    });
  });
}

describe('help panel in the desktop window', () => {
  let s;
  let testbed;
  let skip = null;

  before(async () => {
    if (!(await portFree(4290))) {
      skip = 'port 4290 is taken';
      return;
    }
    testbed = spawn(process.execPath, [join(repo, 'testbed/bin/start-ephemeral'), '--port', '4290', '--quiet'], {
      env: { ...process.env, WEXLY_TESTBED_ISSUER: BUILT_ORIGIN },
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    await started(testbed);
    s = await DesktopSession.start();
    await s.waitFor('the page to load', () => document.readyState === 'complete');
    if (!(await s.run(() => document.querySelector('app-root') !== null))) skip = 'this build packed no front end';
    mkdirSync(artifacts, { recursive: true });
  });

  after(async () => {
    if (s) await s.stop();
    if (testbed && testbed.exitCode === null) {
      const gone = new Promise((r) => testbed.once('exit', r));
      testbed.kill('SIGTERM');
      await gone;
    }
  });

  it('opens from its launcher and sends a suggestion to the feedback service', async (t) => {
    if (skip) return t.skip(skip);
    // Signed out, the start page moves on to the sign-in page; the report is sent from there.
    await s.waitFor('the sign-in page and the panel launcher', () => location.pathname === '/login' &&
      document.querySelector('.qbw-launcher') !== null, 30000);
    await s.run(() => document.querySelector('.qbw-launcher').click());
    await s.waitFor('the panel', () => document.querySelector('.qbw-panel .qbw-menu') !== null);
    await s.screenshot(join(artifacts, 'help-panel-home.png'));
    const title = `Sent from the desktop ${Date.now()}`;
    await s.run(() => [...document.querySelectorAll('.qbw-row')].find((b) => b.textContent.includes('Proposer une idée')).click());
    await s.waitFor('the search step', () => [...document.querySelectorAll('.qbw-panel button')].some((b) => b.textContent.includes('Proposer ma propre idée')));
    await s.run(() => [...document.querySelectorAll('.qbw-panel button')].find((b) => b.textContent.includes('Proposer ma propre idée')).click());
    await s.waitFor('the form', () => document.querySelector('#qbw-title') !== null);
    await s.run((text) => {
      const input = document.querySelector('#qbw-title');
      input.value = text;
      input.dispatchEvent(new Event('input'));
      document.querySelector('form.qbw-form button[type=submit]').click();
    }, title);
    await s.waitFor('the thank-you view', () => document.querySelector('.qbw-success') !== null);
    const tickets = await (await fetch(`${BUILT_ORIGIN}/__testbed/feedback/tickets`)).json();
    const sent = tickets.find((x) => x.title === title);
    assert.ok(sent, 'the ticket reached the feedback service');
    assert.equal(sent.type, 'feature');
    assert.equal(sent.received.sourceUrl, '/login');
  });
});
