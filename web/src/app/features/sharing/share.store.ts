import { inject, Injectable, signal, type WritableSignal } from '@angular/core';

import { ServiceApi } from '../../stores/service-api';
import { trackEvent } from '../../telemetry/telemetry';

export type SharePermission = 'view' | 'edit';
export type ShareRole = 'admin' | 'editor' | 'viewer';

export interface NoteShare {
  readonly id: string;
  readonly sharedWithUserId: string;
  readonly userFirstName?: string | null;
  readonly userLastName?: string | null;
  readonly userName?: string | null;
  readonly userEmail?: string | null;
  readonly permission: SharePermission;
}

export interface ProjectShare {
  readonly id: string;
  readonly userFirstName?: string | null;
  readonly userLastName?: string | null;
  readonly userName?: string | null;
  readonly userEmail?: string | null;
  readonly role?: ShareRole | string | null;
  readonly permission?: string | null;
}

export interface ProjectOwner {
  readonly userName: string;
  readonly userEmail: string;
}

export interface ExternalInvite {
  readonly id: string;
  readonly invitedEmail: string;
}

export interface CompanyUser {
  readonly id: string;
  readonly firstName: string;
  readonly lastName: string;
  readonly email: string;
}

export interface InvitationAnswer<S> {
  readonly type: 'direct' | 'invite';
  readonly share?: S;
  readonly invite?: ExternalInvite;
}

/** Paths carry ids and tokens from outside; each one is encoded as a single path segment. */
export const seg = (v: string) => encodeURIComponent(v);

/** Puts an invitation in the list: the one with the same id is replaced, else it is appended. */
export function upsertInvite(list: readonly ExternalInvite[], invite: ExternalInvite): ExternalInvite[] {
  return list.some((i) => i.id === invite.id) ? list.map((i) => (i.id === invite.id ? invite : i)) : [...list, invite];
}

/**
 * Removes a row at once and sends the removal; when the service refuses, the list as it was comes back and the
 * failure is reported.
 */
export async function removeOptimistically<T extends { id: string }>(
  list: WritableSignal<T[]>,
  id: string,
  send: () => Promise<unknown>,
  onFailure: (error: unknown) => void,
): Promise<void> {
  const before = list();
  list.set(before.filter((r) => r.id !== id));
  try {
    await send();
  } catch (e) {
    list.set(before);
    onFailure(e);
  }
}

/** Note shares, project shares, e-mail invitations and the company's people, for the sharing dialogs. */
@Injectable({ providedIn: 'root' })
export class ShareStore {
  private readonly api = inject(ServiceApi);

  private readonly sharesState = signal<NoteShare[]>([]);
  private readonly projectSharesState = signal<ProjectShare[]>([]);
  private readonly projectOwnerState = signal<ProjectOwner | null>(null);
  private readonly companyUsersState = signal<CompanyUser[]>([]);
  private readonly externalInvitesState = signal<ExternalInvite[]>([]);
  private readonly isLoadingState = signal(false);
  private readonly loadFailedState = signal(false);
  private readonly isSearchingUsersState = signal(false);
  private readonly isInvitingState = signal(false);

  readonly shares = this.sharesState.asReadonly();
  readonly projectShares = this.projectSharesState.asReadonly();
  readonly projectOwner = this.projectOwnerState.asReadonly();
  readonly companyUsers = this.companyUsersState.asReadonly();
  readonly externalInvites = this.externalInvitesState.asReadonly();
  readonly isLoading = this.isLoadingState.asReadonly();
  /** The last load of a note's or a project's members failed: the empty lists say nothing about who has access. */
  readonly loadFailed = this.loadFailedState.asReadonly();
  readonly isSearchingUsers = this.isSearchingUsersState.asReadonly();
  readonly isInviting = this.isInvitingState.asReadonly();

  private projectLoad = 0;
  private readonly report = (text: string) => (e: unknown) => this.api.report(text, e);

  async loadSharesForNote(noteId: string): Promise<void> {
    this.isLoadingState.set(true);
    this.loadFailedState.set(false);
    try {
      this.sharesState.set((await this.api.get<NoteShare[]>(`/shares/note/${seg(noteId)}`)) ?? []);
      await this.loadExternalInvites(noteId);
    } catch (e) {
      this.api.report('Failed to load shares', e);
      this.sharesState.set([]);
      this.loadFailedState.set(true);
    } finally {
      this.isLoadingState.set(false);
    }
  }

  async shareNote(noteId: string, userId: string, permission: SharePermission = 'view'): Promise<NoteShare> {
    try {
      const share = await this.api.post<NoteShare>(`/shares/note/${seg(noteId)}`, { userId, permission });
      this.sharesState.update((l) => [...l, share]);
      trackEvent('share_link_created', { permission, target: 'user' });
      return share;
    } catch (e) {
      this.api.report('Failed to share note', e);
      throw e;
    }
  }

  async updatePermission(shareId: string, permission: SharePermission): Promise<void> {
    try {
      const share = await this.api.put<NoteShare>(`/shares/${seg(shareId)}`, { permission });
      this.sharesState.update((l) => l.map((s) => (s.id === shareId ? share : s)));
    } catch (e) {
      this.api.report('Failed to update permission', e);
    }
  }

  revokeShare(shareId: string): Promise<void> {
    return removeOptimistically(this.sharesState, shareId, () => this.api.delete(`/shares/${seg(shareId)}`), this.report('Failed to revoke share'));
  }

  /**
   * Loads a project's members. An answer that arrives after another project's load started, or after the lists
   * were cleared, is dropped so that it never fills the dialog of another project.
   */
  async loadProjectShares(projectId: string): Promise<void> {
    const load = ++this.projectLoad;
    const current = () => load === this.projectLoad;
    this.isLoadingState.set(true);
    this.loadFailedState.set(false);
    try {
      const answer = await this.api.get<{ shares?: ProjectShare[]; owner?: ProjectOwner | null }>(`/projects/${seg(projectId)}/shares`);
      if (!current()) return;
      this.projectSharesState.set(answer?.shares ?? []);
      this.projectOwnerState.set(answer?.owner ?? null);
      const invites = await this.fetchProjectInvites(projectId);
      if (current()) this.externalInvitesState.set(invites);
    } catch (e) {
      this.api.report('Failed to load project shares', e);
      if (!current()) return;
      this.projectSharesState.set([]);
      this.projectOwnerState.set(null);
      this.loadFailedState.set(true);
    } finally {
      if (current()) this.isLoadingState.set(false);
    }
  }

  async shareProject(projectId: string, userId: string, role: ShareRole = 'viewer'): Promise<ProjectShare> {
    try {
      const share = await this.api.post<ProjectShare>(`/projects/${seg(projectId)}/shares`, { userId, role });
      this.projectSharesState.update((l) => [...l, share]);
      return share;
    } catch (e) {
      this.api.report('Failed to share project', e);
      throw e;
    }
  }

  async updateProjectShareRole(shareId: string, projectId: string, role: ShareRole): Promise<void> {
    try {
      const share = await this.api.put<ProjectShare>(`/projects/${seg(projectId)}/shares/${seg(shareId)}`, { role });
      this.projectSharesState.update((l) => l.map((s) => (s.id === shareId ? share : s)));
    } catch (e) {
      this.api.report('Failed to update project share role', e);
    }
  }

  revokeProjectShare(shareId: string, projectId: string): Promise<void> {
    return removeOptimistically(
      this.projectSharesState,
      shareId,
      () => this.api.delete(`/projects/${seg(projectId)}/shares/${seg(shareId)}`),
      this.report('Failed to revoke project share'),
    );
  }

  async searchUsers(text: string): Promise<void> {
    this.isSearchingUsersState.set(true);
    try {
      const q = encodeURIComponent(text ?? '');
      this.companyUsersState.set((await this.api.get<CompanyUser[]>(`/users/search?q=${q}`)) ?? []);
    } catch (e) {
      this.api.report('Failed to search users', e);
      this.companyUsersState.set([]);
    } finally {
      this.isSearchingUsersState.set(false);
    }
  }

  async loadExternalInvites(noteId: string): Promise<void> {
    try {
      this.externalInvitesState.set((await this.api.get<ExternalInvite[]>(`/shares/note/${seg(noteId)}/invites`)) ?? []);
    } catch (e) {
      this.api.report('Failed to load external invites', e);
      this.externalInvitesState.set([]);
    }
  }

  async inviteExternal(noteId: string, email: string, permission: SharePermission = 'view'): Promise<InvitationAnswer<NoteShare>> {
    this.isInvitingState.set(true);
    try {
      const answer = await this.api.post<InvitationAnswer<NoteShare>>(`/shares/note/${seg(noteId)}/invite`, { email, permission });
      this.takeInvitation(answer, this.sharesState);
      trackEvent('share_link_created', { permission, target: 'external' });
      return answer;
    } catch (e) {
      this.api.report('Failed to invite external user', e);
      throw e;
    } finally {
      this.isInvitingState.set(false);
    }
  }

  revokeExternalInvite(inviteId: string): Promise<void> {
    return removeOptimistically(
      this.externalInvitesState,
      inviteId,
      () => this.api.delete(`/shares/external/${seg(inviteId)}`),
      this.report('Failed to revoke external invite'),
    );
  }

  async loadProjectExternalInvites(projectId: string): Promise<void> {
    this.externalInvitesState.set(await this.fetchProjectInvites(projectId));
  }

  private async fetchProjectInvites(projectId: string): Promise<ExternalInvite[]> {
    try {
      return (await this.api.get<ExternalInvite[]>(`/projects/${seg(projectId)}/invites`)) ?? [];
    } catch (e) {
      this.api.report('Failed to load project external invites', e);
      return [];
    }
  }

  /**
   * Invites an address to a project. `role` is the member role chosen in the dialog; the service reads it
   * besides the `permission` that older services understand.
   */
  async inviteExternalToProject(
    projectId: string,
    email: string,
    permission: SharePermission = 'view',
    role?: ShareRole,
  ): Promise<InvitationAnswer<ProjectShare>> {
    this.isInvitingState.set(true);
    try {
      const body = role ? { email, permission, role } : { email, permission };
      const answer = await this.api.post<InvitationAnswer<ProjectShare>>(`/projects/${seg(projectId)}/invite`, body);
      this.takeInvitation(answer, this.projectSharesState);
      return answer;
    } catch (e) {
      this.api.report('Failed to invite external user to project', e);
      throw e;
    } finally {
      this.isInvitingState.set(false);
    }
  }

  clearUsers(): void {
    this.companyUsersState.set([]);
  }

  clearShares(): void {
    this.projectLoad++;
    this.isLoadingState.set(false);
    this.loadFailedState.set(false);
    this.sharesState.set([]);
    this.projectSharesState.set([]);
    this.companyUsersState.set([]);
    this.externalInvitesState.set([]);
    this.projectOwnerState.set(null);
  }

  private takeInvitation<S>(answer: InvitationAnswer<S>, shares: WritableSignal<S[]>): void {
    if (answer?.type === 'direct' && answer.share) shares.update((l) => [...l, answer.share as S]);
    else if (answer?.type === 'invite' && answer.invite) this.externalInvitesState.update((l) => upsertInvite(l, answer.invite!));
  }
}
