import { effect, inject, Injectable, untracked } from '@angular/core';
import { Router } from '@angular/router';

import { NetworkService } from '../native/network.service';
import { ToastService } from '../shell/toast.service';
import { loadSnapshotFromDb, readLocalSnapshot } from './local-user-data';
import { SessionState } from './session-state';
import { TokenRefresher } from './token-refresh';

export const RECOVERY_DEBOUNCE_MS = 2_000;

/** Login screens are the routes the recovery after a lost connection watches. */
export function isLoginScreen(url: string): boolean {
  return url.startsWith('/login') || url.startsWith('/auth/');
}

/**
 * A desktop user who landed on the sign-in while the connection was gone is signed back in from the snapshot
 * once it returns, and the session is then confirmed in the background.
 */
@Injectable({ providedIn: 'root' })
export class SessionRecovery {
  private readonly router = inject(Router);
  private readonly network = inject(NetworkService);
  private readonly toast = inject(ToastService);
  private readonly state = inject(SessionState);
  private readonly tokens = inject(TokenRefresher);

  private timer: ReturnType<typeof setTimeout> | null = null;
  private recovering = false;

  /** Arms the recovery on each return of the connection (browser event and network service). */
  watch(): void {
    window.addEventListener('online', () => this.arm());
    let wasOnline = this.network.isOnline();
    effect(() => {
      const online = this.network.isOnline();
      if (online && !wasOnline) untracked(() => this.arm());
      wasOnline = online;
    });
  }

  stop(): void {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
  }

  private applies(): boolean {
    return this.state.user() === null && !this.recovering && isLoginScreen(this.router.url);
  }

  private arm(): void {
    if (!this.applies()) return;
    this.stop();
    this.timer = setTimeout(() => {
      this.timer = null;
      void this.recover();
    }, RECOVERY_DEBOUNCE_MS);
  }

  private async recover(): Promise<void> {
    if (!this.applies() || this.tokens.knownOffline()) return;
    this.recovering = true;
    try {
      const snapshot = readLocalSnapshot() ?? (await loadSnapshotFromDb());
      if (!snapshot) return;
      this.state.setUser(snapshot);
      this.state.offline.set(true);
      this.toast.info('Connection restored — signing you back in…');
      await this.router.navigateByUrl('/dashboard');
      void this.tokens.backgroundLiveRefresh();
    } catch (e) {
      console.warn('[auth:recover] login-screen recovery failed', e);
    } finally {
      this.recovering = false;
    }
  }
}
