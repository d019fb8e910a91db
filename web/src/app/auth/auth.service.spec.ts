import { Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { provideRouter, Router } from '@angular/router';

import { SERVICE_CONFIG } from '../config/service-config';
import type { LocalDbAdapter, TxHandle } from '../data/local-db/types';
import { NetworkService } from '../native/network.service';
import { fakeFetch, installFakeKeychainDesktop, jsonResponse, makeToken, TEST_CONFIG } from '../../testing/auth-fakes';
import { AccessService } from './access.service';
import { AuthService } from './auth.service';
import { Authz } from './authz';
import { authGuard } from './guards';
import { SNAPSHOT_KEY, userDataDb } from './local-user-data';
import { OidcClient } from './oidc';

@Component({ template: '' })
class Blank {}

/** A local database that records statements and keeps the auth_snapshot rows. */
function recordingDb(notes = 0) {
  const statements: string[] = [];
  const snapshot = new Map<string, string>();
  const handle: TxHandle = {
    async exec(sql, params = []) {
      statements.push(sql);
      if (sql.startsWith('INSERT INTO auth_snapshot')) snapshot.set(String(params[0]), String(params[1]));
      if (sql === 'DELETE FROM auth_snapshot WHERE key = ?') snapshot.delete(String(params[0]));
      if (sql === 'DELETE FROM auth_snapshot') snapshot.clear();
      if (sql === 'DELETE FROM notes') notes = 0;
      return { rowsAffected: 0 };
    },
    async query<T>(sql: string, params: unknown[] = []) {
      if (sql.includes('WHERE key = ?')) {
        const v = snapshot.get(String(params[0]));
        return (v === undefined ? [] : [{ value: v }]) as T[];
      }
      if (sql.startsWith('SELECT key, value')) return [...snapshot].map(([key, value]) => ({ key, value })) as T[];
      if (sql.includes('FROM notes')) return (notes ? [{ 1: 1 }] : []) as T[];
      return [] as T[];
    },
  };
  const db = { ...handle, isReady: true, open: async () => true, close: async () => undefined, getSchemaVersion: async () => 2, transaction: (step: (tx: TxHandle) => Promise<unknown>) => step(handle) };
  return { db: db as unknown as LocalDbAdapter, statements, snapshot };
}

describe('AuthService (desktop)', () => {
  let fake: ReturnType<typeof installFakeKeychainDesktop>;
  let tokenFetch: ReturnType<typeof fakeFetch>;
  let refreshAnswer: () => Response | Promise<Response>;
  let online: ReturnType<typeof signal<boolean>>;
  let local: ReturnType<typeof recordingDb>;

  function setUp(): AuthService {
    TestBed.configureTestingModule({
      providers: [
        provideRouter([{ path: '**', component: Blank }]),
        { provide: SERVICE_CONFIG, useValue: TEST_CONFIG },
        { provide: NetworkService, useValue: { isOnline: online.asReadonly(), recheck: async () => online() } },
      ],
    });
    tokenFetch = fakeFetch(() => refreshAnswer());
    TestBed.inject(OidcClient).fetch = tokenFetch;
    return TestBed.inject(AuthService);
  }

  beforeEach(() => {
    for (const level of ['info', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => undefined);
    fake = installFakeKeychainDesktop();
    localStorage.clear();
    online = signal(true);
    local = recordingDb();
    const original = userDataDb.get;
    userDataDb.get = async () => local.db;
    onTestFinished(() => {
      userDataDb.get = original;
    });
    refreshAnswer = () => jsonResponse({ access_token: makeToken({ jti: 'n' }), refresh_token: 'r-next' });
  });
  afterEach(() => {
    vi.useRealTimers();
    fake.uninstall();
    TestBed.resetTestingModule();
  });

  it('starts offline from the snapshot without any exchange', async () => {
    online.set(false);
    localStorage.setItem(SNAPSHOT_KEY, JSON.stringify({ id: 'user-1', email: 'ada@example.org', firstName: 'Ada', lastName: '', avatarUrl: null, companyId: 'c', roles: [] }));
    const auth = setUp();
    await auth.ready;
    expect(auth.ssoChecked()).toBe(true);
    expect(auth.user()?.id).toBe('user-1');
    expect(auth.offlineMode()).toBe(true);
    expect(auth.getAccessToken()).toBeNull();
    expect(tokenFetch.calls).toHaveLength(0);
  });

  it('starts signed out without snapshot or refresh token, asking nobody', async () => {
    const auth = setUp();
    await auth.ready;
    expect(auth.ssoChecked()).toBe(true);
    expect(auth.isAuthenticated()).toBe(false);
    expect(tokenFetch.calls).toHaveLength(0);
  });

  it('restores the stored session at start-up with one refresh', async () => {
    let auth = setUp();
    await auth.ready;
    await auth.installNativeAuthorization({ accessToken: makeToken(), refreshToken: 'r1' });
    TestBed.resetTestingModule();
    localStorage.removeItem(SNAPSHOT_KEY);
    local.snapshot.delete('user');
    auth = setUp();
    await auth.ready;
    expect(tokenFetch.calls.map((c) => c.body.get('refresh_token'))).toEqual(['r1']);
    expect(auth.user()?.email).toBe('ada@example.org');
    expect(auth.offlineMode()).toBe(false);
    expect(auth.getRefreshToken()).toBe('r-next');
  });

  it('retries a refresh after 1 s and 2 s on transport failures, then turns offline mode on', async () => {
    const auth = setUp();
    await auth.ready;
    await auth.installNativeAuthorization({ accessToken: makeToken(), refreshToken: 'r1' });
    const times: number[] = [];
    refreshAnswer = () => {
      times.push(Date.now());
      throw new TypeError('Failed to fetch');
    };
    vi.useFakeTimers({ now: 1_000_000, toFake: ['setTimeout', 'clearTimeout', 'Date'] });
    auth.scheduleRefreshAfterLogin(makeToken({ exp: Math.floor(Date.now() / 1000) + 100 }));
    await vi.advanceTimersByTimeAsync(10_000 + 3_000 + 50);
    expect(times.map((t) => t - 1_000_000)).toEqual([10_000, 11_000, 13_000]);
    expect(auth.offlineMode()).toBe(true);
    expect(auth.isAuthenticated()).toBe(true);
  });

  it('ends the session at once on invalid_grant, keeping the notes', async () => {
    const auth = setUp();
    await auth.ready;
    await auth.installNativeAuthorization({ accessToken: makeToken(), refreshToken: 'r1' });
    refreshAnswer = () => jsonResponse({ error: 'invalid_grant' }, 400);
    const navigate = vi.spyOn(TestBed.inject(Router), 'navigateByUrl');
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    auth.scheduleRefreshAfterLogin(makeToken({ exp: Math.floor(Date.now() / 1000) + 100 }));
    await vi.advanceTimersByTimeAsync(10_050);
    expect(tokenFetch.calls).toHaveLength(1);
    expect(auth.isAuthenticated()).toBe(false);
    expect(navigate).toHaveBeenCalledWith('/login');
    expect(local.statements).not.toContain('DELETE FROM notes');
    expect(localStorage.getItem(SNAPSHOT_KEY)).toBeNull();
    expect(local.snapshot.has('user')).toBe(false);
  });

  it('wipes the local data when another user signs in, not when the same user signs in again', async () => {
    const auth = setUp();
    await auth.ready;
    await auth.installNativeAuthorization({ accessToken: makeToken({ sub: 'user-1' }), refreshToken: 'r1' });
    expect(local.statements).not.toContain('DELETE FROM notes');
    await auth.installNativeAuthorization({ accessToken: makeToken({ sub: 'user-2', email: 'b@x.org' }), refreshToken: 'r2' });
    expect(local.statements.filter((s) => s === 'DELETE FROM notes')).toHaveLength(1);
    expect(local.snapshot.get('owner_id')).toBe('user-2');
    expect(fake.keychain.has('wexly.native.v2/production/https%3A%2F%2Fid.test/wexly-native|user-1')).toBe(false);
    await auth.installNativeAuthorization({ accessToken: makeToken({ sub: 'user-2', email: 'b@x.org' }), refreshToken: 'r3' });
    expect(local.statements.filter((s) => s === 'DELETE FROM notes')).toHaveLength(1);
    expect(auth.user()?.id).toBe('user-2');
  });

  it('wipes notes left by an unknown owner before the first sign-in', async () => {
    local = recordingDb(3);
    const auth = setUp();
    await auth.ready;
    await auth.installNativeAuthorization({ accessToken: makeToken({ sub: 'user-9' }), refreshToken: 'r1' });
    expect(local.statements).toContain('DELETE FROM notes');
    expect(local.snapshot.get('owner_id')).toBe('user-9');
  });

  it('takes a token from another page only when it is this session’s', async () => {
    const auth = setUp();
    await auth.ready;
    const mine = makeToken();
    await auth.installNativeAuthorization({ accessToken: mine, refreshToken: 'r1' });
    auth.onChannelMessage({ type: 'TOKEN_REFRESHED', accessToken: makeToken({ sub: 'intruder' }), refreshToken: 'x' });
    auth.onChannelMessage({ type: 'TOKEN_REFRESHED', accessToken: makeToken({ iss: 'https://evil.test' }), refreshToken: 'x' });
    auth.onChannelMessage({ type: 'TOKEN_REFRESHED', accessToken: makeToken({ aud: 'other' }), refreshToken: 'x' });
    expect(auth.getAccessToken()).toBe(mine);
    const next = makeToken({ jti: 'other-tab' });
    auth.onChannelMessage({ type: 'TOKEN_REFRESHED', accessToken: next, refreshToken: 'r-tab' });
    expect(auth.getAccessToken()).toBe(next);
    expect(auth.getRefreshToken()).toBe('r-tab');
  });
});

describe('a desktop session after a sleep past the token life', () => {
  const START = Date.parse('2026-03-01T09:00:00Z');
  let online: ReturnType<typeof signal<boolean>>;
  let fake: ReturnType<typeof installFakeKeychainDesktop>;

  async function slept() {
    for (const level of ['info', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => undefined);
    fake = installFakeKeychainDesktop();
    localStorage.clear();
    const local = recordingDb();
    const original = userDataDb.get;
    userDataDb.get = async () => local.db;
    onTestFinished(() => {
      userDataDb.get = original;
      fake.uninstall();
      vi.useRealTimers();
      TestBed.resetTestingModule();
    });
    vi.useFakeTimers({ now: START, toFake: ['Date'] });
    TestBed.configureTestingModule({
      providers: [
        provideRouter([
          { path: '', component: Blank },
          { path: 'sync', component: Blank, canActivate: [authGuard] },
          { path: 'access-required', component: Blank },
        ]),
        { provide: SERVICE_CONFIG, useValue: TEST_CONFIG },
        { provide: NetworkService, useValue: { isOnline: online.asReadonly(), recheck: async () => online() } },
      ],
    });
    const member = { appRoles: { wexly: { role: 'member' } } };
    const refreshes = fakeFetch(() => jsonResponse({ access_token: makeToken({ ...member, jti: 'after-sleep' }), refresh_token: 'r2' }));
    TestBed.inject(OidcClient).fetch = refreshes;
    const launcher = fakeFetch(() => jsonResponse({ apps: [{ appId: 'wexly', hasAccess: true }] }));
    const access = TestBed.inject(AccessService);
    access.fetch = launcher;
    const auth = TestBed.inject(AuthService);
    await auth.ready;
    await auth.installNativeAuthorization({ accessToken: makeToken({ ...member, exp: Math.floor(START / 1000) + 30 }), refreshToken: 'r1' });
    // The machine sleeps for 45 s: no timer runs, the clock jumps past the token's expiry.
    vi.setSystemTime(START + 45_000);
    return { auth, access, refreshes, launcher, router: TestBed.inject(Router), authz: TestBed.inject(Authz) };
  }

  beforeEach(() => {
    online = signal(true);
  });

  it('online: one refresh serves the guard, the permission check and the launcher, and the page opens', async () => {
    const { auth, access, refreshes, launcher, router, authz } = await slept();
    const [opened, apps] = await Promise.all([router.navigateByUrl('/sync'), access.fetchLauncher(true), auth.freshClaims()]);
    expect(opened).toBe(true);
    expect(router.url).toBe('/sync');
    expect(refreshes.calls).toHaveLength(1);
    expect(authz.can('wexly:notes.create')).toBe(true);
    expect(apps?.get('wexly')?.hasAccess).toBe(true);
    expect(launcher.calls[0].init.headers).toMatchObject({ Authorization: `Bearer ${auth.getAccessToken()}` });
    expect(auth.offlineMode()).toBe(false);
  });

  it('offline: offline mode, the page opens and the permissions hold, without any request', async () => {
    const { auth, refreshes, router, authz } = await slept();
    online.set(false);
    expect(await router.navigateByUrl('/sync')).toBe(true);
    expect(router.url).toBe('/sync');
    expect(auth.offlineMode()).toBe(true);
    expect(authz.can('wexly:notes.create')).toBe(true);
    expect(auth.isAuthenticated()).toBe(true);
    expect(refreshes.calls).toHaveLength(0);
  });
});
