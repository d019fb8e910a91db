import { inject, Injectable, signal } from '@angular/core';

import { I18n } from '../../i18n/i18n';
import { ToastService } from '../../shell/toast.service';
import { ServiceApi } from '../../stores/service-api';
import type { ProjectFlags } from '../sidebar/project-permissions';
import { removeOptimistically, seg } from './share.store';

export interface RoleRecord {
  readonly role: string;
  readonly permissions: ProjectFlags;
  readonly defaults: ProjectFlags;
}

export type TokenScope = 'notes:read' | 'notes:write' | 'projects:read' | 'projects:write' | 'sharing:manage';

export interface ApiToken {
  readonly id: string;
  readonly name: string;
  readonly tokenPrefix: string;
  readonly scopes: readonly string[];
  readonly accessibleProjectIds?: readonly string[] | null;
  readonly lastUsedAt?: string | null;
  readonly createdAt: string;
}

export interface NewToken {
  readonly name: string;
  readonly scopes: readonly string[];
  readonly expiresInDays: number | null;
  readonly projectId?: string | null;
  readonly accessibleProjectIds?: readonly string[] | null;
}

/** The role flags of each project role, as the project sets them. */
@Injectable({ providedIn: 'root' })
export class PermissionStore {
  private readonly api = inject(ServiceApi);
  private readonly rolesState = signal<RoleRecord[]>([]);
  private readonly isLoadingState = signal(false);
  private readonly errorState = signal<string | null>(null);
  readonly roles = this.rolesState.asReadonly();
  readonly isLoading = this.isLoadingState.asReadonly();
  readonly error = this.errorState.asReadonly();

  async loadProjectRoles(projectId: string): Promise<void> {
    this.isLoadingState.set(true);
    this.errorState.set(null);
    try {
      this.rolesState.set((await this.api.get<RoleRecord[]>(`/projects/${seg(projectId)}/roles`)) ?? []);
    } catch (e) {
      this.api.report('Failed to load project roles', e);
      this.errorState.set('Failed to load roles');
    } finally {
      this.isLoadingState.set(false);
    }
  }

  async updateRolePermissions(projectId: string, role: string, flags: ProjectFlags): Promise<void> {
    try {
      // Reading notes is what membership means; it is never sent as off.
      await this.api.put(`/projects/${seg(projectId)}/roles/${seg(role)}`, { ...flags, canReadNotes: true });
    } catch (e) {
      this.api.report('Failed to update role permissions', e);
      throw e;
    }
    await this.loadProjectRoles(projectId);
  }

  clearRoles(): void {
    this.rolesState.set([]);
    this.errorState.set(null);
  }
}

/**
 * Personal and project API tokens. The full secret of a new token lives only in `newlyCreatedToken`, never in the
 * rows, and is dropped by `clearNewToken`.
 */
@Injectable({ providedIn: 'root' })
export class TokenStore {
  private readonly api = inject(ServiceApi);
  private readonly tokensState = signal<ApiToken[]>([]);
  private readonly isLoadingState = signal(false);
  private readonly loadFailedState = signal(false);
  private readonly isCreatingState = signal(false);
  private readonly newTokenState = signal<string | null>(null);
  readonly tokens = this.tokensState.asReadonly();
  readonly isLoading = this.isLoadingState.asReadonly();
  /** The last load failed: an empty list then says nothing about the tokens the account has. */
  readonly loadFailed = this.loadFailedState.asReadonly();
  readonly isCreating = this.isCreatingState.asReadonly();
  readonly newlyCreatedToken = this.newTokenState.asReadonly();

  async loadTokens(projectId?: string): Promise<void> {
    this.isLoadingState.set(true);
    this.loadFailedState.set(false);
    try {
      const q = projectId ? `?projectId=${encodeURIComponent(projectId)}` : '';
      this.tokensState.set((await this.api.get<ApiToken[]>(`/tokens${q}`)) ?? []);
    } catch (e) {
      console.error('Failed to load tokens', e);
      this.tokensState.set([]);
      this.loadFailedState.set(true);
    } finally {
      this.isLoadingState.set(false);
    }
  }

  async createToken(t: NewToken): Promise<void> {
    this.isCreatingState.set(true);
    try {
      const answer = await this.api.post<ApiToken & { token: string }>('/tokens', {
        name: t.name,
        scopes: t.scopes,
        expiresInDays: t.expiresInDays,
        projectId: t.projectId ?? null,
        accessibleProjectIds: t.accessibleProjectIds?.length ? t.accessibleProjectIds : null,
      });
      const { token, ...row } = answer;
      this.tokensState.update((l) => [row, ...l]);
      this.newTokenState.set(token);
    } catch (e) {
      console.error('Failed to create token', e);
      throw e;
    } finally {
      this.isCreatingState.set(false);
    }
  }

  revokeToken(tokenId: string): Promise<void> {
    return removeOptimistically(this.tokensState, tokenId, () => this.api.delete(`/tokens/${seg(tokenId)}`), (e) =>
      console.error('Failed to revoke token', e),
    );
  }

  clearNewToken(): void {
    this.newTokenState.set(null);
  }

  clearTokens(): void {
    this.tokensState.set([]);
    this.loadFailedState.set(false);
    this.newTokenState.set(null);
  }
}

export const CLAIM_RETRY_MS = 30_000;

/** Time source of the claim, so that tests can move it. */
export const clock = { now: () => Date.now() };

/**
 * Turns invitations matched to the signed-in account into shares: once per page life after a success, one
 * request at a time, and no sooner than 30 s after a failure.
 */
@Injectable({ providedIn: 'root' })
export class ClaimService {
  private readonly api = inject(ServiceApi);
  private readonly toast = inject(ToastService);
  private readonly i18n = inject(I18n);
  private claimed = false;
  private retryAt = 0;
  private inFlight: Promise<{ noteTitle?: string }[]> | null = null;

  claimPendingShares(): Promise<{ noteTitle?: string }[]> {
    if (this.claimed || clock.now() < this.retryAt) return Promise.resolve([]);
    if (this.inFlight) return this.inFlight;
    this.inFlight = this.api
      .post<{ noteTitle?: string }[]>('/shares/claim', {})
      .then((list) => {
        const shares = list ?? [];
        this.claimed = true;
        if (shares.length === 1) this.toast.success(this.i18n.t('app.sharing.claimedOne', { name: shares[0].noteTitle ?? '' }));
        else if (shares.length > 1) this.toast.success(this.i18n.t('app.sharing.claimedMany', { n: shares.length }));
        return shares;
      })
      .catch((e) => {
        console.error('Failed to claim pending shares:', e);
        this.retryAt = clock.now() + CLAIM_RETRY_MS;
        return [];
      })
      .finally(() => (this.inFlight = null));
    return this.inFlight;
  }
}

export interface ReceivedNote {
  readonly id: string;
  readonly title: string;
  readonly content: string;
  readonly preview?: string | null;
  readonly permission: 'view' | 'edit';
  readonly ownerName?: string | null;
}

/** The notes other people shared with this account. Failures go to the caller. */
@Injectable({ providedIn: 'root' })
export class ReceivedNotes {
  private readonly api = inject(ServiceApi);

  list(): Promise<ReceivedNote[]> {
    return this.api.get<ReceivedNote[]>('/shares/received');
  }

  get(id: string): Promise<ReceivedNote> {
    return this.api.get<ReceivedNote>(`/shares/received/${seg(id)}`);
  }

  update(id: string, body: { title: string; content: string }): Promise<ReceivedNote> {
    return this.api.put<ReceivedNote>(`/shares/received/${seg(id)}`, body);
  }
}
