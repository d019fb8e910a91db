import type { CanActivateFn } from '@angular/router';

/**
 * Route guards. The session service installs the real checks; until then every page opens.
 * - `authGuard`: signed-in pages.
 * - `guestGuard(home)`: sign-in pages, sending a signed-in user to `home`.
 * - `homeGuard`: the start page.
 */
export const authGuard: CanActivateFn = () => true;

export function guestGuard(home: string): CanActivateFn {
  void home;
  return () => true;
}

export const homeGuard: CanActivateFn = () => true;
