import { inject } from '@angular/core';
import { type ActivatedRouteSnapshot, type CanActivateFn, Router, type RouterStateSnapshot } from '@angular/router';

import { AccessService } from './access.service';
import { AuthService } from './auth.service';
import { buildBffLoginUrl, navigatePage } from './web-session';

export const GUARD_MAX_WAIT_MS = 3_000;
export const GUARD_POLL_MS = 50;

/** Waits until the start-up check has finished, at most `maxWaitMs`; then the guards decide on that state. */
export async function waitForSsoChecked(auth: AuthService, maxWaitMs = GUARD_MAX_WAIT_MS, pollMs = GUARD_POLL_MS): Promise<void> {
  const deadline = Date.now() + maxWaitMs;
  while (!auth.ssoChecked() && Date.now() < deadline) {
    await new Promise((r) => setTimeout(r, pollMs));
  }
}

/**
 * Signed-in pages. A signed-in user passes when the route's roles allow it and the account may use the
 * application (offline mode passes without asking); anyone else goes to the sign-in.
 */
export const authGuard: CanActivateFn = async (route: ActivatedRouteSnapshot, state: RouterStateSnapshot) => {
  const auth = inject(AuthService);
  const router = inject(Router);
  const access = inject(AccessService);
  await waitForSsoChecked(auth);
  if (auth.isAuthenticated()) {
    const roles = route.data?.['roles'] as string[] | undefined;
    if (Array.isArray(roles) && roles.length && !auth.hasAnyRole(roles)) {
      void router.navigateByUrl('/dashboard');
      return false;
    }
    if (auth.offlineMode()) return true;
    if (await access.hasAccessAsync('wexly')) return true;
    // The refresh the access check needed found the network gone: offline mode keeps the user working.
    if (auth.offlineMode()) return true;
    return router.createUrlTree(['/access-required'], { queryParams: { from: 'guard' } });
  }
  if (!auth.isNative) {
    navigatePage(buildBffLoginUrl(state.url, route.queryParamMap.get('login_hint')));
    return false;
  }
  return router.createUrlTree(['/login'], { queryParams: { redirect: state.url } });
};

export interface GuestGuardOptions {
  homeRoute?: string;
  maxWaitMs?: number;
  pollIntervalMs?: number;
}

/** Sign-in pages: a signed-in user goes to `homeRoute`, unless the page is opened to add an account. */
export function guestGuard(options: GuestGuardOptions | string = {}): CanActivateFn {
  const o = typeof options === 'string' ? { homeRoute: options } : options;
  const home = o.homeRoute ?? '/app/home';
  return async (route) => {
    const auth = inject(AuthService);
    const router = inject(Router);
    await waitForSsoChecked(auth, o.maxWaitMs ?? GUARD_MAX_WAIT_MS, o.pollIntervalMs ?? GUARD_POLL_MS);
    if (!auth.isAuthenticated()) return true;
    if (route.queryParamMap.get('mode') === 'add-account') return true;
    return router.parseUrl(home);
  };
}

/**
 * The start page. A plain browser shows it; the desktop and iOS editions never do: once the start-up check has
 * finished (at most 3 s) they go on to the workspace or to the sign-in.
 */
export const homeGuard: CanActivateFn = async () => {
  const auth = inject(AuthService);
  const router = inject(Router);
  if (!auth.isNative) return true;
  await waitForSsoChecked(auth);
  return router.parseUrl(auth.isAuthenticated() ? '/dashboard' : '/login');
};
