import { DesktopLocalDb, type InvokeFn } from './desktop-adapter';
import { MobileLocalDb, type MobileSqlitePlugin } from './mobile-adapter';
import { loadCore } from '../../native/desktop-api';
import { hasDesktopBridgeObject, iosRuntime, isIosRuntime, schemeIsDesktop, type IosRuntime } from '../../native/runtime';
import type { LocalDbAdapter } from './types';
import { WebLocalDb, type WorkerLike } from './web-adapter';

export type LocalDbPlatform = 'desktop' | 'ios' | 'web' | 'unsupported';

type Win = Record<string, unknown> & { location?: { protocol?: string } };

/**
 * The database's platform. iOS is asked first here (unlike the page's runtime kind), and the desktop
 * marker flag does not count: only the bridge objects and the page scheme do.
 */
export function localDbPlatform(win: Win | null | undefined = globalWindow()): LocalDbPlatform {
  if (!win) return 'unsupported';
  if (isIosRuntime(win)) return 'ios';
  if (hasDesktopBridgeObject(win) || schemeIsDesktop(win)) return 'desktop';
  return 'web';
}

function globalWindow(): Win | undefined {
  return typeof window === 'undefined' ? undefined : (window as unknown as Win);
}

const desktopInvoke: InvokeFn = async (command, args) => (await loadCore()).invoke(command, args);

function spawnSqliteWorker(): WorkerLike | null {
  if (typeof Worker === 'undefined') return null;
  return new Worker(new URL('./sqlite.worker', import.meta.url), { type: 'module' }) as unknown as WorkerLike;
}

function iosPlugin(win: Win): MobileSqlitePlugin {
  const runtime = iosRuntime(win) as IosRuntime;
  const plugin = runtime.Plugins?.['SQLite'] as Omit<MobileSqlitePlugin, 'isNativePlatform'> | undefined;
  if (!plugin) throw new Error('the SQLite plugin is not available');
  return Object.assign(Object.create(plugin) as MobileSqlitePlugin, {
    isNativePlatform: () => runtime.isNativePlatform?.() === true,
  });
}

/** Builds the adapter of a platform; exported for tests that bring their own bridge, plugin or worker. */
export function createAdapter(platform: LocalDbPlatform, win: Win | undefined = globalWindow()): LocalDbAdapter | null {
  if (!win) return null;
  switch (platform) {
    case 'desktop':
      return new DesktopLocalDb(desktopInvoke);
    case 'ios':
      return new MobileLocalDb(iosPlugin(win));
    case 'web':
      return new WebLocalDb(spawnSqliteWorker);
    default:
      return null;
  }
}

/**
 * The local database "wexly-local". `getDb` opens the platform's adapter once; every call returns that same
 * promise, resolving to the ready adapter or to nothing. A failed open is final for the page.
 */
export class LocalDb {
  readonly platform: LocalDbPlatform;
  private opened: Promise<LocalDbAdapter | null> | null = null;

  constructor(
    win: Win | undefined = globalWindow(),
    private readonly factory: (platform: LocalDbPlatform) => LocalDbAdapter | null = (p) => createAdapter(p, win),
  ) {
    this.platform = localDbPlatform(win);
  }

  getDb(): Promise<LocalDbAdapter | null> {
    this.opened ??= this.open();
    return this.opened;
  }

  private async open(): Promise<LocalDbAdapter | null> {
    if (this.platform === 'unsupported') return null;
    try {
      const adapter = this.factory(this.platform);
      if (!adapter) return null;
      return (await adapter.open()) ? adapter : null;
    } catch (e) {
      console.error(`[LocalDb/${this.platform === 'ios' ? 'mobile' : this.platform}] open failed:`, e);
      return null;
    }
  }
}

/** The page's one local database. */
export const localDb = new LocalDb();
