import { inject, Injectable } from '@angular/core';

import { SERVICE_CONFIG } from '../config/service-config';
import { NativeBridge } from '../native/native-bridge';
import { iosRuntime, isDesktopRuntime, runtimeKind } from '../native/runtime';
import { audienceList, decodeToken } from './jwt';

export const NATIVE_CLIENT_ID = 'wexly-native';
export const PENDING_ACCOUNT = '__pending_pkce__';
export const CONSUMED_ACCOUNT = '__consumed_callbacks__';
export const CONSUMED_KEEP = 20;

export const ACTIVE_SUBJECT_KEY = 'wexly.native.v2.active-subject';
export const LOGOUT_PENDING_KEY = 'wexly.native.v2.logout-pending';
export const LEGACY_MIGRATED_KEY = 'wexly.native.v2.legacy-migrated';
export const LEGACY_KEYS = ['access_token', 'refresh_token', 'currentUser', 'expiration'] as const;

/** The working tokens' names in the memory copy. */
export const ACCESS_TOKEN = 'access_token';
export const REFRESH_TOKEN = 'refresh_token';
export const EXPIRATION = 'expiration';

/** A stored token set, one per subject. The field order is part of the stored format. */
export interface TokenEnvelope {
  version: 2;
  issuer: string;
  clientId: typeof NATIVE_CLIENT_ID;
  subject: string;
  audience: string[];
  accessToken: string;
  refreshToken: string;
  expiresAt: string;
  generation: string;
  updatedAt: string;
}

/** A sign-in started in the system browser and not completed yet. */
export interface PendingAuthorization {
  codeVerifier: string;
  state: string;
  returnTo: string;
  createdAt: number;
}

/** Where the keychain items are kept: the desktop shell or the iOS edition's plugin. */
export interface SecureStore {
  get(service: string, account: string): Promise<string | null>;
  set(service: string, account: string, value: string): Promise<void>;
  remove(service: string, account: string): Promise<void>;
}

interface IosSecureStoragePlugin {
  get?(o: { service: string; account: string }): Promise<{ value?: string | null }>;
  set?(o: { service: string; account: string; value: string }): Promise<void>;
  remove?(o: { service: string; account: string }): Promise<void>;
}

function iosStore(): SecureStore {
  const plugin = () => {
    const p = iosRuntime()?.Plugins?.['WexlySecureStorage'] as IosSecureStoragePlugin | undefined;
    if (!p) throw new Error('iOS Keychain plugin is unavailable');
    return p;
  };
  const op = <K extends keyof IosSecureStoragePlugin>(name: K) => {
    const fn = plugin()[name];
    if (typeof fn !== 'function') throw new Error('iOS Keychain plugin is unavailable');
    return fn.bind(plugin()) as NonNullable<IosSecureStoragePlugin[K]>;
  };
  return {
    async get(service, account) {
      const answer = await op('get')({ service, account });
      return typeof answer?.value === 'string' ? answer.value : null;
    },
    set: async (service, account, value) => op('set')({ service, account, value }),
    remove: async (service, account) => op('remove')({ service, account }),
  };
}

/** The keychain service name for an issuer: the issuer URL-encoded between the version and the client. */
export function keychainServiceName(issuer: string): string {
  return `wexly.native.v2/production/${encodeURIComponent(issuer.replace(/\/+$/, ''))}/${NATIVE_CLIENT_ID}`;
}

const trimIssuer = (iss: string) => iss.replace(/\/+$/, '');

/** Local storage that never throws: errors read as absent and writes are skipped. */
export const safeStorage = {
  get(key: string): string | null {
    try {
      return localStorage.getItem(key);
    } catch {
      return null;
    }
  },
  set(key: string, value: string): void {
    try {
      localStorage.setItem(key, value);
    } catch {
      // Storage is unavailable; the marker is skipped.
    }
  },
  remove(key: string): void {
    try {
      localStorage.removeItem(key);
    } catch {
      // Storage is unavailable.
    }
  },
};

function randomHex(bytes: number): string {
  const b = crypto.getRandomValues(new Uint8Array(bytes));
  return Array.from(b, (x) => x.toString(16).padStart(2, '0')).join('');
}

/**
 * The native runtimes' credential vault: token sets in the system keychain, a working copy in memory, and
 * local-storage markers that make sign-out survive a crash. Tokens never reach local storage.
 */
@Injectable({ providedIn: 'root' })
export class Keychain {
  private readonly bridge = inject(NativeBridge);
  private readonly issuer = trimIssuer(inject(SERVICE_CONFIG).oidcIssuer);
  readonly service = keychainServiceName(this.issuer);

  private readonly memory = new Map<string, string>();
  private subject: string | null = null;
  private started: Promise<void> | null = null;

  /** The storage backend: the desktop shell's commands, else the iOS plugin. Replaceable for tests. */
  store: SecureStore = {
    get: (s, a) => (isDesktopRuntime() ? this.bridge.secureStorageGet(s, a) : iosStore().get(s, a)),
    set: (s, a, v) => (isDesktopRuntime() ? this.bridge.secureStorageSet(s, a, v) : iosStore().set(s, a, v)),
    remove: (s, a) => (isDesktopRuntime() ? this.bridge.secureStorageRemove(s, a) : iosStore().remove(s, a)),
  };

  get isNative(): boolean {
    return runtimeKind() !== 'web';
  }

  get currentSubject(): string | null {
    return this.subject;
  }

  /** Runs the start-up steps once; a failed start-up is tried again on the next call. */
  initialize(): Promise<void> {
    if (!this.isNative) return Promise.resolve();
    this.started ??= this.startUp().catch((e) => {
      this.started = null;
      throw e;
    });
    return this.started;
  }

  getItem(key: string): string | null {
    if (!this.isNative) return null;
    return this.memory.get(key) ?? null;
  }

  setItem(key: string, value: string): void {
    if (this.isNative) this.memory.set(key, value);
  }

  removeItem(key: string): void {
    this.memory.delete(key);
  }

  clear(): void {
    this.memory.clear();
  }

  /** Validates a token set and stores it under its subject. */
  async commitTokenGeneration(accessToken: string, refreshToken: string): Promise<TokenEnvelope> {
    if (!this.isNative) throw new Error('native token commit requested in web runtime');
    const claims = decodeToken(accessToken);
    const iss = typeof claims?.iss === 'string' ? claims.iss : '';
    const sub = typeof claims?.sub === 'string' ? claims.sub : '';
    const exp = claims?.exp;
    if (!iss || !sub || typeof exp !== 'number' || !Number.isFinite(exp) || !audienceList(claims?.aud).includes(NATIVE_CLIENT_ID)) {
      throw new Error('native token failed issuer/subject/audience/expiration validation');
    }
    if (trimIssuer(iss) !== this.issuer) throw new Error('native token issuer mismatch');
    if (exp * 1000 <= Date.now()) throw new Error('native token is already expired');
    if (!refreshToken) throw new Error('native token response omitted the rotating refresh token');
    const envelope: TokenEnvelope = {
      version: 2,
      issuer: trimIssuer(iss),
      clientId: NATIVE_CLIENT_ID,
      subject: sub,
      audience: audienceList(claims?.aud),
      accessToken,
      refreshToken,
      expiresAt: new Date(exp * 1000).toISOString(),
      generation: randomHex(16),
      updatedAt: new Date().toISOString(),
    };
    // A sign-out whose keychain delete failed may still leave another subject's token set behind: finish it first.
    const stale = safeStorage.get(ACTIVE_SUBJECT_KEY);
    if (safeStorage.get(LOGOUT_PENDING_KEY) === '1' && stale && stale !== sub) {
      await this.store.remove(this.service, stale);
    }
    await this.store.set(this.service, sub, JSON.stringify(envelope));
    this.subject = sub;
    safeStorage.set(ACTIVE_SUBJECT_KEY, sub);
    safeStorage.remove(LOGOUT_PENDING_KEY);
    this.fillMemory(envelope);
    return envelope;
  }

  /** Deletes the current session; a failed delete leaves the tombstone for the next start-up. */
  async clearNativeSession(): Promise<void> {
    if (!this.isNative) return;
    const subject = this.subject ?? safeStorage.get(ACTIVE_SUBJECT_KEY);
    this.memory.clear();
    safeStorage.set(LOGOUT_PENDING_KEY, '1');
    if (subject) await this.store.remove(this.service, subject);
    this.subject = null;
    safeStorage.remove(ACTIVE_SUBJECT_KEY);
    safeStorage.remove(LOGOUT_PENDING_KEY);
    eraseLegacyKeys();
  }

  writePendingAuthorization(json: string): Promise<void> {
    return this.store.set(this.service, PENDING_ACCOUNT, json);
  }

  async readPendingAuthorization(): Promise<PendingAuthorization | null> {
    return parsePending(await this.store.get(this.service, PENDING_ACCOUNT));
  }

  clearPendingAuthorization(): Promise<void> {
    return this.store.remove(this.service, PENDING_ACCOUNT);
  }

  async readConsumedCallbacks(): Promise<Set<string>> {
    const raw = await this.store.get(this.service, CONSUMED_ACCOUNT);
    if (raw == null) return new Set();
    try {
      const list = JSON.parse(raw) as unknown;
      if (!Array.isArray(list)) throw new Error('not a list');
      return new Set(list.filter((s): s is string => typeof s === 'string').slice(-CONSUMED_KEEP));
    } catch {
      await this.store.remove(this.service, CONSUMED_ACCOUNT).catch(() => undefined);
      return new Set();
    }
  }

  async markCallbackConsumed(state: string): Promise<void> {
    const set = await this.readConsumedCallbacks();
    set.delete(state);
    set.add(state);
    await this.store.set(this.service, CONSUMED_ACCOUNT, JSON.stringify([...set].slice(-CONSUMED_KEEP)));
  }

  private fillMemory(envelope: TokenEnvelope): void {
    this.memory.set(ACCESS_TOKEN, envelope.accessToken);
    this.memory.set(REFRESH_TOKEN, envelope.refreshToken);
    this.memory.set(EXPIRATION, envelope.expiresAt);
  }

  private async startUp(): Promise<void> {
    // 1. An unfinished sign-out is completed before anything else.
    if (safeStorage.get(LOGOUT_PENDING_KEY) === '1') {
      const subject = safeStorage.get(ACTIVE_SUBJECT_KEY);
      if (subject) await this.store.remove(this.service, subject);
      safeStorage.remove(ACTIVE_SUBJECT_KEY);
      safeStorage.remove(LOGOUT_PENDING_KEY);
      eraseLegacyKeys();
      return;
    }
    // 2. Tokens of earlier versions move to the keychain once.
    if (safeStorage.get(LEGACY_MIGRATED_KEY) === '1') {
      eraseLegacyKeys();
    } else {
      const legacy = await gatherLegacy();
      if (legacy.access && legacy.refresh) {
        try {
          await this.commitTokenGeneration(legacy.access, legacy.refresh);
        } catch {
          // Unusable legacy tokens are dropped; the user signs in again.
        }
      }
      eraseLegacyKeys();
      safeStorage.set(LEGACY_MIGRATED_KEY, '1');
    }
    // 3.–5. The active envelope.
    const subject = safeStorage.get(ACTIVE_SUBJECT_KEY);
    if (!subject) return;
    let raw: string | null;
    try {
      raw = await this.store.get(this.service, subject);
    } catch {
      this.subject = null;
      this.memory.clear();
      safeStorage.remove(ACTIVE_SUBJECT_KEY);
      await this.store.remove(this.service, subject).catch(() => undefined);
      console.warn('[Keychain] discarded an unreadable native session');
      return;
    }
    if (raw == null) {
      safeStorage.remove(ACTIVE_SUBJECT_KEY);
      return;
    }
    const envelope = this.validEnvelope(raw, subject);
    if (!envelope) {
      await this.store.remove(this.service, subject).catch(() => undefined);
      safeStorage.remove(ACTIVE_SUBJECT_KEY);
      this.memory.clear();
      return;
    }
    this.subject = subject;
    this.fillMemory(envelope);
  }

  private validEnvelope(raw: string, subject: string): TokenEnvelope | null {
    let e: Partial<TokenEnvelope>;
    try {
      e = JSON.parse(raw) as Partial<TokenEnvelope>;
    } catch {
      return null;
    }
    if (!e || typeof e !== 'object') return null;
    if (e.version !== 2 || e.clientId !== NATIVE_CLIENT_ID || e.subject !== subject) return null;
    if (typeof e.issuer !== 'string' || trimIssuer(e.issuer) !== this.issuer) return null;
    if (!Array.isArray(e.audience) || !e.audience.includes(NATIVE_CLIENT_ID)) return null;
    if (typeof e.accessToken !== 'string' || typeof e.refreshToken !== 'string' || e.refreshToken === '') return null;
    if (typeof e.expiresAt !== 'string') return null;
    const claims = decodeToken(e.accessToken);
    if (!claims || typeof claims.iss !== 'string' || trimIssuer(claims.iss) !== this.issuer) return null;
    if (claims.sub !== subject || !audienceList(claims.aud).includes(NATIVE_CLIENT_ID)) return null;
    if (typeof claims.exp !== 'number' || Date.parse(e.expiresAt) !== claims.exp * 1000) return null;
    return e as TokenEnvelope;
  }
}

export function parsePending(raw: string | null): PendingAuthorization | null {
  if (raw == null) return null;
  try {
    const p = JSON.parse(raw) as Partial<PendingAuthorization> | null;
    if (!p || typeof p.codeVerifier !== 'string' || typeof p.state !== 'string' || typeof p.createdAt !== 'number') return null;
    return {
      codeVerifier: p.codeVerifier,
      state: p.state,
      returnTo: typeof p.returnTo === 'string' && p.returnTo ? p.returnTo : '/dashboard',
      createdAt: p.createdAt,
    };
  } catch {
    return null;
  }
}

interface IosPreferences {
  get?(o: { key: string }): Promise<{ value?: string | null }>;
  remove?(o: { key: string }): Promise<void>;
}

function iosPreferences(): IosPreferences | null {
  return (iosRuntime()?.Plugins?.['Preferences'] as IosPreferences | undefined) ?? null;
}

async function gatherLegacy(): Promise<{ access: string | null; refresh: string | null }> {
  let access = safeStorage.get('access_token');
  let refresh = safeStorage.get('refresh_token');
  const prefs = iosPreferences();
  if (prefs?.get) {
    try {
      const a = (await prefs.get({ key: 'access_token' }))?.value;
      const r = (await prefs.get({ key: 'refresh_token' }))?.value;
      if (typeof a === 'string' && a) access = a;
      if (typeof r === 'string' && r) refresh = r;
    } catch {
      // No preferences store.
    }
  }
  return { access, refresh };
}

function eraseLegacyKeys(): void {
  for (const key of LEGACY_KEYS) safeStorage.remove(key);
  const prefs = iosPreferences();
  if (prefs?.remove) for (const key of LEGACY_KEYS) void prefs.remove({ key }).catch(() => undefined);
}
