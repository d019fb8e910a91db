import { Injectable, signal } from '@angular/core';

import { identifyUser, resetIdentity } from '../telemetry/telemetry';
import type { SessionUser } from './session-user';

/**
 * The session's own state, written only by the session service and its parts (token refresh, recovery, the
 * cross-tab channel); everyone else reads it through the session service.
 */
@Injectable({ providedIn: 'root' })
export class SessionState {
  readonly user = signal<SessionUser | null>(null);
  readonly loading = signal(false);
  readonly error = signal<string | null>(null);
  readonly offline = signal(false);
  readonly checked = signal(false);
  /** The browser back end's session claims. */
  readonly sessionClaims = signal<Record<string, unknown> | null>(null);
  /** Bumps whenever the working tokens change, so that claim readers follow refreshes. */
  readonly tokenVersion = signal(0);
  /** A sign-in or sign-out starts a new epoch; work begun in an older one is discarded. */
  epoch = 0;

  private lastIdentified: string | null = null;

  setUser(user: SessionUser | null): void {
    this.user.set(user);
    if (user && user.id !== this.lastIdentified) {
      this.lastIdentified = user.id;
      identifyUser(user.id);
    } else if (!user && this.lastIdentified !== null) {
      this.lastIdentified = null;
      resetIdentity();
    }
  }

  tokensChanged(): void {
    this.tokenVersion.update((v) => v + 1);
  }
}
