// Starts the server for the built front end: the testbed (which serves ../web/dist at "/") when it is
// installed, else the small static server beside this file. Its address goes to the tests as WEXLY_E2E_ORIGIN.
import { spawn } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { existsSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { startStaticServer } from './static-server.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const repo = resolve(here, '../..');
// WEXLY_WEB_DIST points the suite at another build of the front end (a build folder of one's own).
const dist = process.env.WEXLY_WEB_DIST ? resolve(process.env.WEXLY_WEB_DIST) : join(repo, 'web/dist');

/** The testbed's seeded accounts get passwords chosen here, so that the sign-in tests can use them. */
const BUILT_ISSUER = 'http://127.0.0.1:4290';
const SEEDED = [
  { key: 'ADA', email: 'ada@wexly.test' },
  { key: 'GRACE', email: 'grace@wexly.test' },
  { key: 'EMMY', email: 'emmy@wexly.test' },
];

function startTestbed() {
  const users = SEEDED.map((u) => ({ ...u, password: randomBytes(12).toString('base64url') }));
  const env = { ...process.env };
  for (const u of users) env[`WEXLY_TESTBED_PASSWORD_${u.key}`] = u.password;
  // Tokens name the issuer the front end is built with, so desktop-mode pages accept them.
  env.WEXLY_TESTBED_ISSUER ??= BUILT_ISSUER;
  process.env.WEXLY_E2E_USERS = JSON.stringify(users.map(({ email, password }) => ({ email, password })));
  const child = spawn(process.execPath, [join(repo, 'testbed/bin/start-ephemeral'), '--web', dist, '--quiet'], {
    stdio: ['ignore', 'pipe', 'inherit'],
    env,
  });
  return new Promise((ok, fail) => {
    let buf = '';
    const timer = setTimeout(() => fail(new Error('testbed did not start within 30 s')), 30_000);
    child.stdout.on('data', (chunk) => {
      buf += chunk;
      const line = buf.split('\n').find((l) => l.startsWith('{'));
      if (!line) return;
      clearTimeout(timer);
      ok({ origin: JSON.parse(line).origin, stop: () => child.kill('SIGTERM') });
    });
    child.on('exit', (code) => fail(new Error(`testbed exited with ${code}`)));
  });
}

export default async function globalSetup() {
  if (!existsSync(join(dist, 'index.html'))) throw new Error(`no built front end in ${dist} (npm run build in web/)`);
  if (process.env.WEXLY_E2E_ORIGIN) return undefined;
  const useTestbed = existsSync(join(repo, 'testbed/bin/start-ephemeral')) && existsSync(join(repo, 'testbed/node_modules'));
  let server;
  if (useTestbed) {
    server = await startTestbed();
  } else {
    const http = await startStaticServer(dist);
    server = { origin: `http://127.0.0.1:${http.address().port}`, stop: () => http.close() };
  }
  process.env.WEXLY_E2E_ORIGIN = server.origin;
  return async () => server.stop();
}
