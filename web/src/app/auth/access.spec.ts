import { Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { By } from '@angular/platform-browser';

import { SERVICE_CONFIG } from '../config/service-config';
import { fakeFetch, jsonResponse, TEST_CONFIG } from '../../testing/auth-fakes';
import { AccessService, PENDING_KEY_PREFIX } from './access.service';
import { AppCanOrDisableDirective } from './app-can.directive';
import { AUTHZ_CLAIMS_SOURCE } from './authz';

const claims = signal<Record<string, unknown> | null>(null);

@Component({
  imports: [AppCanOrDisableDirective],
  template: `<button title="mine" appCanOrDisable="wexly:notes.create" disabledReason="Lecture seule">New</button>
    <button appCanOrDisable="wexly:notes.purge" disabledReason="Admins only">Purge</button>`,
})
class Host {}

describe('application access', () => {
  beforeEach(() => {
    vi.stubGlobal('fetch', async () => new Response('', { status: 404 }));
    localStorage.clear();
    claims.set(null);
    TestBed.configureTestingModule({
      providers: [
        { provide: SERVICE_CONFIG, useValue: TEST_CONFIG },
        { provide: AUTHZ_CLAIMS_SOURCE, useValue: () => claims() },
      ],
    });
  });
  afterEach(() => vi.unstubAllGlobals());

  it('forgets a pending request older than 7 days', () => {
    const access = TestBed.inject(AccessService);
    access.now = () => 10 * 86_400_000;
    localStorage.setItem(PENDING_KEY_PREFIX + 'wexly', String(2 * 86_400_000));
    expect(access.hasPendingRequest('wexly')).toBe(false);
    expect(localStorage.getItem(PENDING_KEY_PREFIX + 'wexly')).toBeNull();
    access.markRequestPending('wexly');
    expect(access.hasPendingRequest('wexly')).toBe(true);
    localStorage.setItem(PENDING_KEY_PREFIX + 'wexly', 'garbage');
    expect(access.hasPendingRequest('wexly')).toBe(false);
  });

  it.each([
    [new Response(null, { status: 500 }), 'Request access failed (500)'],
    [jsonResponse({ message: 'Nope' }, 403), 'Nope'],
  ])('a refused request fails with %#', async (response, message) => {
    const access = TestBed.inject(AccessService);
    const f = fakeFetch(() => response);
    access.fetch = f;
    await expect(access.requestAccess('wexly', '  please ')).rejects.toThrow(message);
    expect(f.calls[0].url).toBe('/api/bff/auth/request-access');
    expect(JSON.parse(String(f.calls[0].init.body))).toEqual({ appId: 'wexly', message: 'please' });
  });

  it('appCanOrDisable follows the claims and takes back only what it set', () => {
    const fixture = TestBed.createComponent(Host);
    fixture.detectChanges();
    const [create, purge] = fixture.debugElement.queryAll(By.css('button')).map((d) => d.nativeElement as HTMLButtonElement);
    expect([create.disabled, create.getAttribute('aria-disabled'), create.title]).toEqual([true, 'true', 'Lecture seule']);
    claims.set({ appRoles: { wexly: 'editor' } });
    fixture.detectChanges();
    expect([create.disabled, create.getAttribute('aria-disabled'), create.getAttribute('title')]).toEqual([false, null, 'mine']);
    expect([purge.disabled, purge.title]).toEqual([true, 'Admins only']);
    claims.set({ company: { role: 'company_admin' } });
    fixture.detectChanges();
    expect([purge.disabled, purge.hasAttribute('title')]).toEqual([false, false]);
  });
});
