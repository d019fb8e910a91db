/** Which program hosts the page: the desktop shell, the iOS edition or a plain browser. */
export type RuntimeKind = 'desktop' | 'ios' | 'web';

/** The bridge objects the desktop shell defines on `window` before the page's first script. */
export const DESKTOP_BRIDGE_OBJECTS = ['__DESKTOP_INTERNALS__', '__DESKTOP__', '__DESKTOP_METADATA__'] as const;

/** The iOS edition's runtime object on `window`; it answers whether the page runs natively. */
export const IOS_RUNTIME_OBJECT = '__WEXLY_IOS__';

export interface IosRuntime {
  isNativePlatform?: () => boolean;
  Plugins?: Record<string, unknown>;
}

type Win = Record<string, unknown> & { location?: { protocol?: string } };

function currentWindow(): Win | undefined {
  return typeof window === 'undefined' ? undefined : (window as unknown as Win);
}

/** True when one of the three desktop bridge objects exists (the marker flag and the scheme do not count). */
export function hasDesktopBridgeObject(win: Win | undefined = currentWindow()): boolean {
  if (!win) return false;
  return DESKTOP_BRIDGE_OBJECTS.some((name) => win[name] != null);
}

/** True when the page is served under a `desktop` scheme. */
export function schemeIsDesktop(win: Win): boolean {
  try {
    return String(win.location?.protocol ?? '').startsWith('desktop');
  } catch {
    return false;
  }
}

/** The desktop test: a bridge object, the marker flag `isDesktopShell`, or a page served under `desktop:`. */
export function isDesktopRuntime(win: Win | undefined = currentWindow()): boolean {
  if (!win) return false;
  try {
    if (hasDesktopBridgeObject(win) || win['isDesktopShell']) return true;
  } catch {
    return false;
  }
  return schemeIsDesktop(win);
}

/** The iOS test: the iOS runtime object exists and says it runs natively. */
export function isIosRuntime(win: Win | undefined = currentWindow()): boolean {
  if (!win) return false;
  try {
    const runtime = win[IOS_RUNTIME_OBJECT] as IosRuntime | undefined;
    return !!runtime && typeof runtime.isNativePlatform === 'function' && runtime.isNativePlatform() === true;
  } catch {
    return false;
  }
}

export function runtimeKind(win: Win | undefined = currentWindow()): RuntimeKind {
  if (isDesktopRuntime(win)) return 'desktop';
  if (isIosRuntime(win)) return 'ios';
  return 'web';
}

/** The iOS runtime object, when the page runs natively on iOS. */
export function iosRuntime(win: Win | undefined = currentWindow()): IosRuntime | null {
  return isIosRuntime(win) ? ((win as Win)[IOS_RUNTIME_OBJECT] as IosRuntime) : null;
}

/** True when the platform or user-agent text mentions a Mac. */
export function isMacPlatform(nav: { platform?: string; userAgent?: string } | undefined): boolean {
  if (!nav) return false;
  const text = `${nav.platform ?? ''} ${nav.userAgent ?? ''}`.toLowerCase();
  return text.includes('mac');
}
