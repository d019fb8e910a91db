import { TestBed } from '@angular/core/testing';

import { SERVICE_CONFIG } from '../config/service-config';
import { installFakeKeychainDesktop, makeToken, TEST_CONFIG } from '../../testing/auth-fakes';
import {
  ACCESS_TOKEN,
  ACTIVE_SUBJECT_KEY,
  CONSUMED_ACCOUNT,
  Keychain,
  keychainServiceName,
  LEGACY_MIGRATED_KEY,
  LOGOUT_PENDING_KEY,
  REFRESH_TOKEN,
} from './keychain';

const SERVICE = 'wexly.native.v2/production/https%3A%2F%2Fid.test/wexly-native';

describe('Keychain', () => {
  let fake: ReturnType<typeof installFakeKeychainDesktop>;
  const item = (account: string) => fake.keychain.get(`${SERVICE}|${account}`);
  const vault = () => {
    TestBed.configureTestingModule({ providers: [{ provide: SERVICE_CONFIG, useValue: TEST_CONFIG }] });
    return TestBed.inject(Keychain);
  };

  beforeEach(() => {
    fake = installFakeKeychainDesktop();
    localStorage.clear();
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  });
  afterEach(() => {
    fake.uninstall();
    TestBed.resetTestingModule();
  });

  it('names the keychain service after the issuer without its trailing slash', () => {
    expect(keychainServiceName('https://id.test/')).toBe(SERVICE);
    expect(vault().service).toBe(SERVICE);
  });

  it.each([
    ['audience text', { aud: 'wexly-native' }, 'r', null],
    ['audience list without the client', { aud: ['x'] }, 'r', 'native token failed issuer/subject/audience/expiration validation'],
    ['no subject', { sub: undefined }, 'r', 'native token failed issuer/subject/audience/expiration validation'],
    ['issuer with trailing slash', { iss: 'https://id.test/' }, 'r', null],
    ['other issuer', { iss: 'https://evil.test' }, 'r', 'native token issuer mismatch'],
    ['expired', { exp: Math.floor(Date.now() / 1000) - 5 }, 'r', 'native token is already expired'],
    ['no refresh token', {}, '', 'native token response omitted the rotating refresh token'],
  ])('commitTokenGeneration: %s', async (_name, claims, refresh, error) => {
    const commit = vault().commitTokenGeneration(makeToken(claims), refresh);
    if (error) {
      await expect(commit).rejects.toThrow(error);
      expect(fake.keychain.size).toBe(0);
    } else {
      await expect(commit).resolves.toBeTruthy();
    }
  });

  it('stores the envelope with its ten fields in order, a new generation each time, and fills memory', async () => {
    const k = vault();
    const exp = Math.floor(Date.now() / 1000) + 600;
    const token = makeToken({ exp, aud: ['wexly-native', 'other'] });
    await k.commitTokenGeneration(token, 'r1');
    const stored = JSON.parse(item('user-1')!);
    expect(Object.keys(stored)).toEqual(['version', 'issuer', 'clientId', 'subject', 'audience', 'accessToken', 'refreshToken', 'expiresAt', 'generation', 'updatedAt']);
    expect(stored).toMatchObject({ version: 2, issuer: 'https://id.test', clientId: 'wexly-native', subject: 'user-1', audience: ['wexly-native', 'other'], refreshToken: 'r1' });
    expect(stored.expiresAt).toBe(new Date(exp * 1000).toISOString());
    expect(stored.generation).toMatch(/^[0-9a-f]{32}$/);
    await k.commitTokenGeneration(token, 'r2');
    expect(JSON.parse(item('user-1')!).generation).not.toBe(stored.generation);
    expect(localStorage.getItem(ACTIVE_SUBJECT_KEY)).toBe('user-1');
    expect(k.getItem(ACCESS_TOKEN)).toBe(token);
    expect(k.getItem(REFRESH_TOKEN)).toBe('r2');
    expect(JSON.stringify(localStorage)).not.toContain(token);
  });

  describe('start-up', () => {
    async function storedSession(): Promise<string> {
      const k = vault();
      const token = makeToken();
      await k.commitTokenGeneration(token, 'r1');
      TestBed.resetTestingModule();
      return token;
    }

    it('restores a valid envelope into memory', async () => {
      const token = await storedSession();
      const k = vault();
      await k.initialize();
      expect(k.getItem(ACCESS_TOKEN)).toBe(token);
      expect(k.currentSubject).toBe('user-1');
    });

    it('finishes an interrupted sign-out first, deleting even a valid envelope', async () => {
      await storedSession();
      localStorage.setItem(LOGOUT_PENDING_KEY, '1');
      localStorage.setItem('access_token', 'legacy');
      const k = vault();
      await k.initialize();
      expect(item('user-1')).toBeUndefined();
      expect(k.getItem(ACCESS_TOKEN)).toBeNull();
      expect(localStorage.getItem(ACTIVE_SUBJECT_KEY)).toBeNull();
      expect(localStorage.getItem(LOGOUT_PENDING_KEY)).toBeNull();
      expect(localStorage.getItem('access_token')).toBeNull();
    });

    it('discards an envelope whose expiresAt is one millisecond off the token', async () => {
      await storedSession();
      const stored = JSON.parse(item('user-1')!);
      stored.expiresAt = new Date(Date.parse(stored.expiresAt) + 1).toISOString();
      fake.keychain.set(`${SERVICE}|user-1`, JSON.stringify(stored));
      const k = vault();
      await k.initialize();
      expect(item('user-1')).toBeUndefined();
      expect(localStorage.getItem(ACTIVE_SUBJECT_KEY)).toBeNull();
      expect(k.getItem(ACCESS_TOKEN)).toBeNull();
    });

    it('discards an unreadable session when the keychain read fails', async () => {
      await storedSession();
      fake.answers['secure_storage_get'] = () => {
        throw 'locked';
      };
      const k = vault();
      await k.initialize();
      expect(console.warn).toHaveBeenCalledWith('[Keychain] discarded an unreadable native session');
      expect(localStorage.getItem(ACTIVE_SUBJECT_KEY)).toBeNull();
    });

    it('moves legacy tokens once and erases them', async () => {
      const token = makeToken({ sub: 'old-user' });
      localStorage.setItem('access_token', token);
      localStorage.setItem('refresh_token', 'legacy-refresh');
      localStorage.setItem('currentUser', '{}');
      const k = vault();
      await k.initialize();
      expect(JSON.parse(item('old-user')!).refreshToken).toBe('legacy-refresh');
      expect(k.getItem(ACCESS_TOKEN)).toBe(token);
      expect(localStorage.getItem(LEGACY_MIGRATED_KEY)).toBe('1');
      expect(['access_token', 'refresh_token', 'currentUser'].map((key) => localStorage.getItem(key))).toEqual([null, null, null]);
    });

    it('runs once and is tried again after a failure', async () => {
      localStorage.setItem(LOGOUT_PENDING_KEY, '1');
      localStorage.setItem(ACTIVE_SUBJECT_KEY, 'user-1');
      let fail = true;
      fake.answers['secure_storage_remove'] = () => {
        if (fail) throw 'busy';
      };
      const k = vault();
      await expect(k.initialize()).rejects.toThrow('busy');
      fail = false;
      await expect(k.initialize()).resolves.toBeUndefined();
      expect(localStorage.getItem(LOGOUT_PENDING_KEY)).toBeNull();
    });
  });

  it('keeps the tombstone when deleting the session fails', async () => {
    const k = vault();
    await k.commitTokenGeneration(makeToken(), 'r1');
    fake.answers['secure_storage_remove'] = () => {
      throw 'locked';
    };
    await expect(k.clearNativeSession()).rejects.toThrow('locked');
    expect(localStorage.getItem(LOGOUT_PENDING_KEY)).toBe('1');
    expect(k.getItem(ACCESS_TOKEN)).toBeNull();
  });

  it('reads the last 20 consumed callbacks and writes 20 after adding one', async () => {
    const k = vault();
    const states = Array.from({ length: 25 }, (_, i) => `s${i}`);
    fake.keychain.set(`${SERVICE}|${CONSUMED_ACCOUNT}`, JSON.stringify(states));
    expect([...(await k.readConsumedCallbacks())]).toEqual(states.slice(5));
    await k.markCallbackConsumed('new');
    const written = JSON.parse(item(CONSUMED_ACCOUNT)!);
    expect(written).toHaveLength(20);
    expect(written.at(-1)).toBe('new');
    expect(written[0]).toBe('s6');
  });

  it('deletes a consumed list that does not parse and reads it as empty', async () => {
    fake.keychain.set(`${SERVICE}|${CONSUMED_ACCOUNT}`, 'not json');
    expect((await vault().readConsumedCallbacks()).size).toBe(0);
    expect(item(CONSUMED_ACCOUNT)).toBeUndefined();
  });
});
