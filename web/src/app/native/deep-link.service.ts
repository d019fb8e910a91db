import { DestroyRef, inject, Injectable } from '@angular/core';
import { Router } from '@angular/router';

import { NativeBridge } from './native-bridge';
import { isDesktopRuntime, isIosRuntime, iosRuntime } from './runtime';

export const DUPLICATE_WINDOW_MS = 5_000;
const DESKTOP_SCHEMES = new Set(['to.wexly.desktop.oauth:', 'wexly:']);
const CALLBACK_ROUTES = new Set(['oauth/callback', 'oauth-callback', 'callback']);

/** The product's web host that may carry the iOS sign-in callback. */
export const PRODUCT_WEB_HOST = 'wexly.to';

/** Every query parameter, the last value winning for a repeated name. */
function queryParams(url: URL): Record<string, string> {
  const params: Record<string, string> = {};
  url.searchParams.forEach((value, key) => (params[key] = value));
  return params;
}

/** The host, lower-cased, followed by the path, without trailing "/". */
function hostAndPath(url: URL): string {
  return (url.host.toLowerCase() + url.pathname).replace(/\/+$/, '');
}

/** Remembers the last link handled, so that one link delivered twice within 5 s is handled once. */
class Repeats {
  private last: { url: string; at: number } | null = null;
  isRepeat(url: string, now: number): boolean {
    if (this.last && this.last.url === url && now - this.last.at < DUPLICATE_WINDOW_MS) return true;
    this.last = { url, at: now };
    return false;
  }
}

/** Sign-in callbacks that the desktop shell hands over as "wexly://deep-link" events. */
@Injectable({ providedIn: 'root' })
export class DeepLink {
  private readonly bridge = inject(NativeBridge);
  private readonly router = inject(Router);
  private readonly repeats = new Repeats();
  private started = false;
  private unlisten: (() => void) | null = null;

  constructor() {
    inject(DestroyRef).onDestroy(() => this.dispose());
  }

  async init(): Promise<void> {
    if (this.started || !isDesktopRuntime()) return;
    this.started = true;
    try {
      this.unlisten = await this.bridge.listen<{ url?: unknown } | null>('wexly://deep-link', (payload) => {
        const url = payload && typeof payload.url === 'string' ? payload.url : '';
        void this.handleEvent(url);
      });
    } catch (e) {
      console.error('[DeepLink] failed to register listener', e);
    }
    try {
      for (const url of await this.bridge.getDeepLinkCurrent()) await this.handleUrl(url);
    } catch (e) {
      console.error('[DeepLink] cold-start get_current drain failed', e);
    }
  }

  /**
   * A link the shell announced. The shell also keeps it in its queue for a page that was not listening yet;
   * this page has it now, so the queue is emptied, or every later page load would hand the spent link over again.
   */
  private async handleEvent(url: string): Promise<void> {
    await this.handleUrl(url);
    try {
      for (const queued of await this.bridge.getDeepLinkCurrent()) await this.handleUrl(queued);
    } catch (e) {
      console.error('[DeepLink] pending queue drain failed', e);
    }
  }

  async handleUrl(raw: string): Promise<void> {
    if (!raw) return;
    if (this.repeats.isRepeat(raw, Date.now())) {
      console.info('[DeepLink] duplicate callback ignored');
      return;
    }
    let url: URL;
    try {
      url = new URL(raw);
    } catch {
      console.warn('[DeepLink] invalid URL ignored');
      return;
    }
    if (!DESKTOP_SCHEMES.has(url.protocol)) {
      console.warn('[DeepLink] URL with unowned scheme ignored');
      return;
    }
    const route = hostAndPath(url);
    if (CALLBACK_ROUTES.has(route) || url.host.toLowerCase() === 'callback') {
      console.info('[DeepLink] routing OAuth callback');
      await this.router.navigate(['/callback'], { queryParams: queryParams(url) });
      return;
    }
    console.warn('[DeepLink] URL has no registered handler');
  }

  dispose(): void {
    this.unlisten?.();
    this.unlisten = null;
    this.started = false;
  }
}

interface AppPlugin {
  addListener(event: 'appUrlOpen', cb: (e: { url: string }) => void): Promise<{ remove(): void }>;
  getLaunchUrl?(): Promise<{ url?: string } | undefined>;
}

/** Sign-in callbacks and share links that the iOS edition opens. */
@Injectable({ providedIn: 'root' })
export class CapDeepLink {
  private readonly router = inject(Router);
  private readonly repeats = new Repeats();
  private started = false;
  private handle: { remove(): void } | null = null;

  constructor() {
    inject(DestroyRef).onDestroy(() => this.dispose());
  }

  async init(): Promise<void> {
    if (this.started || !isIosRuntime()) return;
    const app = iosRuntime()?.Plugins?.['App'] as AppPlugin | undefined;
    if (!app || typeof app.addListener !== 'function') {
      console.warn('[DeepLink] iOS app plugin unavailable');
      return;
    }
    this.started = true;
    this.handle = await app.addListener('appUrlOpen', (e) => void this.handleUrl(e?.url ?? ''));
    const launch = await app.getLaunchUrl?.();
    if (launch?.url) await this.handleUrl(launch.url);
  }

  async handleUrl(raw: string): Promise<void> {
    if (!raw || this.repeats.isRepeat(raw, Date.now())) return;
    let url: URL;
    try {
      url = new URL(raw);
    } catch {
      return;
    }
    const host = url.host.toLowerCase();
    const route = hostAndPath(url);
    const accepted =
      (url.protocol === 'to.wexly.ios.oauth:' && host === 'callback') ||
      (url.protocol === 'https:' && host === PRODUCT_WEB_HOST && url.pathname.replace(/\/+$/, '') === '/oauth/native/callback') ||
      (url.protocol === 'wexly:' && (host === 'callback' || route === 'oauth/callback'));
    if (accepted) await this.router.navigate(['/callback'], { queryParams: queryParams(url) });
  }

  dispose(): void {
    this.handle?.remove();
    this.handle = null;
    this.started = false;
  }
}
