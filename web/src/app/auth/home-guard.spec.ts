import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { type ActivatedRouteSnapshot, provideRouter, Router, type RouterStateSnapshot, UrlTree } from '@angular/router';

import { AuthService } from './auth.service';
import { homeGuard } from './guards';

/** Runs the guard with the sign-in check finishing after `checkedAfterMs` (never when null). */
async function run(native: boolean, user: boolean, checkedAfterMs: number | null) {
  vi.useFakeTimers();
  onTestFinished(() => {
    vi.useRealTimers();
    TestBed.resetTestingModule();
  });
  const checked = signal(checkedAfterMs === 0);
  const signedIn = signal(false);
  if (checkedAfterMs) {
    setTimeout(() => {
      signedIn.set(user);
      checked.set(true);
    }, checkedAfterMs);
  } else if (checkedAfterMs === 0) {
    signedIn.set(user);
  }
  TestBed.configureTestingModule({
    providers: [provideRouter([]), { provide: AuthService, useValue: { isNative: native, ssoChecked: checked, isAuthenticated: signedIn } }],
  });
  const pending = TestBed.runInInjectionContext(() => homeGuard({} as ActivatedRouteSnapshot, { url: '/' } as RouterStateSnapshot)) as Promise<unknown>;
  await vi.advanceTimersByTimeAsync(4_000);
  const result = await pending;
  return result instanceof UrlTree ? TestBed.inject(Router).serializeUrl(result) : result;
}

describe('home guard', () => {
  it.each([
    ['a plain browser shows the page', false, false, null, true],
    ['desktop, signed out', true, false, 0, '/login'],
    ['desktop, signed in', true, true, 0, '/dashboard'],
    ['desktop, signed in after a 1 s check', true, true, 1_000, '/dashboard'],
    ['desktop, the check finishing only after 3.5 s', true, true, 3_500, '/login'],
  ] as const)('%s', async (_name, native, user, checkedAfter, expected) => {
    expect(await run(native, user, checkedAfter)).toBe(expected);
  });
});
