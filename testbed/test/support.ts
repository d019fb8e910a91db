// Shared by the contract tests: a started testbed and a small JSON client.
import { after, before, beforeEach } from 'node:test';
import { startEphemeral, type EphemeralTestbed } from '../src/harness.ts';

export interface Answer {
  status: number;
  headers: Headers;
  body: any;
}

export async function call(
  origin: string,
  method: string,
  path: string,
  opts: { token?: string; body?: unknown; headers?: Record<string, string>; raw?: string } = {},
): Promise<Answer> {
  const headers: Record<string, string> = { Accept: 'application/json', ...opts.headers };
  if (opts.token) headers.Authorization = `Bearer ${opts.token}`;
  let body: string | undefined = opts.raw;
  if (opts.body !== undefined) {
    body = JSON.stringify(opts.body);
    headers['Content-Type'] ??= 'application/json';
  }
  const res = await fetch(`${origin}${path}`, { method, headers, body, redirect: 'manual' });
  const text = await res.text();
  let parsed: unknown = text;
  try {
    parsed = text ? JSON.parse(text) : null;
  } catch {
    /* not JSON */
  }
  return { status: res.status, headers: res.headers, body: parsed };
}

/** One testbed per test file, reset to the seed before each group that asks for it. */
export function useTestbed(): { tb: () => EphemeralTestbed; api: (token?: string) => Client } {
  let tb: EphemeralTestbed;
  before(async () => {
    tb = await startEphemeral();
  });
  after(async () => {
    await tb.stop();
  });
  return { tb: () => tb, api: (token?: string) => client(tb.origin, token) };
}

export type Client = ReturnType<typeof client>;

export function client(origin: string, token?: string) {
  const go = (method: string) => (path: string, body?: unknown, headers?: Record<string, string>) =>
    call(origin, method, path, { token, body, headers });
  return { get: go('GET'), post: go('POST'), put: go('PUT'), patch: go('PATCH'), delete: go('DELETE') };
}

export const ADA_NOTE = 'd0000000-0000-4000-8000-000000000001';
export const ADA_FOLDER_NOTE = 'd0000000-0000-4000-8000-000000000002';
export const GRACE_NOTE = 'd0000000-0000-4000-8000-000000000003';
export const ADA_PROJECT = 'b0000000-0000-4000-8000-000000000001';
export const ADA_FOLDER = 'f0000000-0000-4000-8000-000000000001';

/** A testbed reset to the seed before each test, with both seeded accounts signed in afresh. */
export function useSignedIn() {
  const t = useTestbed();
  let signedIn: { ada: Client; grace: Client };
  beforeEach(async () => {
    const tb = t.tb();
    await call(tb.origin, 'POST', '/__testbed/reset');
    signedIn = {
      ada: t.api((await tb.signIn()).access_token),
      grace: t.api((await tb.signIn(tb.users[1].email)).access_token),
    };
  });
  return { ...t, accounts: () => signedIn };
}
