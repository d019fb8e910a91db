import { TestBed } from '@angular/core/testing';

import { SERVICE_CONFIG } from '../config/service-config';
import { fakeFetch, jsonResponse, TEST_CONFIG } from '../../testing/auth-fakes';
import { base64Url } from './jwt';
import { mergeRoster, parseRosterCookie, SessionManager } from './session-manager';
import { buildBffLoginUrl, isOtherInvitedAccount, normalizeLoginHint, safeReturnPath } from './web-session';

const cookie = (value: unknown) => base64Url(new TextEncoder().encode(JSON.stringify(value)));

describe('browser sign-in helpers', () => {
  it.each([
    [' Ada@X.org ', 'ada@x.org'],
    ['a.b+c@sub.example.org', 'a.b+c@sub.example.org'],
    ['a b@x.org', null],
    ['a@@x.org', null],
    ['a@b@c', null],
    ['@x.org', null],
    ['ada@', null],
    ['', null],
    ['   ', null],
    [`${'a'.repeat(315)}@x.org`, null],
    [`${'a'.repeat(314)}@x.org`, `${'a'.repeat(314)}@x.org`],
    [42, null],
  ])('normalizeLoginHint(%j) is %j', (value, expected) => {
    expect(normalizeLoginHint(value)).toBe(expected);
  });

  it('builds the back end sign-in address with a valid hint only', () => {
    expect(buildBffLoginUrl('/shared?x=1', ' Ada@X.org')).toBe('/api/bff/auth/login?returnTo=%2Fshared%3Fx%3D1&login_hint=ada%40x.org');
    expect(buildBffLoginUrl('/dashboard', 'nope')).toBe('/api/bff/auth/login?returnTo=%2Fdashboard');
  });

  it.each([
    ['ada@x.org', 'grace@x.org', true],
    ['ada@x.org', ' ADA@x.org ', false],
    ['ada@x.org', '', false],
    ['not-an-address', 'grace@x.org', false],
  ])('isOtherInvitedAccount(%j, %j) is %s', (invited, current, expected) => {
    expect(isOtherInvitedAccount(invited, current)).toBe(expected);
  });

  it.each([
    ['/dashboard', '/dashboard'],
    ['/notes?id=1#h', '/notes?id=1#h'],
    ['//evil.example', '/'],
    ['/\\evil.example', '/'],
    ['https://evil.example/x', '/'],
    ['dashboard', '/'],
    [null, '/'],
  ])('return address %j is followed as %j', (value, expected) => {
    expect(safeReturnPath(value, '/', 'http://localhost:4200')).toBe(expected);
  });
});

describe('account roster', () => {
  it('orders by the cookie, keeps browser-only accounts and leaves out the ones the cookie lacks', () => {
    const roster = parseRosterCookie(
      cookie({
        accounts: [
          { userId: 'A', email: 'a@x', name: 'A', imageUrl: 'javascript:alert(1)' },
          { userId: 'B', email: 'b@x', name: 7, imageUrl: 'https://img/b.png' },
          { email: 'no-id@x' },
        ],
        current: 'B',
      }),
    );
    const merged = mergeRoster(
      [
        { slot: 0, active: true, sub: 'A', email: 'a@backend', name: 'Ada' },
        { slot: 1, active: false, sub: 'C', email: 'c@x' },
      ],
      roster,
    );
    expect(merged).toEqual([
      { slot: 0, active: true, sub: 'A', userId: 'A', email: 'a@backend', name: 'Ada', imageUrl: null, provisionedLocally: true, current: false },
      { slot: -1, active: false, userId: 'B', sub: 'B', email: 'b@x', name: null, imageUrl: 'https://img/b.png', provisionedLocally: false, current: true },
    ]);
  });

  it('without a cookie keeps the back end order with current = active', () => {
    expect(mergeRoster([{ slot: 0, active: false, sub: 'A' }, { slot: 1, active: true, sub: 'B' }], null).map((a) => [a.sub, a.current, a.provisionedLocally])).toEqual([
      ['A', false, true],
      ['B', true, true],
    ]);
    expect(parseRosterCookie('%%%')).toBeNull();
  });

  describe('SessionManager', () => {
    let manager: SessionManager;
    beforeEach(() => {
      TestBed.configureTestingModule({ providers: [{ provide: SERVICE_CONFIG, useValue: TEST_CONFIG }] });
      manager = TestBed.inject(SessionManager);
    });

    it.each([
      [{ accounts: [{ slot: 0, active: true, sub: 'A' }], max: 0 }, 5],
      [{ accounts: [], max: 3 }, 3],
      [[{ slot: 0, active: true, sub: 'A' }], 5],
    ])('accounts answer %j gives the maximum %i', async (answer, max) => {
      manager.fetch = fakeFetch(() => jsonResponse(answer));
      await manager.loadAccounts();
      expect(manager.maxAccounts()).toBe(max);
      expect(manager.loaded()).toBe(true);
    });

    it('loads once for concurrent callers', async () => {
      const f = fakeFetch(() => jsonResponse([{ slot: 0, active: true, sub: 'A' }, { slot: 1, active: false, sub: 'B' }]));
      manager.fetch = f;
      await Promise.all([manager.loadAccounts(), manager.loadAccounts()]);
      expect(f.calls).toHaveLength(1);
      expect(manager.activeAccount()?.sub).toBe('A');
      expect(manager.otherAccounts().map((a) => a.sub)).toEqual(['B']);
      expect(manager.hasMultipleAccounts()).toBe(true);
    });

    it.each([
      [new Response(null, { status: 409 }), 'reauth_required', null],
      [jsonResponse({ ok: true }), 'ok', null],
      [jsonResponse({ message: 'Slot gone' }, 404), null, 'Slot gone'],
      [new Response('oops', { status: 500 }), null, 'Switch failed (500)'],
    ])('switchToSlot answered %#', async (response, result, error) => {
      manager.fetch = fakeFetch(() => response);
      const outcome = manager.switchToSlot(2);
      expect(manager.isSwitching()).toBe(true);
      if (error) await expect(outcome).rejects.toThrow(error);
      else await expect(outcome).resolves.toBe(result);
      expect(manager.isSwitching()).toBe(false);
    });

    it('builds the account sign-out address on the identity origin, the API origin for a local identity host', () => {
      expect(manager.buildAccountLogoutUrl('u 1', 'http://app.test')).toBe(
        'https://id.test/oauth/logout?account=u+1&post_logout_redirect_uri=http%3A%2F%2Fapp.test%2F',
      );
      TestBed.resetTestingModule();
      TestBed.configureTestingModule({
        providers: [{ provide: SERVICE_CONFIG, useValue: { ...TEST_CONFIG, authWebUrl: 'http://localhost:4219', authBaseUrl: 'http://127.0.0.1:4290/api' } }],
      });
      expect(TestBed.inject(SessionManager).buildAccountLogoutUrl('u', null)).toBe('http://127.0.0.1:4290/oauth/logout?account=u');
    });
  });
});
