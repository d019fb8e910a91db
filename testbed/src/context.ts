// What every route module shares: settings, the store, the clock and the signing key.
import { createPrivateKey, createPublicKey, type KeyObject } from 'node:crypto';
import type { DB } from './db.ts';

export interface Settings {
  host: string;
  port: number;
  dataDir: string;
  /** Issuer written into access tokens; the testbed's own origin unless set. */
  issuer: string | null;
  /** Seeded users' passwords by user key ("ADA", "GRACE"). */
  passwords: Record<string, string>;
  accessTokenTtlSeconds: number;
  countryCode: string;
  bodyLimitBytes: number;
  /** Built front end served at "/", or null. */
  webDir: string | null;
  syncPageSize: number;
  quiet: boolean;
}

export class Clock {
  private offset = 0;
  now(): number {
    return Date.now() + this.offset;
  }
  set(nowMs: number): void {
    this.offset = nowMs - Date.now();
  }
  advance(ms: number): void {
    this.offset += ms;
  }
  reset(): void {
    this.offset = 0;
  }
}

export class Context {
  origin = '';
  readonly clock = new Clock();
  readonly privateKey: KeyObject;
  readonly publicKey: KeyObject;
  /** Page size of the sync pulls; a fault hook may lower it. */
  syncPageSize: number;
  /** Operations received by the sync push, oldest first (read back by tests). */
  pushLog: unknown[] = [];

  constructor(
    readonly db: DB,
    readonly settings: Settings,
  ) {
    const pem = (db.prepare("SELECT value FROM meta WHERE key = 'signing_key'").get() as { value: string }).value;
    this.privateKey = createPrivateKey(pem);
    this.publicKey = createPublicKey(this.privateKey);
    this.syncPageSize = settings.syncPageSize;
  }

  get issuer(): string {
    return (this.settings.issuer ?? this.origin).replace(/\/+$/, '');
  }
  now(): number {
    return this.clock.now();
  }
  iso(ms: number | null | undefined): string | null {
    return ms === null || ms === undefined ? null : new Date(ms).toISOString();
  }
}
