import { HttpClient, provideHttpClient, withInterceptors } from '@angular/common/http';
import { HttpTestingController, provideHttpClientTesting } from '@angular/common/http/testing';
import { TestBed } from '@angular/core/testing';
import { provideRouter } from '@angular/router';
import { firstValueFrom } from 'rxjs';

import { SERVICE_CONFIG } from '../config/service-config';
import { TEST_CONFIG } from '../../testing/auth-fakes';
import { authInterceptor } from './auth.interceptor';
import { pageNavigation } from './web-session';

describe('the service-call interceptor (browser)', () => {
  let http: HttpClient;
  let ctrl: HttpTestingController;
  let assign: ReturnType<typeof vi.fn<(url: string) => void>>;

  beforeEach(() => {
    vi.stubGlobal('fetch', async () => new Response(JSON.stringify({ authenticated: false }), { status: 200 }));
    assign = vi.fn<(url: string) => void>();
    const original = pageNavigation.assign;
    pageNavigation.assign = assign;
    onTestFinished(() => {
      pageNavigation.assign = original;
      vi.unstubAllGlobals();
    });
    TestBed.configureTestingModule({
      providers: [
        provideHttpClient(withInterceptors([authInterceptor])),
        provideHttpClientTesting(),
        provideRouter([]),
        { provide: SERVICE_CONFIG, useValue: TEST_CONFIG },
      ],
    });
    http = TestBed.inject(HttpClient);
    ctrl = TestBed.inject(HttpTestingController);
  });

  it('sends cookies, the CSRF header on writes only, and never a bearer token', () => {
    vi.spyOn(document, 'cookie', 'get').mockReturnValue('other=1; __Host-wexly_csrf=tok%20en');
    void firstValueFrom(http.post('/api/notes/batch-delete', {})).catch(() => undefined);
    void firstValueFrom(http.get('/api/notes')).catch(() => undefined);
    void firstValueFrom(http.get('https://elsewhere.test/api/notes')).catch(() => undefined);
    const post = ctrl.expectOne('/api/notes/batch-delete').request;
    const get = ctrl.expectOne('/api/notes').request;
    const other = ctrl.expectOne('https://elsewhere.test/api/notes').request;
    expect([post.withCredentials, post.headers.get('X-CSRF-Token')]).toEqual([true, 'tok en']);
    expect([get.withCredentials, get.headers.has('X-CSRF-Token')]).toEqual([true, false]);
    expect([other.withCredentials, other.headers.has('X-CSRF-Token')]).toEqual([false, false]);
    expect([post, get, other].some((r) => r.headers.has('Authorization'))).toBe(false);
  });

  it('a 401 sends the page to the back end sign-in with the current address and the call ends without a value', async () => {
    history.replaceState(null, '', '/shared?tab=2');
    const call = firstValueFrom(http.get('/api/shares'));
    ctrl.expectOne('/api/shares').flush(null, { status: 401, statusText: 'Unauthorized' });
    await expect(call).rejects.toThrow(/no elements/i);
    expect(assign).toHaveBeenCalledWith('/api/bff/auth/login?returnTo=%2Fshared%3Ftab%3D2');
  });
});
