/** Browser-edition sign-in addresses and the one page navigation that leaves the application. */

export const BFF_LOGIN = '/api/bff/auth/login';
export const MAX_LOGIN_HINT_LENGTH = 320;

/** Sends the whole page to an address. Tests replace `assign` to watch where the page would go. */
export const pageNavigation = {
  assign(url: string): void {
    window.location.assign(url);
  },
};

export function navigatePage(url: string): void {
  pageNavigation.assign(url);
}

/** A sign-in hint as an e-mail address: trimmed, lower-cased, no blanks, one "@" between non-empty parts. */
export function normalizeLoginHint(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  const hint = value.trim().toLowerCase();
  if (!hint || hint.length > MAX_LOGIN_HINT_LENGTH || /\s/.test(hint)) return null;
  const parts = hint.split('@');
  if (parts.length !== 2 || !parts[0] || !parts[1]) return null;
  return hint;
}

export function buildBffLoginUrl(returnTo: string, hint?: unknown): string {
  const normalised = normalizeLoginHint(hint);
  return `${BFF_LOGIN}?returnTo=${encodeURIComponent(returnTo)}${normalised ? `&login_hint=${encodeURIComponent(normalised)}` : ''}`;
}

/** True when an invitation names a valid address and another account is the one signed in. */
export function isOtherInvitedAccount(invited: unknown, current: unknown): boolean {
  if (!normalizeLoginHint(invited)) return false;
  const mine = typeof current === 'string' ? current.trim().toLowerCase() : '';
  return mine !== '' && mine !== normalizeLoginHint(invited);
}

/** The current path and query of the page. */
export function currentPathAndQuery(): string {
  try {
    return window.location.pathname + window.location.search;
  } catch {
    return '/';
  }
}

/** A cookie's value, URI-decoded; null when absent. */
export function readCookie(name: string, source = typeof document === 'undefined' ? '' : document.cookie): string | null {
  for (const part of source.split(';')) {
    const eq = part.indexOf('=');
    if (eq < 0) continue;
    if (part.slice(0, eq).trim() === name) {
      const raw = part.slice(eq + 1).trim();
      try {
        return decodeURIComponent(raw);
      } catch {
        return raw;
      }
    }
  }
  return null;
}

/** The first cookie whose name begins "__Host-" and ends "_csrf", URI-decoded. */
export function readHostCsrfCookie(source = typeof document === 'undefined' ? '' : document.cookie): string | null {
  for (const part of source.split(';')) {
    const eq = part.indexOf('=');
    if (eq < 0) continue;
    const name = part.slice(0, eq).trim();
    if (name.startsWith('__Host-') && name.endsWith('_csrf')) {
      const raw = part.slice(eq + 1).trim();
      try {
        return decodeURIComponent(raw);
      } catch {
        return raw;
      }
    }
  }
  return null;
}

export const CSRF_COOKIE = '__Host-wexly_csrf';

/**
 * A return address inside the application: resolved against the page origin and kept only when it stays on
 * that origin; anything else gives `fallback`.
 */
export function safeReturnPath(value: unknown, fallback = '/', origin = pageOrigin()): string {
  if (typeof value !== 'string' || !value.startsWith('/') || value.startsWith('//') || value.includes('\\')) return fallback;
  try {
    const url = new URL(value, origin);
    if (url.origin !== new URL(origin).origin) return fallback;
    return url.pathname + url.search + url.hash;
  } catch {
    return fallback;
  }
}

function pageOrigin(): string {
  try {
    const o = window.location.origin;
    return o && o !== 'null' ? o : 'http://localhost';
  } catch {
    return 'http://localhost';
  }
}
