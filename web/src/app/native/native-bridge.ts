import { Injectable } from '@angular/core';

import { loadCore, loadEvent, type InvokeFn, type ListenFn, type UnlistenFn } from './desktop-api';
import { isDesktopRuntime } from './runtime';
import { isWebUrl } from './open-external-link';

const PREFIX = '[NativeBridge]';

/** Turns whatever a failed command threw into an Error with the shell's text, or a generic one. */
export function commandError(command: string, cause: unknown): Error {
  if (cause instanceof Error) return cause;
  if (typeof cause === 'string' && cause.trim() !== '') return new Error(cause);
  return new Error(`Native command failed: ${command}`, { cause });
}

/**
 * The desktop shell's commands and events. Outside the desktop every call does nothing: commands resolve with
 * nothing, listeners get a function that does nothing, and only `secureStorageSet` refuses.
 */
@Injectable({ providedIn: 'root' })
export class NativeBridge {
  private core?: Promise<{ invoke: InvokeFn }>;
  private events?: Promise<{ listen: ListenFn }>;

  async isDesktop(): Promise<boolean> {
    return isDesktopRuntime();
  }

  async invoke<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T | undefined> {
    if (!isDesktopRuntime()) return undefined;
    try {
      this.core ??= loadCore();
      const { invoke } = await this.core;
      return await invoke<T>(command, args);
    } catch (cause) {
      throw commandError(command, cause);
    }
  }

  async listen<T = unknown>(event: string, handler: (payload: T) => void): Promise<UnlistenFn> {
    if (!isDesktopRuntime()) return () => undefined;
    this.events ??= loadEvent();
    const { listen } = await this.events;
    return listen<T>(event, handler);
  }

  async getAppVersion(): Promise<string> {
    if (!isDesktopRuntime()) return '';
    try {
      return String((await this.invoke<string>('get_app_version')) ?? '');
    } catch (e) {
      console.error(`${PREFIX} get_app_version failed`, e);
      return '';
    }
  }

  showWindow(): Promise<void> {
    return this.quiet('show_window');
  }

  hideWindow(): Promise<void> {
    return this.quiet('hide_window');
  }

  quitApp(): Promise<void> {
    return this.quiet('quit_app');
  }

  /** Opens a web address in the system browser (a new browsing context outside the desktop). */
  async openExternal(url: string): Promise<void> {
    if (!isWebUrl(url)) {
      throw new Error(`refused to open URL with scheme ${schemeOf(url)}`);
    }
    if (!isDesktopRuntime()) {
      window.open(url, '_blank', 'noopener,noreferrer');
      return;
    }
    try {
      await this.invoke('open_url_external', { url });
    } catch (e) {
      console.error(`${PREFIX} open_url_external failed`, e);
      throw e;
    }
  }

  async checkForUpdates(): Promise<boolean> {
    if (!isDesktopRuntime()) return false;
    try {
      return (await this.invoke<boolean>('check_for_updates')) === true;
    } catch (e) {
      console.error(`${PREFIX} check_for_updates failed`, e);
      return false;
    }
  }

  async downloadAndInstallUpdate(): Promise<void> {
    if (!isDesktopRuntime()) return;
    try {
      await this.invoke('download_and_install_update');
    } catch (e) {
      console.error(`${PREFIX} download_and_install_update failed`, e);
      throw e;
    }
  }

  /** The deep links that reached the shell before the page listened, oldest first. */
  async getDeepLinkCurrent(): Promise<string[]> {
    if (!isDesktopRuntime()) return [];
    try {
      const links = await this.invoke<unknown>('drain_deep_links');
      return Array.isArray(links) ? links.filter((l): l is string => typeof l === 'string') : [];
    } catch (e) {
      console.error(`${PREFIX} deep-link get_current failed`, e);
      return [];
    }
  }

  async secureStorageGet(service: string, account: string): Promise<string | null> {
    if (!isDesktopRuntime()) return null;
    const value = await this.invoke<string | null>('secure_storage_get', { service, account });
    return typeof value === 'string' ? value : null;
  }

  async secureStorageSet(service: string, account: string, value: string): Promise<void> {
    if (!isDesktopRuntime()) throw new Error('Desktop secure storage is unavailable');
    await this.invoke('secure_storage_set', { service, account, value });
  }

  async secureStorageRemove(service: string, account: string): Promise<void> {
    if (!isDesktopRuntime()) return;
    await this.invoke('secure_storage_remove', { service, account });
  }

  private async quiet(command: string): Promise<void> {
    if (!isDesktopRuntime()) return;
    try {
      await this.invoke(command);
    } catch (e) {
      console.error(`${PREFIX} ${command} failed`, e);
    }
  }
}

function schemeOf(url: string): string {
  const m = /^\s*([a-zA-Z][a-zA-Z0-9+.-]*):/.exec(url);
  return m ? m[1].toLowerCase() : '';
}
