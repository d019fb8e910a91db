// Settings from the command line and the environment; seeded passwords are generated when not given.
import { randomBytes } from 'node:crypto';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Settings } from './context.ts';
import { SEED_USERS } from './db.ts';

export const DEFAULT_PORT = 4290;
const here = path.dirname(fileURLToPath(import.meta.url));
export const DEFAULT_WEB_DIR = path.resolve(here, '../../web/dist');

const generated = () => randomBytes(9).toString('base64url');

/** Password setting of a seeded user: WEXLY_TESTBED_PASSWORD_<KEY>, e.g. WEXLY_TESTBED_PASSWORD_ADA. */
export const passwordVar = (key: string) => `WEXLY_TESTBED_PASSWORD_${key}`;

export function resolveSettings(over: Partial<Settings> = {}, env: NodeJS.ProcessEnv = process.env): Settings {
  const num = (name: string, dflt: number) => {
    const v = env[name];
    return v && /^\d+$/.test(v) ? Number(v) : dflt;
  };
  const passwords: Record<string, string> = {};
  for (const u of SEED_USERS) passwords[u.key] = over.passwords?.[u.key] ?? env[passwordVar(u.key)] ?? generated();
  return {
    host: '127.0.0.1',
    port: DEFAULT_PORT,
    dataDir: path.resolve('data'),
    issuer: env.WEXLY_TESTBED_ISSUER || null,
    accessTokenTtlSeconds: num('WEXLY_TESTBED_ACCESS_TTL', 3600),
    countryCode: env.WEXLY_TESTBED_COUNTRY || 'US',
    bodyLimitBytes: num('WEXLY_TESTBED_BODY_LIMIT', 8 * 1024 * 1024),
    webDir: env.WEXLY_TESTBED_WEB_DIR || DEFAULT_WEB_DIR,
    syncPageSize: num('WEXLY_TESTBED_SYNC_PAGE_SIZE', 500),
    quiet: false,
    ...over,
    passwords,
  };
}

export function parseArgs(argv: string[]): Partial<Settings> {
  const out: Partial<Settings> = {};
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    const [flag, inline] = a.includes('=') ? [a.slice(0, a.indexOf('=')), a.slice(a.indexOf('=') + 1)] : [a, undefined];
    const value = () => {
      const v = inline ?? argv[++i];
      if (v === undefined) throw new Error(`${flag} needs a value`);
      return v;
    };
    switch (flag) {
      case '--port': {
        const v = value();
        if (!/^\d+$/.test(v) || Number(v) > 65535) throw new Error(`--port: not a port number: ${v}`);
        out.port = Number(v);
        break;
      }
      case '--data':
        out.dataDir = path.resolve(process.env.INIT_CWD ?? process.cwd(), value());
        break;
      case '--web':
        out.webDir = path.resolve(process.env.INIT_CWD ?? process.cwd(), value());
        break;
      case '--quiet':
        out.quiet = true;
        break;
      default:
        throw new Error(`unknown argument: ${a}`);
    }
  }
  return out;
}
