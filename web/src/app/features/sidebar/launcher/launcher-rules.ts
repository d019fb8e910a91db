import type { LauncherApp } from '../../../auth/access.service';

export const LETTER_COLORS = ['#2563EB', '#EA580C', '#E8654A', '#10B981', '#4F46E5', '#475569', '#E11D48', '#DC2626'] as const;

/** A letter icon's colour, chosen by the application id alone. */
export function letterColor(appId: string): string {
  let h = 0;
  for (let i = 0; i < appId.length; i++) h = (h * 31 + appId.charCodeAt(i)) | 0;
  return LETTER_COLORS[Math.abs(h) % LETTER_COLORS.length];
}

/** The letter a letter icon shows: the name's first character, upper case. */
export function iconLetter(name: string): string {
  return ([...(name ?? '').trim()][0] ?? '?').toUpperCase();
}

/** What an entry's picture is: one of the built-in pictures, or a letter on a colour. */
export type LauncherIcon = { readonly kind: 'builtin'; readonly id: 'wexly' } | { readonly kind: 'letter'; readonly letter: string; readonly color: string };

/** One application the launcher shows. */
export interface LauncherEntry {
  readonly appId: string;
  readonly name: string;
  readonly description?: string;
  readonly icon: LauncherIcon;
  readonly iconUrl?: string;
  readonly baseUrl: string;
  readonly ssoUrl: null;
  readonly hasAccess: true;
}

/** Development servers by application id, used when the page itself runs on a local host. */
export const LOCAL_DEV_PORTS: Readonly<Record<string, number>> = { wexly: 4208 };

/** An http or https address, normalised; anything else (javascript:, data:, garbage) is null. */
export function webAddress(value: unknown): string | null {
  if (typeof value !== 'string' || !value) return null;
  try {
    const url = new URL(value);
    return url.protocol === 'http:' || url.protocol === 'https:' ? url.href : null;
  } catch {
    return null;
  }
}

/** The entries of a registry answer: only reachable applications with a web address, in answer order. */
export function launcherEntries(apps: readonly LauncherApp[], hidden: boolean, localPage: boolean): LauncherEntry[] {
  if (hidden) return [];
  const out: LauncherEntry[] = [];
  for (const app of apps) {
    if (!app || typeof app.appId !== 'string' || app.hasAccess === false) continue;
    let baseUrl = webAddress(app.baseUrl);
    if (!baseUrl) continue;
    const port = Object.hasOwn(LOCAL_DEV_PORTS, app.appId) ? LOCAL_DEV_PORTS[app.appId] : undefined;
    if (localPage && port) baseUrl = `http://localhost:${port}/`;
    const name = typeof app.name === 'string' && app.name ? app.name : app.appId;
    const iconUrl = webAddress(app.iconUrl) ?? undefined;
    out.push({
      appId: app.appId,
      name,
      description: typeof app.description === 'string' && app.description ? app.description : undefined,
      icon: app.appId === 'wexly' ? { kind: 'builtin', id: 'wexly' } : { kind: 'letter', letter: iconLetter(name), color: letterColor(app.appId) },
      iconUrl,
      baseUrl,
      ssoUrl: null,
      hasAccess: true,
    });
  }
  return out;
}

/** The launcher's list: entries other than the current application, the console kept apart at the end. */
export function launcherSections(entries: readonly LauncherEntry[], currentAppId: string, consoleId: string): { apps: LauncherEntry[]; console: LauncherEntry | null } {
  const shown = entries.filter((e) => e.appId !== currentAppId);
  return { apps: shown.filter((e) => e.appId !== consoleId), console: shown.find((e) => e.appId === consoleId) ?? null };
}

/** A plain primary click without modifier keys; every other click follows the link itself. */
export function isPlainClick(e: Pick<MouseEvent, 'button' | 'metaKey' | 'ctrlKey' | 'shiftKey' | 'altKey'>): boolean {
  return e.button === 0 && !e.metaKey && !e.ctrlKey && !e.shiftKey && !e.altKey;
}
