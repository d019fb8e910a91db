import { loadCore } from './desktop-api';
import { iosRuntime, isDesktopRuntime } from './runtime';

const SHELL_SCHEMES = new Set(['http:', 'https:', 'mailto:']);

/** True for the addresses the system opener may receive: http, https and mailto. */
export function isWebUrl(url: string): boolean {
  try {
    return SHELL_SCHEMES.has(new URL(url).protocol);
  } catch {
    return false;
  }
}

function openInNewContext(url: string): void {
  window.open(url, '_blank', 'noopener,noreferrer');
}

interface InAppBrowser {
  open(options: { url: string }): Promise<unknown>;
}

/**
 * Opens an http, https or mailto address outside the page: the in-app browser on iOS, the system browser on the
 * desktop, a new browsing context (no opener, no referrer) on the web and whenever the native road fails.
 * Anything else, an empty address included, is ignored.
 */
export async function openExternalLink(address: string): Promise<void> {
  if (!address || typeof window === 'undefined' || typeof document === 'undefined') return;
  let url: URL;
  try {
    url = new URL(address, document.baseURI || window.location.href);
  } catch {
    return;
  }
  if (!SHELL_SCHEMES.has(url.protocol)) return;
  const href = url.href;
  try {
    const ios = iosRuntime();
    if (ios) {
      const browser = ios.Plugins?.['Browser'] as InAppBrowser | undefined;
      if (!browser) throw new Error('no in-app browser');
      await browser.open({ url: href });
      return;
    }
    if (isDesktopRuntime()) {
      const { invoke } = await loadCore();
      await invoke('open_url_external', { url: href });
      return;
    }
  } catch {
    // The native road is missing or failed: fall back to a new browsing context.
  }
  openInNewContext(href);
}
