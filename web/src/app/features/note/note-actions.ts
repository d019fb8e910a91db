import { InjectionToken } from '@angular/core';

import { PRODUCT_SITE_URL } from '../../config/build-settings';
import { runtimeKind } from '../../native/runtime';

/** Opens the share dialog for a note. Provided by the sharing screens; without it the menu has no "Share". */
export interface ShareDialogRequests {
  open(noteId: string): void;
}

export const SHARE_DIALOG = new InjectionToken<ShareDialogRequests | null>('SHARE_DIALOG', {
  providedIn: 'root',
  factory: () => null,
});

/** The public web address of the service, for links copied in the desktop and iOS apps (their page origin is local). */
export const NOTE_LINK_ORIGIN = new InjectionToken<string>('NOTE_LINK_ORIGIN', {
  providedIn: 'root',
  factory: () => PRODUCT_SITE_URL,
});

/** The address of a note that opens it in the workspace. */
export function noteLink(noteId: string, publicOrigin: string, pageOrigin: string, runtime = runtimeKind()): string {
  const origin = (runtime === 'web' ? pageOrigin : publicOrigin).replace(/\/+$/, '');
  return `${origin}/dashboard?noteId=${encodeURIComponent(noteId)}`;
}
