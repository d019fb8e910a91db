import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { type ActivatedRouteSnapshot, convertToParamMap, provideRouter, Router, type RouterStateSnapshot, UrlTree } from '@angular/router';

import { AccessService } from './access.service';
import { AuthService } from './auth.service';
import { authGuard, guestGuard } from './guards';
import { pageNavigation } from './web-session';

interface Situation {
  native: boolean;
  user: boolean;
  offline?: boolean;
  roles?: string[];
  access?: boolean;
  query?: Record<string, string>;
}

function setUp(s: Situation) {
  const assign = vi.fn<(url: string) => void>();
  const original = pageNavigation.assign;
  pageNavigation.assign = assign;
  onTestFinished(() => {
    pageNavigation.assign = original;
    TestBed.resetTestingModule();
  });
  const hasAccessAsync = vi.fn(async () => s.access ?? true);
  TestBed.configureTestingModule({
    providers: [
      provideRouter([]),
      {
        provide: AuthService,
        useValue: {
          isNative: s.native,
          ssoChecked: signal(true),
          isAuthenticated: signal(s.user),
          offlineMode: signal(s.offline ?? false),
          hasAnyRole: (roles: string[]) => roles.some((r) => (s.roles ?? []).includes(r)),
        },
      },
      { provide: AccessService, useValue: { hasAccessAsync } },
    ],
  });
  const route = { data: {}, queryParamMap: convertToParamMap(s.query ?? {}) } as unknown as ActivatedRouteSnapshot;
  return { assign, hasAccessAsync, route, router: TestBed.inject(Router) };
}

const at = (url: string) => ({ url }) as RouterStateSnapshot;
const shown = (r: unknown) => (r instanceof UrlTree ? TestBed.inject(Router).serializeUrl(r) : r);

describe('route guards', () => {
  it.each([
    ['native, signed out', { native: true, user: false }, '/login?redirect=%2Fshared%3Fx%3D1'],
    ['signed in with access', { native: true, user: true, access: true }, true],
    ['signed in without access', { native: false, user: true, access: false }, '/access-required?from=guard'],
    ['offline passes without asking', { native: true, user: true, offline: true, access: false }, true],
  ])('authGuard: %s', async (_name, s, expected) => {
    const { route } = setUp(s);
    const result = await TestBed.runInInjectionContext(() => authGuard(route, at('/shared?x=1')));
    expect(shown(result)).toBe(expected);
  });

  it('authGuard in the browser sends the page to the back end sign-in with the hint', async () => {
    const { route, assign } = setUp({ native: false, user: false, query: { login_hint: ' Ada@X.org' } });
    const result = await TestBed.runInInjectionContext(() => authGuard(route, at('/shared')));
    expect(result).toBe(false);
    expect(assign).toHaveBeenCalledWith('/api/bff/auth/login?returnTo=%2Fshared&login_hint=ada%40x.org');
  });

  it('authGuard sends a user without the route roles to the dashboard', async () => {
    const { route, router, hasAccessAsync } = setUp({ native: true, user: true, roles: ['member'] });
    (route as { data: unknown }).data = { roles: ['admin'] };
    const navigate = vi.spyOn(router, 'navigateByUrl').mockResolvedValue(true);
    expect(await TestBed.runInInjectionContext(() => authGuard(route, at('/analytics')))).toBe(false);
    expect(navigate).toHaveBeenCalledWith('/dashboard');
    expect(hasAccessAsync).not.toHaveBeenCalled();
  });

  it.each([
    [{ native: true, user: false }, true],
    [{ native: true, user: true }, '/dashboard'],
    [{ native: true, user: true, query: { mode: 'add-account' } }, true],
  ])('guestGuard with home /dashboard: %j', async (s, expected) => {
    const { route } = setUp(s);
    const result = await TestBed.runInInjectionContext(() => guestGuard({ homeRoute: '/dashboard' })(route, at('/login')));
    expect(shown(result)).toBe(expected);
  });
});
