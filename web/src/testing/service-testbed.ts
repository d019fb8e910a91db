// A real testbed for unit tests of code that talks to the Wexly service: started as its own process on a free
// loopback port with a temporary data folder (testbed/bin/start-ephemeral), signed in over HTTP the way the
// desktop program signs in. Needs `npm ci` in testbed/ (scripts/deps does it).
// The spec bundle is typed for the page, so the few Node facilities used here are typed by hand and loaded at run
// time (the tests themselves run in Node).

import { base64Url } from '../app/auth/base64url';

interface ChildLike {
  stdout: { on(event: 'data', fn: (chunk: { toString(): string }) => void): void };
  on(event: 'exit', fn: (code: number | null) => void): void;
  once(event: 'exit', fn: () => void): void;
  kill(signal: string): void;
}
interface NodeFacilities {
  spawn(command: string, args: string[], options: object): ChildLike;
  existsSync(path: string): boolean;
  resolve(...parts: string[]): string;
  execPath: string;
  cwd(): string;
  onExit(fn: () => void): void;
}

async function nodeFacilities(): Promise<NodeFacilities> {
  const load = (name: string) => import(/* @vite-ignore */ name);
  const [childProcess, fs, path] = await Promise.all([load('node:child_process'), load('node:fs'), load('node:path')]);
  const proc = (globalThis as unknown as { process: { execPath: string; cwd(): string; once(e: 'exit', fn: () => void): void } }).process;
  return {
    spawn: childProcess.spawn, existsSync: fs.existsSync, resolve: path.resolve, execPath: proc.execPath,
    cwd: () => proc.cwd(), onExit: (fn) => proc.once('exit', fn),
  };
}

async function pkcePair(): Promise<{ verifier: string; challenge: string }> {
  const verifier = base64Url(crypto.getRandomValues(new Uint8Array(32)));
  const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(verifier));
  return { verifier, challenge: base64Url(new Uint8Array(digest)) };
}

const NATIVE_CLIENT = 'wexly-native';
const REDIRECT_PATH = '/oauth/native-callback/macos';

export interface ServiceTestbed {
  readonly origin: string;
  readonly apiBaseUrl: string;
  readonly users: readonly { email: string; password: string }[];
  /** Signs in as a seeded account and answers its access token. */
  signIn(email?: string): Promise<string>;
  /** Calls the service (or a fault hook) directly, outside the code under test. */
  call<T = unknown>(method: string, path: string, token?: string | null, body?: unknown): Promise<T>;
  /** The next `count` requests matching method and path get `status`, or wait `delayMs` first. */
  fault(rule: { path: string; method?: string; status?: number; delayMs?: number; count?: number; body?: unknown }): Promise<void>;
  /** Back to the seeded data; drops faults and sign-ins. */
  reset(): Promise<void>;
  stop(): Promise<void>;
}

async function launch(): Promise<{ child: ChildLike; origin: string; users: { email: string; password: string }[] }> {
  const node = await nodeFacilities();
  const root = [node.resolve(node.cwd(), '../testbed'), node.resolve(node.cwd(), 'testbed')].find((dir) =>
    node.existsSync(node.resolve(dir, 'bin/start-ephemeral')),
  );
  if (!root) throw new Error('testbed/ not found beside web/');
  if (!node.existsSync(node.resolve(root, 'node_modules'))) throw new Error('the testbed is not installed: run npm ci in testbed/');
  const child = node.spawn(node.execPath, [node.resolve(root, 'bin/start-ephemeral')], { cwd: root, stdio: ['ignore', 'pipe', 'inherit'] });
  // A test run that ends without stopping it (a crash, an interrupt) still takes the testbed down.
  node.onExit(() => child.kill('SIGTERM'));
  return new Promise((ok, fail) => {
    let buf = '';
    const timer = setTimeout(() => {
      child.kill('SIGTERM');
      fail(new Error('the testbed did not start within 60 s'));
    }, 60_000);
    child.stdout.on('data', (chunk) => {
      buf += chunk.toString();
      const line = buf.split('\n').find((l) => l.startsWith('{'));
      if (!line) return;
      clearTimeout(timer);
      const ready = JSON.parse(line) as { origin: string; users: { email: string; password: string }[] };
      ok({ child, ...ready });
    });
    child.on('exit', (code) => {
      clearTimeout(timer);
      fail(new Error(`the testbed exited with ${code}`));
    });
  });
}

export async function startServiceTestbed(): Promise<ServiceTestbed> {
  const { child, origin, users } = await launch();
  const exited = new Promise<void>((r) => child.once('exit', () => r()));

  async function call<T>(method: string, path: string, token?: string | null, body?: unknown): Promise<T> {
    const headers: Record<string, string> = { Accept: 'application/json' };
    if (token) headers['Authorization'] = `Bearer ${token}`;
    if (body !== undefined) headers['Content-Type'] = 'application/json';
    const res = await fetch(origin + path, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
    if (!res.ok) throw new Error(`${method} ${path} answered ${res.status}: ${await res.text()}`);
    const text = await res.text();
    return (text ? JSON.parse(text) : null) as T;
  }

  return {
    origin,
    apiBaseUrl: origin + '/api',
    users,
    async signIn(email = users[0].email) {
      const user = users.find((u) => u.email === email);
      if (!user) throw new Error(`not a seeded account: ${email}`);
      const { verifier, challenge } = await pkcePair();
      const redirectUri = origin + REDIRECT_PATH;
      const login = await fetch(origin + '/oauth/login', {
        method: 'POST',
        redirect: 'manual',
        headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
        body: new URLSearchParams({
          response_type: 'code', client_id: NATIVE_CLIENT, redirect_uri: redirectUri, scope: 'openid profile email offline_access',
          code_challenge: challenge, code_challenge_method: 'S256', state: crypto.randomUUID(),
          email: user.email, password: user.password,
        }),
      });
      const code = new URL(login.headers.get('location') ?? 'about:blank').searchParams.get('code');
      if (login.status !== 302 || !code) throw new Error(`sign-in refused (${login.status})`);
      const token = await fetch(origin + '/oauth/token', {
        method: 'POST',
        headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
        body: new URLSearchParams({ grant_type: 'authorization_code', code, code_verifier: verifier, redirect_uri: redirectUri, client_id: NATIVE_CLIENT }),
      });
      if (!token.ok) throw new Error(`token exchange failed (${token.status})`);
      return ((await token.json()) as { access_token: string }).access_token;
    },
    call,
    async fault(rule) {
      await call('POST', '/__testbed/faults', null, rule);
    },
    async reset() {
      await call('POST', '/__testbed/reset', null);
    },
    async stop() {
      child.kill('SIGTERM');
      await exited;
    },
  };
}

/** One request the HTTP client sent: method, path below the API base, and JSON body. */
export interface SentRequest {
  method: string;
  path: string;
  body: unknown;
}

/**
 * One testbed for a spec file: started before its tests, emptied again before each test, stopped after them.
 * The answer stands for the running testbed.
 */
export function useServiceTestbed(): ServiceTestbed {
  let current: ServiceTestbed | undefined;
  beforeAll(async () => {
    current = await startServiceTestbed();
  }, 90_000);
  afterAll(async () => current?.stop());
  beforeEach(async () => current?.reset());
  return new Proxy({} as ServiceTestbed, {
    get(_, key) {
      if (!current) throw new Error('the testbed is not running');
      const value = (current as unknown as Record<string | symbol, unknown>)[key];
      return typeof value === 'function' ? value.bind(current) : value;
    },
  });
}
