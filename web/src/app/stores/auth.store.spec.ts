import { TestBed } from '@angular/core/testing';
import { Observable } from 'rxjs';

import type { SessionUser } from '../auth/session-user';
import type { ServiceTestbed } from '../../testing/service-testbed';
import { storeProviders, TestSession } from '../../testing/store-session';
import { AuthStore, displayNameOf, initialsOf } from './auth.store';

const user = (fields: Partial<SessionUser>): SessionUser => ({
  id: 'u1', email: 'ada@wexly.test', firstName: '', lastName: '', avatarUrl: null, companyId: '', roles: [], ...fields,
});

describe('account display helpers', () => {
  it.each([
    ['both names', { firstName: 'Ada', lastName: 'Lovelace' }, 'Ada Lovelace', 'AL'],
    ['lower-case names', { firstName: 'ada', lastName: 'lovelace' }, 'ada lovelace', 'AL'],
    ['only a first name', { firstName: 'Ada' }, 'ada@wexly.test', 'A'],
    ['only a last name', { lastName: 'Lovelace', email: 'lovelace@wexly.test' }, 'lovelace@wexly.test', 'L'],
    ['no names', { email: 'zed@wexly.test' }, 'zed@wexly.test', 'Z'],
    ['names outside the Basic Multilingual Plane', { firstName: '𝒜da', lastName: 'Émile' }, '𝒜da Émile', '𝒜É'],
  ])('%s', (_case, fields, name, initials) => {
    expect(displayNameOf(user(fields))).toBe(name);
    expect(initialsOf(user(fields))).toBe(initials);
  });

  it('are empty without a user', () => {
    expect([displayNameOf(null), initialsOf(null)]).toEqual(['', '']);
  });
});

describe('AuthStore', () => {
  let session: TestSession;
  let store: AuthStore;

  beforeEach(() => {
    session = new TestSession();
    TestBed.configureTestingModule({ providers: storeProviders({ apiBaseUrl: 'http://127.0.0.1:9/api' } as ServiceTestbed, session, []) });
    store = TestBed.inject(AuthStore);
  });
  afterEach(() => TestBed.resetTestingModule());

  it('mirrors the session user and its roles', () => {
    expect([store.isAuthenticated(), store.userDisplayName(), store.companyId()]).toEqual([false, '', null]);
    session.user.set(user({ firstName: 'Ada', lastName: 'Lovelace', companyId: 'c1', roles: ['admin', 'member'] }));
    expect([store.isAuthenticated(), store.userDisplayName(), store.userInitials(), store.companyId()]).toEqual([true, 'Ada Lovelace', 'AL', 'c1']);
    expect([store.hasRole('admin'), store.hasRole('owner')]).toEqual([true, false]);
    expect([store.hasAnyRole(['owner', 'member']), store.hasAnyRole(['owner']), store.hasAnyRole([])]).toEqual([true, false, false]);
  });

  it('logout signs out through the session service and clears the user and error', async () => {
    session.user.set(user({}));
    await store.logout();
    expect([session.logoutCalls, store.user(), store.error()]).toEqual([1, null, null]);
  });

  it('logoutAll clears at once without waiting for the sign-out', () => {
    session.user.set(user({}));
    session.logoutAll = () => {
      session.logoutAllCalls++;
      return new Observable<void>(() => undefined);
    };
    store.logoutAll();
    expect([session.logoutAllCalls, store.user()]).toEqual([1, null]);
  });

  it('syncWithAuthService copies the current user again', () => {
    session.user.set(user({ id: 'u2' }));
    // A sign-out that has not reached the session service yet: the store shows nobody meanwhile.
    session.logoutAll = () => new Observable<void>(() => undefined);
    store.logoutAll();
    expect(store.user()).toBeNull();
    store.syncWithAuthService();
    expect(store.user()?.id).toBe('u2');
  });
});
