import { ChangeDetectionStrategy, Component, computed, effect, inject, Injectable, signal, untracked, viewChild } from '@angular/core';

import { I18n } from '../../i18n/i18n';
import type { TranslationParams } from '../../i18n/translate';
import { Haptics } from '../../native/haptics';
import { ToastService } from '../../shell/toast.service';
import { ProjectStore } from '../../stores/project.store';
import type { ProjectRole } from '../../stores/records';
import { HlmButton } from '../../ui/button.directive';
import { UiIcon } from '../../ui/icon.component';
import { type ProjectFlags, ROLE_DEFAULTS } from '../sidebar/project-permissions';
import type { ProjectRef, ScreenOpener } from '../sidebar/sidebar-screens';
import { PermissionStore, TokenStore } from './access.store';
import { initialsOf, SharingDialogFrame } from './dialog-frame.component';
import { isConflict, personName, SEARCH_DELAY_MS } from './share-dialog.component';
import { type CompanyUser, type ProjectShare, ShareStore, type SharePermission, type ShareRole } from './share.store';
import { provideSharingIcons } from './sharing-icons';
import { EXPIRY_CHOICES, type ExpiryChoice, expiresInDays, SCOPE_LABELS, TokenCreatedPanel, TokenList } from './token-parts.component';

export const FLAG_LABELS: readonly [keyof ProjectFlags, string][] = [
  ['canReadNotes', 'readNotes'], ['canCreateNotes', 'createNotes'], ['canEditNotes', 'editNotes'], ['canDeleteNotes', 'deleteNotes'],
  ['canPermanentlyDelete', 'permanentlyDelete'], ['canCreateFolders', 'createFolders'], ['canEditFolders', 'editFolders'],
  ['canDeleteFolders', 'deleteFolders'], ['canManageShares', 'manageShares'], ['canEditSettings', 'editSettings'], ['canManageRoles', 'manageRoles'],
];

/** A member's role as shown: its role, else editor for edit permission, else viewer. */
export const shownRole = (s: Pick<ProjectShare, 'role' | 'permission'>): string => s.role || (s.permission === 'edit' ? 'editor' : 'viewer');

/** What the user may manage in a project: everything when it is theirs or unknown here, else their role's defaults. */
export function managementOf(project: { permission?: string; role?: ProjectRole } | undefined): { shares: boolean; roles: boolean } {
  if (!project || !project.permission || project.permission === 'owner') return { shares: true, roles: true };
  const flags = ROLE_DEFAULTS[project.role && project.role in ROLE_DEFAULTS ? project.role : 'viewer'];
  return { shares: flags.canManageShares, roles: flags.canManageRoles };
}

/** The permission an invitation carries for the member role chosen for it. */
export const permissionForRole = (role: ShareRole): SharePermission => (role === 'viewer' ? 'view' : 'edit');

const flagsDiffer = (a: ProjectFlags, b: ProjectFlags) => FLAG_LABELS.some(([k]) => a[k] !== b[k]);
const ROLE_BADGES: Record<string, string> = {
  admin: 'bg-amber-500/15 text-amber-700 dark:text-amber-300',
  editor: 'bg-blue-500/15 text-blue-700 dark:text-blue-300',
};

@Injectable({ providedIn: 'root' })
export class ProjectSettingsDialogService implements ScreenOpener<ProjectRef> {
  readonly request = signal<{ ref: ProjectRef; seq: number } | null>(null);
  private seq = 0;
  open(ref: ProjectRef): void {
    this.request.set({ ref, seq: ++this.seq });
  }
}

/** Members, pending invitations, role permissions and project tokens of one project. */
@Component({
  selector: 'app-project-settings-dialog',
  imports: [SharingDialogFrame, HlmButton, UiIcon, TokenCreatedPanel, TokenList],
  providers: [provideSharingIcons()],
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `
    @if (visible()) {
      <app-sharing-dialog-frame testId="project-settings-dialog" labelledBy="project-settings-title" width="lg" wideHeight="max-h-[85vh]" sheetStops="0 0.5 0.9" sheetOpenAt="0.9" (dismiss)="close()" (swipedAway)="close()">
        <div class="flex items-start gap-3 border-b px-5 py-3">
          <div class="min-w-0 flex-1">
            <h2 id="project-settings-title" class="truncate text-base font-semibold">{{ t('app.sharing.shareProjectTitle', { name: projectName() }) }}</h2>
            <p class="text-xs text-muted-foreground">{{ t('app.sharing.manageAccess') }}</p>
          </div>
          <button hlmBtn variant="ghost" size="icon-sm" type="button" [attr.aria-label]="t('app.sharing.close')" (click)="close()"><ui-icon name="x" /></button>
        </div>
        <div class="min-h-0 flex-1 overflow-y-auto px-5 py-4 sm:max-h-[65vh]">
          @if (canManageShares()) {
            <form class="flex gap-2" (submit)="$event.preventDefault(); invite()">
              <input
                type="email"
                data-testid="project-invite-email"
                class="h-9 min-w-0 flex-1 rounded-md border bg-background px-3 text-sm outline-none focus-visible:ring-2 focus-visible:ring-ring/50"
                [placeholder]="t('app.shareDialog.emailPlaceholder')"
                [attr.aria-label]="t('app.shareDialog.inviteByEmail')"
                [value]="inviteEmail()"
                (focus)="onFocus()"
                (input)="onEmailInput($any($event.target).value)"
              />
              <select class="h-9 rounded-md border bg-background px-2 text-sm" data-testid="project-invite-role" [attr.aria-label]="t('app.sharing.role')" (change)="inviteRole.set($any($event.target).value)">
                @for (r of inviteRoles; track r) {
                  <option [value]="r" [selected]="inviteRole() === r">{{ t('app.projectSettings.roles.' + r) }}</option>
                }
              </select>
              <button hlmBtn size="sm" type="submit" data-testid="project-invite-send" [disabled]="!inviteEmail().trim() || shares.isInviting()">
                @if (shares.isInviting()) { <ui-icon name="spinnerGap" [size]="14" class="animate-spin" /> }
                {{ t('app.sharing.invite') }}
              </button>
            </form>
            @if (shares.companyUsers().length) {
              <ul class="mt-2 max-h-40 overflow-y-auto rounded-md border">
                @for (u of shares.companyUsers(); track u.id) {
                  <li>
                    <button type="button" class="flex w-full items-center gap-3 px-3 py-2 text-left text-sm hover:bg-accent" (click)="pick(u)">
                      <span class="flex size-7 shrink-0 items-center justify-center rounded-full bg-primary/15 text-[11px] font-semibold text-primary">{{ initials(u.firstName, u.lastName) }}</span>
                      <span class="min-w-0 flex-1"><span class="block truncate">{{ name(u.firstName, u.lastName, u.email) }}</span><span class="block truncate text-xs text-muted-foreground">{{ u.email }}</span></span>
                      <ui-icon name="userPlus" [size]="15" class="text-muted-foreground" />
                    </button>
                  </li>
                }
              </ul>
            }
          }
          <h3 class="mb-2 mt-5 text-xs font-semibold uppercase tracking-wide text-muted-foreground first:mt-0">{{ t('app.projectSettings.membersTab') }}</h3>
          @if (shares.isLoading()) {
            <div class="flex justify-center py-4"><ui-icon name="spinnerGap" class="animate-spin text-muted-foreground" /></div>
          } @else {
            <ul class="flex flex-col gap-1" data-testid="project-members">
              @if (owner(); as o) {
                <li class="flex items-center gap-3 py-1.5">
                  <span class="flex size-8 shrink-0 items-center justify-center rounded-full bg-primary/15 text-xs font-semibold text-primary">{{ o.initials }}</span>
                  <span class="min-w-0 flex-1 text-sm"><span class="block truncate font-medium">{{ o.name }}</span><span class="block truncate text-xs text-muted-foreground">{{ o.email }}</span></span>
                  <span class="rounded-full bg-primary/15 px-2 py-0.5 text-xs font-medium text-primary">{{ t('app.projectSettings.owner') }}</span>
                </li>
              }
              @for (s of shares.projectShares(); track s.id) {
                <li class="flex items-center gap-3 py-1.5" [attr.data-testid]="'project-member-' + s.id">
                  <span class="flex size-8 shrink-0 items-center justify-center rounded-full bg-muted text-xs font-semibold">
                    @if (s.userFirstName) { {{ initials(s.userFirstName, s.userLastName) }} } @else { <ui-icon name="users" [size]="14" /> }
                  </span>
                  <span class="min-w-0 flex-1 text-sm">
                    @if (memberName(s); as n) {
                      <span class="block truncate font-medium">{{ n }}</span>
                      @if (s.userEmail) { <span class="block truncate text-xs text-muted-foreground">{{ s.userEmail }}</span> }
                    } @else {
                      <span class="block truncate font-medium">{{ s.userEmail || t('app.infoPanel.unknown') }}</span>
                    }
                  </span>
                  @if (canManageShares()) {
                    <select class="h-8 rounded-md border bg-background px-2 text-xs" [attr.aria-label]="t('app.sharing.role')" (change)="shares.updateProjectShareRole(s.id, projectId(), $any($event.target).value)">
                      @for (r of memberRoles; track r) {
                        <option [value]="r" [selected]="role(s) === r">{{ t('app.projectSettings.roles.' + r) }}</option>
                      }
                    </select>
                    <button hlmBtn variant="ghost" size="icon-sm" type="button" [title]="t('app.projectSettings.removeAccess')" [attr.aria-label]="t('app.projectSettings.removeAccess')" (click)="shares.revokeProjectShare(s.id, projectId())"><ui-icon name="x" [size]="15" /></button>
                  } @else {
                    <span class="rounded-full px-2 py-0.5 text-xs font-medium" [class]="badge(role(s))">{{ roleLabel(role(s)) }}</span>
                  }
                </li>
              }
              @for (i of shares.externalInvites(); track i.id) {
                <li class="flex items-center gap-3 py-1.5 text-sm">
                  <span class="flex size-8 shrink-0 items-center justify-center rounded-full bg-muted"><ui-icon name="clock" [size]="14" /></span>
                  <span class="min-w-0 flex-1 truncate">{{ i.invitedEmail }}</span>
                  <span class="rounded-full bg-amber-500/15 px-2 py-0.5 text-xs font-medium text-amber-700 dark:text-amber-300">{{ t('app.shareDialog.pendingInvite') }}</span>
                  @if (canManageShares()) {
                    <button hlmBtn variant="ghost" size="icon-sm" type="button" [title]="t('app.shareDialog.revokeInvite')" [attr.aria-label]="t('app.shareDialog.revokeInvite')" (click)="shares.revokeExternalInvite(i.id)"><ui-icon name="x" [size]="15" /></button>
                  }
                </li>
              }
              @if (shares.loadFailed()) {
                <li class="flex items-center gap-2 py-3 text-sm text-destructive" data-testid="share-load-failed"><ui-icon name="warningCircle" [size]="15" />{{ t('app.shareDialog.loadFailed') }}</li>
              } @else if (!owner() && !shares.projectShares().length && !shares.externalInvites().length) {
                <li class="flex items-center gap-2 py-3 text-sm text-muted-foreground"><ui-icon name="lock" [size]="15" />{{ t('app.shareDialog.onlyYouHaveAccess') }}</li>
              }
            </ul>
          }
          @if (canManageShares() || canManageRoles()) {
            <button type="button" class="mt-5 flex w-full items-center gap-2 border-t pt-4 text-sm font-medium" data-testid="project-advanced" [attr.aria-expanded]="advancedOpen()" (click)="toggleAdvanced()">
              <ui-icon [name]="advancedOpen() ? 'caretDown' : 'caretRight'" [size]="15" />{{ t('app.sharing.advanced') }}
            </button>
            @if (advancedOpen()) {
              @if (canManageRoles()) {
                <section class="mt-3" data-testid="project-roles">
                  <h4 class="text-sm font-semibold">{{ t('app.projectSettings.rolesTab') }}</h4>
                  <p class="text-xs text-muted-foreground">{{ t('app.sharing.rolesHint') }}</p>
                  <div class="mt-2 inline-flex rounded-md bg-muted p-0.5">
                    @for (r of editableRoles; track r) {
                      <button type="button" class="flex items-center gap-1.5 rounded px-3 py-1 text-sm" [class]="selectedRole() === r ? 'bg-background font-medium shadow-sm' : 'text-muted-foreground'" [attr.aria-pressed]="selectedRole() === r" (click)="selectRole(r)">
                        <span class="size-2 rounded-full" [class]="r === 'editor' ? 'bg-blue-500' : 'bg-gray-400'"></span>{{ t('app.projectSettings.roles.' + r) }}
                      </button>
                    }
                  </div>
                  @if (roles.isLoading()) {
                    <div class="flex justify-center py-4"><ui-icon name="spinnerGap" class="animate-spin text-muted-foreground" /></div>
                  } @else if (roles.error()) {
                    <p class="py-3 text-sm text-destructive">{{ t('app.sharing.rolesLoadFailed') }}</p>
                  } @else {
                    <div class="mt-2 grid grid-cols-1 gap-1 sm:grid-cols-2">
                      @for (f of flagLabels; track f[0]) {
                        <label class="flex items-center gap-2 text-sm" [class.opacity-60]="f[0] === 'canReadNotes'">
                          <input type="checkbox" class="size-4 accent-primary" [attr.data-testid]="'flag-' + f[0]" [checked]="f[0] === 'canReadNotes' || edited()[f[0]]" [disabled]="f[0] === 'canReadNotes'" (change)="flip(f[0])" />
                          {{ t('app.projectSettings.permissions.' + f[1]) }}
                          @if (f[0] === 'canReadNotes') { <span class="text-xs text-muted-foreground">({{ t('app.sharing.alwaysOn') }})</span> }
                        </label>
                      }
                    </div>
                    <div class="mt-3 flex justify-end gap-2">
                      <button hlmBtn variant="outline" size="sm" type="button" (click)="resetDefaults()">{{ t('app.projectSettings.resetDefaults') }}</button>
                      <button hlmBtn size="sm" type="button" data-testid="save-permissions" [disabled]="!rolesChanged()" (click)="savePermissions()">{{ t('app.projectSettings.savePermissions') }}</button>
                    </div>
                  }
                </section>
              }
              @if (canManageShares()) {
                <section class="mt-5" data-testid="project-tokens">
                  <h4 class="text-sm font-semibold">{{ t('app.projectSettings.apiTab') }}</h4>
                  <p class="mb-2 text-xs text-muted-foreground">{{ t('app.apiTokens.projectSubtitle') }}</p>
                  @if (tokens.newlyCreatedToken()) {
                    <app-token-created-panel />
                  } @else {
                    <form class="flex flex-col gap-3" (submit)="$event.preventDefault(); createToken()">
                      <input class="h-9 rounded-md border bg-background px-3 text-sm outline-none focus-visible:ring-2 focus-visible:ring-ring/50" [attr.aria-label]="t('app.apiTokens.tokenName')" [placeholder]="t('app.apiTokens.tokenNamePlaceholder')" [value]="tokenName()" (input)="tokenName.set($any($event.target).value)" />
                      <div class="flex flex-wrap items-center gap-4">
                        @for (s of projectScopes; track s) {
                          <label class="flex items-center gap-2 text-sm"><input type="checkbox" class="size-4 accent-primary" [checked]="tokenScopes().includes(s)" (change)="toggleScope(s)" />{{ t(scopeLabels[s]) }}</label>
                        }
                        <select class="h-8 rounded-md border bg-background px-2 text-sm" [attr.aria-label]="t('app.apiTokens.expiry')" (change)="tokenExpiry.set($any($event.target).value)">
                          @for (e of expiryChoices; track e.value) { <option [value]="e.value" [selected]="tokenExpiry() === e.value">{{ t(e.label) }}</option> }
                        </select>
                        <button hlmBtn size="sm" type="submit" class="ml-auto" [disabled]="!tokenName().trim() || !tokenScopes().length || tokens.isCreating()">{{ t(tokens.isCreating() ? 'app.apiTokens.creating' : 'app.apiTokens.createToken') }}</button>
                      </div>
                    </form>
                  }
                  <div class="mt-3"><app-token-list /></div>
                </section>
              }
            }
          }
        </div>
        <div class="flex justify-end border-t px-5 py-3">
          <button hlmBtn size="sm" type="button" (click)="close()">{{ t('app.shareDialog.done') }}</button>
        </div>
      </app-sharing-dialog-frame>
    }
  `,
})
export class ProjectSettingsDialog {
  protected readonly shares = inject(ShareStore);
  protected readonly roles = inject(PermissionStore);
  protected readonly tokens = inject(TokenStore);
  private readonly projects = inject(ProjectStore);
  private readonly toast = inject(ToastService);
  private readonly i18n = inject(I18n);
  private readonly haptics = inject(Haptics);

  protected readonly inviteRoles: readonly ShareRole[] = ['editor', 'viewer', 'admin'];
  protected readonly memberRoles: readonly ShareRole[] = ['admin', 'editor', 'viewer'];
  protected readonly editableRoles = ['editor', 'viewer'] as const;
  protected readonly flagLabels = FLAG_LABELS;
  protected readonly projectScopes = ['notes:read', 'notes:write'];
  protected readonly scopeLabels = SCOPE_LABELS;
  protected readonly expiryChoices = EXPIRY_CHOICES;

  readonly visible = signal(false);
  readonly projectId = signal('');
  protected readonly projectName = signal('');
  protected readonly canManageShares = signal(true);
  protected readonly canManageRoles = signal(true);
  protected readonly owner = signal<{ name: string; email: string; initials: string } | null>(null);
  protected readonly inviteEmail = signal('');
  protected readonly inviteRole = signal<ShareRole>('editor');
  protected readonly advancedOpen = signal(false);
  protected readonly selectedRole = signal<'editor' | 'viewer'>('editor');
  protected readonly edited = signal<ProjectFlags>({ ...ROLE_DEFAULTS.viewer });
  protected readonly tokenName = signal('');
  protected readonly tokenScopes = signal<string[]>([]);
  protected readonly tokenExpiry = signal<ExpiryChoice>('none');
  private searchTimer: ReturnType<typeof setTimeout> | null = null;

  private readonly record = computed(() => this.roles.roles().find((r) => r.role === this.selectedRole()) ?? null);
  protected readonly rolesChanged = computed(() => {
    const r = this.record();
    return !!r && flagsDiffer({ ...this.edited(), canReadNotes: true }, { ...r.permissions, canReadNotes: true });
  });

  constructor() {
    // Once roles arrive, the selected tab shows its record.
    effect(() => {
      const r = this.record();
      if (r) untracked(() => this.edited.set({ ...r.permissions }));
    });
  }

  async open(ref: ProjectRef): Promise<void> {
    this.projectId.set(ref.id);
    this.projectName.set(ref.name);
    this.inviteEmail.set('');
    this.inviteRole.set('editor');
    this.advancedOpen.set(false);
    this.resetTokenForm();
    const m = managementOf(this.projects.projects().find((p) => p.id === ref.id));
    this.canManageShares.set(m.shares);
    this.canManageRoles.set(m.roles);
    this.owner.set(null);
    this.visible.set(true);
    void this.haptics.light();
    await this.shares.loadProjectShares(ref.id);
    // An answer for a project that is no longer shown does not fill this one.
    if (this.projectId() !== ref.id || !this.visible()) return;
    const o = this.shares.projectOwner();
    if (o) {
      const words = o.userName.trim().split(/\s+/).filter(Boolean);
      this.owner.set({ name: o.userName, email: o.userEmail, initials: initialsOf(words[0], words[1]) });
    }
  }

  close(): void {
    if (!this.visible()) return;
    this.visible.set(false);
    this.cancelSearch();
    this.shares.clearShares();
    this.tokens.clearTokens();
    this.roles.clearRoles();
    void this.haptics.light();
  }

  protected t(key: string, params?: TranslationParams): string {
    return this.i18n.t(key, params);
  }

  protected initials = initialsOf;
  protected name = personName;
  protected role = shownRole;
  protected memberName = (s: ProjectShare) => s.userName || personName(s.userFirstName, s.userLastName);
  protected badge = (role: string) => ROLE_BADGES[role] ?? 'bg-secondary text-secondary-foreground';
  protected roleLabel = (role: string) => (['admin', 'editor', 'viewer'].includes(role) ? this.t('app.projectSettings.roles.' + role) : role);

  protected onFocus(): void {
    if (!this.shares.companyUsers().length) void this.shares.searchUsers('');
  }

  protected onEmailInput(value: string): void {
    this.inviteEmail.set(value);
    this.cancelSearch();
    if (!value.trim()) {
      this.shares.clearUsers();
      return;
    }
    this.searchTimer = setTimeout(() => void this.shares.searchUsers(value.trim()), SEARCH_DELAY_MS);
  }

  protected async invite(): Promise<void> {
    const email = this.inviteEmail().trim();
    const id = this.projectId();
    if (!email || this.shares.isInviting()) return;
    this.cancelSearch();
    const role = this.inviteRole();
    try {
      const answer = await this.shares.inviteExternalToProject(id, email, permissionForRole(role), role);
      if (answer?.type === 'direct') {
        this.toast.success(this.t('app.shareDialog.shareSuccess', { name: email }));
        if (this.projectId() === id) void this.shares.loadProjectShares(id);
      } else {
        this.toast.success(this.t('app.shareDialog.inviteSent', { email }));
      }
      this.inviteEmail.set('');
      this.shares.clearUsers();
    } catch (e) {
      this.toast.error(this.t(isConflict(e) ? 'app.shareDialog.inviteAlreadyShared' : 'app.shareDialog.inviteFailed'));
    }
  }

  /** A listed colleague joins with the role chosen in the invite row. */
  protected async pick(u: CompanyUser): Promise<void> {
    const id = this.projectId();
    this.cancelSearch();
    try {
      await this.shares.shareProject(id, u.id, this.inviteRole());
      this.toast.success(this.t('app.shareDialog.shareSuccess', { name: personName(u.firstName, u.lastName, u.email) }));
      if (this.projectId() === id) void this.shares.loadProjectShares(id);
    } catch {
      this.toast.error(this.t('app.shareDialog.shareFailed'));
    }
    this.shares.clearUsers();
    this.inviteEmail.set('');
  }

  protected toggleAdvanced(): void {
    const open = !this.advancedOpen();
    this.advancedOpen.set(open);
    if (!open) return;
    const id = this.projectId();
    if (this.canManageRoles() && !this.roles.roles().length && !this.roles.isLoading()) void this.roles.loadProjectRoles(id);
    if (this.canManageShares() && !this.tokens.tokens().length && !this.tokens.isLoading()) {
      this.tokens.clearNewToken();
      void this.tokens.loadTokens(id);
    }
  }

  protected selectRole(role: 'editor' | 'viewer'): void {
    this.selectedRole.set(role);
    const r = this.record();
    if (r) this.edited.set({ ...r.permissions });
  }

  protected flip(flag: keyof ProjectFlags): void {
    if (flag === 'canReadNotes') return;
    this.edited.update((f) => ({ ...f, [flag]: !f[flag] }));
  }

  protected resetDefaults(): void {
    const r = this.record();
    if (r) this.edited.set({ ...r.defaults });
  }

  protected async savePermissions(): Promise<void> {
    try {
      await this.roles.updateRolePermissions(this.projectId(), this.selectedRole(), { ...this.edited(), canReadNotes: true });
      const r = this.record();
      if (r) this.edited.set({ ...r.permissions });
      this.toast.success(this.t('app.sharing.permissionsSaved'));
    } catch {
      this.toast.error(this.t('app.sharing.permissionsSaveFailed'));
    }
  }

  protected toggleScope(s: string): void {
    this.tokenScopes.update((l) => (l.includes(s) ? l.filter((v) => v !== s) : [...l, s]));
  }

  protected async createToken(): Promise<void> {
    const name = this.tokenName().trim();
    if (!name || !this.tokenScopes().length || this.tokens.isCreating()) return;
    try {
      await this.tokens.createToken({ name, scopes: this.tokenScopes(), expiresInDays: expiresInDays(this.tokenExpiry()), projectId: this.projectId() });
      this.resetTokenForm();
    } catch {
      this.toast.error(this.t('app.sharing.createTokenFailed'));
    }
  }

  private resetTokenForm(): void {
    this.tokenName.set('');
    this.tokenScopes.set([]);
    this.tokenExpiry.set('none');
  }

  private cancelSearch(): void {
    if (this.searchTimer) clearTimeout(this.searchTimer);
    this.searchTimer = null;
  }
}

/** The "Share project" screen: one project settings dialog, opened and closed through it. */
@Component({
  selector: 'app-project-share-dialog',
  imports: [ProjectSettingsDialog],
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `<app-project-settings-dialog />`,
})
export class ProjectShareDialog {
  private readonly settings = viewChild.required(ProjectSettingsDialog);
  private readonly svc = inject(ProjectSettingsDialogService);

  constructor() {
    effect(() => {
      const req = this.svc.request();
      if (req) untracked(() => void this.open(req.ref));
    });
  }

  open(ref: ProjectRef): Promise<void> {
    return this.settings().open(ref);
  }

  close(): void {
    this.settings().close();
  }
}
