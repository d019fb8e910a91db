import { Component } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { ActivatedRoute, convertToParamMap, provideRouter, Router } from '@angular/router';
import { BehaviorSubject } from 'rxjs';

import { AccessService } from '../../auth/access.service';
import { AuthService } from '../../auth/auth.service';
import { NativeOAuthCallbackReplay, OidcClient } from '../../auth/oidc';
import { pageNavigation } from '../../auth/web-session';
import { installFakeKeychainDesktop } from '../../../testing/auth-fakes';
import { AccessRequiredPage, ACCESS_RECHECK_MS } from './access-required.page';
import { SsoCallbackPage } from './sso-callback.page';

@Component({ template: '' })
class Blank {}

/** The route with the given query; `links.next` delivers a later callback link to the page already shown. */
const links = new BehaviorSubject(convertToParamMap({}));
function withQuery(query: Record<string, string>) {
  links.next(convertToParamMap(query));
  return { provide: ActivatedRoute, useValue: { snapshot: { queryParamMap: convertToParamMap(query) }, queryParamMap: links.asObservable() } };
}

async function settle(): Promise<void> {
  for (let i = 0; i < 10; i++) await Promise.resolve();
}

describe('callback page', () => {
  let fake: ReturnType<typeof installFakeKeychainDesktop>;
  beforeEach(() => {
    fake = installFakeKeychainDesktop();
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    vi.spyOn(console, 'info').mockImplementation(() => undefined);
  });
  afterEach(() => {
    fake.uninstall();
    TestBed.resetTestingModule();
  });

  function render(query: Record<string, string>, complete: OidcClient['completeCallback'], signedIn = false) {
    TestBed.configureTestingModule({
      providers: [
        provideRouter([{ path: '**', component: Blank }]),
        withQuery(query),
        { provide: OidcClient, useValue: { completeCallback: complete } },
        { provide: AuthService, useValue: { isNative: true, isAuthenticated: () => signedIn } },
      ],
    });
    const navigate = vi.spyOn(TestBed.inject(Router), 'navigateByUrl');
    const fixture = TestBed.createComponent(SsoCallbackPage);
    fixture.detectChanges();
    return { fixture, navigate, text: () => (fixture.nativeElement as HTMLElement).textContent ?? '' };
  }

  it('without a code says so and offers the way back', () => {
    const complete = vi.fn();
    const { text } = render({ state: 's' }, complete);
    expect(text()).toContain('No authorization code provided');
    expect(text()).toContain('Authentication failed');
    expect(text()).toContain('Go to login');
    expect(complete).not.toHaveBeenCalled();
  });

  it.each([
    [true, '/dashboard'],
    [false, '/login'],
  ])('a replayed callback goes on quietly (signed in: %s → %s)', async (signedIn, target) => {
    const { fixture, navigate, text } = render({ code: 'c', state: 's' }, () => Promise.reject(new NativeOAuthCallbackReplay('s')), signedIn);
    await settle();
    fixture.detectChanges();
    expect(navigate).toHaveBeenCalledWith(target);
    expect(text()).not.toContain('Authentication failed');
  });

  it('a second callback link while the page shows an error is handled, and a repeat of it is not', async () => {
    const complete = vi
      .fn()
      .mockRejectedValueOnce(new Error('invalid_grant'))
      .mockResolvedValueOnce({ tokens: { access_token: 'a', refresh_token: 'r' }, returnTo: '/sync' });
    TestBed.configureTestingModule({
      providers: [
        provideRouter([{ path: '**', component: Blank }]),
        withQuery({ code: 'first', state: 's1' }),
        { provide: OidcClient, useValue: { completeCallback: complete } },
        {
          provide: AuthService,
          useValue: { isNative: true, isAuthenticated: () => true, installNativeAuthorization: async () => undefined, scheduleRefreshAfterLogin: () => undefined },
        },
      ],
    });
    const navigate = vi.spyOn(TestBed.inject(Router), 'navigateByUrl');
    const fixture = TestBed.createComponent(SsoCallbackPage);
    fixture.detectChanges();
    await settle();
    fixture.detectChanges();
    expect((fixture.nativeElement as HTMLElement).textContent).toContain('invalid_grant');
    links.next(convertToParamMap({ code: 'second', state: 's2' }));
    await settle();
    fixture.detectChanges();
    expect(complete.mock.calls.map((c) => c[0])).toEqual(['first', 'second']);
    expect(navigate).toHaveBeenCalledWith('/sync');
    expect((fixture.nativeElement as HTMLElement).textContent).not.toContain('Authentication failed');
    links.next(convertToParamMap({ code: 'second', state: 's2' }));
    await settle();
    expect(complete).toHaveBeenCalledTimes(2);
  });

  it('an answer without an access token is an error', async () => {
    const { fixture, text } = render({ code: 'c', state: 's' }, () => Promise.resolve({ tokens: {}, returnTo: '/dashboard' }));
    await settle();
    fixture.detectChanges();
    expect(text()).toContain('No access token in response');
  });
});

describe('access-required page', () => {
  let assign: ReturnType<typeof vi.fn<(url: string) => void>>;
  let granted: boolean;
  beforeEach(() => {
    assign = vi.fn<(url: string) => void>();
    const original = pageNavigation.assign;
    pageNavigation.assign = assign;
    onTestFinished(() => {
      pageNavigation.assign = original;
      vi.useRealTimers();
      TestBed.resetTestingModule();
    });
    granted = false;
    localStorage.clear();
  });

  function render(query: Record<string, string>) {
    TestBed.configureTestingModule({
      providers: [
        withQuery(query),
        {
          provide: AccessService,
          useValue: {
            resolveHubUrl: () => 'https://hub.test',
            resolveSwitchTargetUrl: async () => null,
            hasPendingRequest: () => false,
            clearPendingRequest: vi.fn(),
            refreshAccess: async () => undefined,
            hasAccessAsync: async () => granted,
          },
        },
      ],
    });
    const fixture = TestBed.createComponent(AccessRequiredPage);
    fixture.detectChanges();
    return fixture;
  }

  it.each([
    ['/dashboard', '/dashboard'],
    ['//evil.example/x', '/'],
  ])('lets the user in within 15 s of the grant (returnUrl %s → %s)', async (returnUrl, target) => {
    vi.useFakeTimers();
    render({ returnUrl });
    await vi.advanceTimersByTimeAsync(ACCESS_RECHECK_MS);
    expect(assign).not.toHaveBeenCalled();
    granted = true;
    await vi.advanceTimersByTimeAsync(ACCESS_RECHECK_MS);
    expect(assign).toHaveBeenCalledTimes(1);
    expect(assign).toHaveBeenCalledWith(target);
    await vi.advanceTimersByTimeAsync(ACCESS_RECHECK_MS * 2);
    expect(assign).toHaveBeenCalledTimes(1);
  });
});
