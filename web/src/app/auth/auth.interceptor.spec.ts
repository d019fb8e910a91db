import { HttpClient, HttpErrorResponse, provideHttpClient, withInterceptors } from '@angular/common/http';
import { HttpTestingController, provideHttpClientTesting } from '@angular/common/http/testing';
import { Component } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { provideRouter, Router } from '@angular/router';
import { firstValueFrom } from 'rxjs';

import { SERVICE_CONFIG } from '../config/service-config';
import { fakeFetch, installFakeKeychainDesktop, jsonResponse, makeToken, TEST_CONFIG } from '../../testing/auth-fakes';
import type { FakeDesktop } from '../../testing/fake-desktop';
import { AuthService } from './auth.service';
import { authInterceptor } from './auth.interceptor';
import { userDataDb } from './local-user-data';
import { OidcClient } from './oidc';

@Component({ template: '' })
class Blank {}

/** Lets promise chains and zero-delay timers run. */
async function settle(rounds = 10): Promise<void> {
  for (let i = 0; i < rounds; i++) await new Promise((r) => setTimeout(r, 0));
}

describe('the service-call interceptor (desktop)', () => {
  let fake: FakeDesktop;
  let auth: AuthService;
  let http: HttpClient;
  let ctrl: HttpTestingController;
  let tokenEndpoint: ReturnType<typeof fakeFetch>;
  let refreshAnswer: () => Response;
  const first = makeToken({ sub: 'user-1' });
  const second = makeToken({ sub: 'user-1', jti: 'second' });

  beforeEach(async () => {
    vi.spyOn(console, 'info').mockImplementation(() => undefined);
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    fake = installFakeKeychainDesktop();
    localStorage.clear();
    const originalDb = userDataDb.get;
    userDataDb.get = async () => null;
    onTestFinished(() => {
      userDataDb.get = originalDb;
    });
    TestBed.configureTestingModule({
      providers: [
        provideHttpClient(withInterceptors([authInterceptor])),
        provideHttpClientTesting(),
        provideRouter([
          { path: 'access-required', component: Blank },
          { path: 'login', component: Blank },
          { path: 'dashboard', component: Blank },
        ]),
        { provide: SERVICE_CONFIG, useValue: TEST_CONFIG },
      ],
    });
    refreshAnswer = () => jsonResponse({ access_token: second, refresh_token: 'r2' });
    tokenEndpoint = fakeFetch(() => refreshAnswer());
    TestBed.inject(OidcClient).fetch = tokenEndpoint;
    auth = TestBed.inject(AuthService);
    await auth.ready;
    await auth.installNativeAuthorization({ accessToken: first, refreshToken: 'r1' });
    http = TestBed.inject(HttpClient);
    ctrl = TestBed.inject(HttpTestingController);
  });

  afterEach(() => {
    fake.uninstall();
    TestBed.resetTestingModule();
  });

  it.each([
    ['https://api.test/api/notes', `Bearer ${first}`],
    ['https://id.test/api/v1/app-registry/launcher', `Bearer ${first}`],
    ['/api/notes', `Bearer ${first}`],
    ['https://evil.test/api/notes', null],
    ['https://api.test.evil.test/api/notes', null],
    ['https://id.test/oauth/token', null],
    ['https://api.test/api/auth/login', null],
  ])('%s gets Authorization %s', async (url, header) => {
    void firstValueFrom(http.get(url)).catch(() => undefined);
    const req = ctrl.expectOne(url);
    expect(req.request.headers.get('Authorization')).toBe(header);
    req.flush({});
  });

  it('two concurrent 401s refresh once and retry both with the new token', async () => {
    const a = firstValueFrom(http.get('https://api.test/api/notes'));
    const b = firstValueFrom(http.get('https://api.test/api/projects'));
    for (const req of [ctrl.expectOne('https://api.test/api/notes'), ctrl.expectOne('https://api.test/api/projects')]) {
      req.flush({ message: 'expired' }, { status: 401, statusText: 'Unauthorized' });
    }
    await settle();
    expect(tokenEndpoint.calls).toHaveLength(1);
    expect(tokenEndpoint.calls[0].body.get('grant_type')).toBe('refresh_token');
    expect(tokenEndpoint.calls[0].body.get('refresh_token')).toBe('r1');
    const retries = [ctrl.expectOne('https://api.test/api/notes'), ctrl.expectOne('https://api.test/api/projects')];
    for (const req of retries) {
      expect(req.request.headers.get('Authorization')).toBe(`Bearer ${second}`);
      req.flush({ ok: true });
    }
    await expect(Promise.all([a, b])).resolves.toEqual([{ ok: true }, { ok: true }]);
    expect(auth.getRefreshToken()).toBe('r2');
  });

  it('two concurrent 401s whose refresh is refused end the session once', async () => {
    refreshAnswer = () => jsonResponse({ error: 'invalid_grant', error_description: 'revoked' }, 400);
    const end = vi.spyOn(auth, 'endRevokedSession');
    const a = firstValueFrom(http.get('https://api.test/api/notes'));
    const b = firstValueFrom(http.get('https://api.test/api/projects'));
    ctrl.expectOne('https://api.test/api/notes').flush(null, { status: 401, statusText: 'Unauthorized' });
    ctrl.expectOne('https://api.test/api/projects').flush(null, { status: 401, statusText: 'Unauthorized' });
    await expect(a).rejects.toThrow('oidc: invalid_grant: revoked');
    await expect(b).rejects.toThrow('oidc: invalid_grant');
    expect(tokenEndpoint.calls).toHaveLength(1);
    expect(end).toHaveBeenCalledTimes(1);
    expect(auth.isAuthenticated()).toBe(false);
  });

  it('three concurrent 403s open the access-required page once; every caller rejects', async () => {
    const router = TestBed.inject(Router);
    const navigate = vi.spyOn(router, 'navigate');
    const calls = ['notes', 'projects', 'shares'].map((p) => firstValueFrom(http.get(`https://api.test/api/${p}`)));
    for (const p of ['notes', 'projects', 'shares']) ctrl.expectOne(`https://api.test/api/${p}`).flush(null, { status: 403, statusText: 'Forbidden' });
    for (const call of calls) await expect(call).rejects.toThrow();
    expect(navigate).toHaveBeenCalledTimes(1);
    expect(navigate).toHaveBeenCalledWith(['/access-required'], { queryParams: { from: 'api' } });
  });

  it('a 403 from a public endpoint reaches the caller', async () => {
    const navigate = vi.spyOn(TestBed.inject(Router), 'navigate');
    const call = firstValueFrom(http.get('https://api.test/api/public/shared/t'));
    ctrl.expectOne('https://api.test/api/public/shared/t').flush(null, { status: 403, statusText: 'Forbidden' });
    const error = await call.catch((e: unknown) => e);
    expect(error).toBeInstanceOf(HttpErrorResponse);
    expect((error as HttpErrorResponse).status).toBe(403);
    expect(navigate).not.toHaveBeenCalled();
  });
});
