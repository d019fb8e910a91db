// For test suites: start a testbed on a free port with a temporary data folder, sign in, stop.
//
//   import { startEphemeral } from '../testbed/src/harness.ts';   // needs the tsx loader
//   const tb = await startEphemeral();
//   const { access_token } = await tb.signIn('ada@wexly.test');
//   ...
//   await tb.stop();
import { createHash, randomBytes } from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import type { Settings } from './context.ts';
import { SEED_USERS } from './db.ts';
import { NATIVE_CLIENT } from './identity.ts';
import { startTestbed, type Testbed } from './server.ts';
import { resolveSettings } from './settings.ts';

export interface TokenAnswer {
  access_token: string;
  refresh_token: string;
  expires_in: number;
  token_type: string;
}

export interface EphemeralTestbed {
  origin: string;
  port: number;
  dataDir: string;
  /** Seeded accounts with the passwords this run uses. */
  users: Array<{ email: string; password: string; id: string }>;
  testbed: Testbed;
  /** The desktop sign-in (authorization code with PKCE) done over HTTP; answers the token set. */
  signIn(email?: string): Promise<TokenAnswer>;
  stop(): Promise<void>;
}

export const NATIVE_REDIRECT_PATH = '/oauth/native-callback/macos';

export function pkcePair(): { verifier: string; challenge: string } {
  const verifier = randomBytes(32).toString('base64url');
  return { verifier, challenge: createHash('sha256').update(verifier).digest('base64url') };
}

/** Signs in at the authorization page and answers the code the callback page receives. */
export async function authorize(
  origin: string,
  email: string,
  password: string,
  challenge: string,
  state = randomBytes(16).toString('base64url'),
): Promise<{ code: string; state: string; redirectUri: string }> {
  const redirectUri = `${origin}${NATIVE_REDIRECT_PATH}`;
  const form = new URLSearchParams({
    response_type: 'code', client_id: NATIVE_CLIENT, redirect_uri: redirectUri, scope: 'openid profile email offline_access',
    code_challenge: challenge, code_challenge_method: 'S256', state, email, password,
  });
  const res = await fetch(`${origin}/oauth/login`, {
    method: 'POST', body: form, redirect: 'manual',
    headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
  });
  const location = res.headers.get('location');
  if (res.status !== 302 || !location) throw new Error(`sign-in refused (${res.status})`);
  const code = new URL(location).searchParams.get('code');
  if (!code) throw new Error(`no code in ${location}`);
  return { code, state, redirectUri };
}

export async function tokenRequest(origin: string, fields: Record<string, string>): Promise<Response> {
  return fetch(`${origin}/oauth/token`, {
    method: 'POST', body: new URLSearchParams(fields),
    headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
  });
}

export async function startEphemeral(over: Partial<Settings> = {}): Promise<EphemeralTestbed> {
  const dataDir = over.dataDir ?? fs.mkdtempSync(path.join(os.tmpdir(), 'wexly-testbed-'));
  const ownsData = !over.dataDir;
  const settings = resolveSettings({ port: 0, quiet: true, ...over, dataDir });
  const testbed = await startTestbed(settings);
  const users = SEED_USERS.map((u) => ({ email: u.email, password: settings.passwords[u.key], id: u.id }));
  return {
    origin: testbed.origin,
    port: testbed.port,
    dataDir,
    users,
    testbed,
    async signIn(email = users[0].email) {
      const user = users.find((u) => u.email === email);
      if (!user) throw new Error(`not a seeded user: ${email}`);
      const { verifier, challenge } = pkcePair();
      const { code, redirectUri } = await authorize(testbed.origin, user.email, user.password, challenge);
      const res = await tokenRequest(testbed.origin, {
        grant_type: 'authorization_code', code, code_verifier: verifier, redirect_uri: redirectUri, client_id: NATIVE_CLIENT,
      });
      if (!res.ok) throw new Error(`token exchange failed (${res.status}) ${await res.text()}`);
      return (await res.json()) as TokenAnswer;
    },
    async stop() {
      await testbed.close();
      if (ownsData) fs.rmSync(dataDir, { recursive: true, force: true });
    },
  };
}
