import { computed, inject, Injectable, linkedSignal, signal } from '@angular/core';
import { firstValueFrom } from 'rxjs';

import { AuthService } from '../auth/auth.service';
import type { SessionUser } from '../auth/session-user';

/** "First Last" when both names are set, else the e-mail address. */
export function displayNameOf(user: Pick<SessionUser, 'email' | 'firstName' | 'lastName'> | null): string {
  if (!user) return '';
  return user.firstName && user.lastName ? `${user.firstName} ${user.lastName}` : (user.email ?? '');
}

/** Both initials when both names are set, else the first letter of the e-mail address; upper case. */
export function initialsOf(user: Pick<SessionUser, 'email' | 'firstName' | 'lastName'> | null): string {
  if (!user) return '';
  const letters = user.firstName && user.lastName ? [...user.firstName][0] + [...user.lastName][0] : ([...(user.email ?? '')][0] ?? '');
  return letters.toUpperCase();
}

/** The signed-in user as the session service holds it, with display helpers for the screens. */
@Injectable({ providedIn: 'root' })
export class AuthStore {
  private readonly auth = inject(AuthService);

  /** Follows the session service's user; `syncWithAuthService` copies it again on demand. */
  private readonly userState = linkedSignal<SessionUser | null>(() => this.auth.user());
  readonly user = this.userState.asReadonly();
  private readonly isLoadingState = signal(false);
  readonly isLoading = this.isLoadingState.asReadonly();
  private readonly errorState = signal<string | null>(null);
  readonly error = this.errorState.asReadonly();

  readonly isAuthenticated = computed(() => this.user() !== null);
  readonly companyId = computed(() => this.user()?.companyId || null);
  readonly userDisplayName = computed(() => displayNameOf(this.user()));
  readonly userInitials = computed(() => initialsOf(this.user()));

  async logout(): Promise<void> {
    try {
      await this.auth.logout();
    } catch (e) {
      console.error('Logout failed', e);
    }
    this.userState.set(null);
    this.errorState.set(null);
  }

  /** Starts signing out every account without waiting for it. */
  logoutAll(): void {
    firstValueFrom(this.auth.logoutAll(), { defaultValue: undefined }).catch((e: unknown) => console.error('Logout failed', e));
    this.userState.set(null);
    this.errorState.set(null);
  }

  clearError(): void {
    this.errorState.set(null);
  }

  syncWithAuthService(): void {
    this.userState.set(this.auth.user());
  }

  hasRole(role: string): boolean {
    return this.user()?.roles.includes(role) ?? false;
  }

  hasAnyRole(roles: readonly string[]): boolean {
    const mine = this.user()?.roles ?? [];
    return roles.some((r) => mine.includes(r));
  }
}
