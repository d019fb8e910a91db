import { DestroyRef, inject, Injectable, signal } from '@angular/core';

import { loadCore, loadEvent, raceTimeout, type InvokeFn, type UnlistenFn } from './desktop-api';
import { iosRuntime, isDesktopRuntime } from './runtime';

const PREFIX = '[NetworkService]';
export const DESKTOP_POLL_MS = 30_000;
export const IOS_POLL_MS = 15_000;
const MODULE_LOAD_LIMIT_MS = 1_500;

interface NetworkPlugin {
  getStatus(): Promise<{ connected: boolean }>;
  addListener(event: 'networkStatusChange', cb: (s: { connected: boolean }) => void): Promise<{ remove(): void }>;
}

type Mode = 'desktop' | 'ios' | 'web' | null;

/** Whether the device is online: the shell's probe on the desktop, the network plugin on iOS, the browser elsewhere. */
@Injectable({ providedIn: 'root' })
export class NetworkService {
  private readonly online = signal(typeof navigator !== 'undefined' && 'onLine' in navigator ? navigator.onLine : true);
  private started = false;
  private mode: Mode = null;
  private invoke: InvokeFn | null = null;
  private iosPlugin: NetworkPlugin | null = null;
  private cleanups: (() => void)[] = [];

  readonly isOnline = this.online.asReadonly();

  constructor() {
    inject(DestroyRef).onDestroy(() => this.dispose());
  }

  async init(): Promise<void> {
    if (this.started) return;
    this.started = true;
    if (isDesktopRuntime() && (await this.initDesktop())) return;
    if (iosRuntime() && (await this.initIos())) return;
    this.initWeb();
  }

  async recheck(): Promise<boolean> {
    if (this.mode === 'desktop' && this.invoke) {
      try {
        this.online.set((await this.invoke<boolean>('check_connectivity')) === true);
      } catch (e) {
        console.warn(`${PREFIX} check_connectivity failed`, e);
      }
    } else if (this.mode === 'ios' && this.iosPlugin) {
      try {
        this.online.set((await this.iosPlugin.getStatus()).connected === true);
      } catch (e) {
        console.warn(`${PREFIX} Network.getStatus failed`, e);
      }
    } else if (typeof navigator !== 'undefined') {
      this.online.set(navigator.onLine);
    }
    return this.online();
  }

  dispose(): void {
    for (const cleanup of this.cleanups.splice(0)) {
      try {
        cleanup();
      } catch {
        // Already gone.
      }
    }
    this.started = false;
  }

  private async initDesktop(): Promise<boolean> {
    const core = await raceTimeout(loadCore(), MODULE_LOAD_LIMIT_MS).catch(() => null);
    if (!core) return false;
    this.mode = 'desktop';
    this.invoke = core.invoke;
    try {
      this.online.set((await core.invoke<boolean>('check_connectivity')) === true);
    } catch (e) {
      console.warn(`${PREFIX} initial check_connectivity failed`, e);
    }
    try {
      const events = await raceTimeout(loadEvent(), MODULE_LOAD_LIMIT_MS);
      if (!events) throw new Error('event module did not load');
      const unlisten: UnlistenFn = await events.listen<unknown>('connectivity://changed', (payload) =>
        this.online.set(!!payload),
      );
      this.cleanups.push(unlisten);
    } catch (e) {
      console.warn(`${PREFIX} listen(connectivity://changed) failed`, e);
    }
    const timer = setInterval(async () => {
      try {
        this.online.set((await core.invoke<boolean>('check_connectivity')) === true);
      } catch (e) {
        console.warn(`${PREFIX} poll check_connectivity failed`, e);
      }
    }, DESKTOP_POLL_MS);
    this.cleanups.push(() => clearInterval(timer));
    return true;
  }

  private async findIosPlugin(): Promise<NetworkPlugin | null> {
    for (let attempt = 0; attempt < 8; attempt++) {
      const plugin = iosRuntime()?.Plugins?.['Network'] as NetworkPlugin | undefined;
      if (plugin && typeof plugin.getStatus === 'function') return plugin;
      await new Promise((r) => setTimeout(r, 300));
    }
    return null;
  }

  private async initIos(): Promise<boolean> {
    const plugin = await this.findIosPlugin();
    if (!plugin) return false;
    this.mode = 'ios';
    this.iosPlugin = plugin;
    const query = async () => {
      try {
        this.online.set((await plugin.getStatus()).connected === true);
      } catch {
        // Keep the last answer.
      }
    };
    try {
      const handle = await plugin.addListener('networkStatusChange', (s) => this.online.set(s.connected === true));
      this.cleanups.push(() => handle.remove());
    } catch (e) {
      console.warn(`${PREFIX} Network.addListener failed`, e);
    }
    const timer = setInterval(query, IOS_POLL_MS);
    this.cleanups.push(() => clearInterval(timer));
    const onVisible = () => {
      if (document.visibilityState === 'visible') void query();
    };
    document.addEventListener('visibilitychange', onVisible);
    this.cleanups.push(() => document.removeEventListener('visibilitychange', onVisible));
    try {
      this.online.set((await plugin.getStatus()).connected === true);
    } catch (e) {
      console.warn(`${PREFIX} initial getStatus failed`, e);
    }
    return true;
  }

  private initWeb(): void {
    this.mode = 'web';
    if (typeof window === 'undefined') return;
    this.online.set(typeof navigator !== 'undefined' ? navigator.onLine : true);
    const on = () => this.online.set(true);
    const off = () => this.online.set(false);
    window.addEventListener('online', on);
    window.addEventListener('offline', off);
    this.cleanups.push(() => {
      window.removeEventListener('online', on);
      window.removeEventListener('offline', off);
    });
  }
}
