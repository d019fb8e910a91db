import { HttpErrorResponse } from '@angular/common/http';
import { ChangeDetectionStrategy, Component, effect, inject, Injectable, signal, untracked } from '@angular/core';

import { I18n } from '../../i18n/i18n';
import type { TranslationParams } from '../../i18n/translate';
import { Haptics } from '../../native/haptics';
import { ToastService } from '../../shell/toast.service';
import { HlmButton } from '../../ui/button.directive';
import { UiIcon } from '../../ui/icon.component';
import { initialsOf, SharingDialogFrame } from './dialog-frame.component';
import { type CompanyUser, ShareStore, type SharePermission } from './share.store';
import { provideSharingIcons } from './sharing-icons';

export const SEARCH_DELAY_MS = 300;

/** The page's one entry to the share dialog: the content panel and the list ask here, the root hosts the dialog. */
@Injectable({ providedIn: 'root' })
export class ShareDialogService {
  private readonly requested = signal<string | null>(null);
  readonly requestedNoteId = this.requested.asReadonly();

  open(noteId: string): void {
    this.requested.set(noteId);
  }

  close(): void {
    this.requested.set(null);
  }
}

export const isConflict = (e: unknown) => e instanceof HttpErrorResponse && e.status === 409;

/** A person's full name, else their e-mail. */
export const personName = (first?: string | null, last?: string | null, email?: string | null) =>
  `${first ?? ''} ${last ?? ''}`.trim() || email || '';

/** Shares a note with people of the company, or invites an outside person by e-mail. */
@Component({
  selector: 'app-share-dialog',
  imports: [SharingDialogFrame, HlmButton, UiIcon],
  providers: [provideSharingIcons()],
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `
    @if (visible()) {
      <app-sharing-dialog-frame testId="share-dialog" labelledBy="share-dialog-title" sheetHeight="h-[100dvh]" (dismiss)="close(false)" (swipedAway)="close(false)">
        <div class="flex items-center justify-between border-b px-5 py-3">
          <h2 id="share-dialog-title" class="text-base font-semibold">{{ t('app.shareDialog.title') }}</h2>
          <button hlmBtn variant="ghost" size="icon-sm" type="button" [attr.aria-label]="t('app.sharing.close')" (click)="close(true)"><ui-icon name="x" /></button>
        </div>
        <div class="flex gap-1 border-b px-5 pt-2" role="tablist">
          @for (tab of tabs; track tab.id) {
            <button
              type="button"
              role="tab"
              [attr.aria-selected]="activeTab() === tab.id"
              [attr.data-testid]="'share-tab-' + tab.id"
              class="-mb-px flex items-center gap-1.5 border-b-2 px-3 py-2 text-sm"
              [class]="activeTab() === tab.id ? 'border-primary font-medium text-foreground' : 'border-transparent text-muted-foreground hover:text-foreground'"
              (click)="activeTab.set(tab.id)"
            >
              {{ t(tab.label) }}
              @if (tab.id === 'external' && store.externalInvites().length > 0) {
                <span class="rounded-full bg-primary/15 px-1.5 text-xs font-semibold text-primary">{{ store.externalInvites().length }}</span>
              }
            </button>
          }
        </div>
        <div class="min-h-0 flex-1 overflow-y-auto px-5 py-4">
          @if (activeTab() === 'team') {
            <div class="relative">
              <ui-icon name="magnifyingGlass" [size]="15" class="pointer-events-none absolute left-3 top-1/2 -translate-y-1/2 text-muted-foreground" />
              <input
                data-testid="share-search"
                class="h-9 w-full rounded-md border bg-background pl-9 pr-3 text-sm outline-none focus-visible:ring-2 focus-visible:ring-ring/50"
                [placeholder]="t('app.shareDialog.searchPlaceholder')"
                [value]="userQuery()"
                (focus)="onSearchFocus()"
                (input)="onSearchInput($any($event.target).value)"
              />
            </div>
            @if (store.isSearchingUsers()) {
              <div class="flex justify-center py-3"><ui-icon name="spinnerGap" class="animate-spin text-muted-foreground" /></div>
            } @else if (store.companyUsers().length) {
              <ul class="mt-2 max-h-48 overflow-y-auto rounded-md border" data-testid="share-users">
                @for (u of store.companyUsers(); track u.id) {
                  <li>
                    <button type="button" class="flex w-full items-center gap-3 px-3 py-2 text-left text-sm hover:bg-accent" [attr.data-testid]="'share-user-' + u.id" (click)="pick(u)">
                      <span class="flex size-8 shrink-0 items-center justify-center rounded-full bg-primary/15 text-xs font-semibold text-primary">{{ initials(u.firstName, u.lastName) }}</span>
                      <span class="min-w-0 flex-1">
                        <span class="block truncate font-medium">{{ name(u.firstName, u.lastName, u.email) }}</span>
                        <span class="block truncate text-xs text-muted-foreground">{{ u.email }}</span>
                      </span>
                      <ui-icon name="userPlus" [size]="15" class="text-muted-foreground" />
                    </button>
                  </li>
                }
              </ul>
            } @else if (userQuery().trim()) {
              <p class="py-3 text-center text-sm text-muted-foreground">{{ t('app.shareDialog.noUsersFound') }}</p>
            }
            <h3 class="mb-2 mt-5 text-xs font-semibold uppercase tracking-wide text-muted-foreground">{{ t('app.shareDialog.sharedWith') }}</h3>
            @if (store.isLoading()) {
              <div class="flex justify-center py-4"><ui-icon name="spinnerGap" class="animate-spin text-muted-foreground" /></div>
            } @else {
              <ul class="flex flex-col gap-1" data-testid="share-list">
                @for (s of store.shares(); track s.id) {
                  <li class="flex items-center gap-3 rounded-md px-1 py-1.5" [attr.data-testid]="'share-row-' + s.id">
                    <span class="flex size-8 shrink-0 items-center justify-center rounded-full bg-muted text-xs font-semibold">
                      @if (initials(s.userFirstName, s.userLastName); as i) { {{ i }} } @else { <ui-icon name="users" [size]="14" /> }
                    </span>
                    <span class="min-w-0 flex-1 text-sm">
                      <span class="block truncate font-medium">{{ s.userName || name(s.userFirstName, s.userLastName, s.userEmail) || s.sharedWithUserId }}</span>
                      <span class="block truncate text-xs text-muted-foreground">{{ s.userEmail || s.sharedWithUserId }}</span>
                    </span>
                    <select
                      class="h-8 rounded-md border bg-background px-2 text-xs"
                      [attr.aria-label]="t('app.sharing.permission')"
                      [value]="s.permission"
                      (change)="store.updatePermission(s.id, $any($event.target).value)"
                    >
                      <option value="view" [selected]="s.permission === 'view'">{{ t('app.shareDialog.canView') }}</option>
                      <option value="edit" [selected]="s.permission === 'edit'">{{ t('app.shareDialog.canEdit') }}</option>
                    </select>
                    <button hlmBtn variant="ghost" size="icon-sm" type="button" [title]="t('app.shareDialog.removeAccess')" [attr.aria-label]="t('app.shareDialog.removeAccess')" (click)="store.revokeShare(s.id)">
                      <ui-icon name="x" [size]="15" />
                    </button>
                  </li>
                } @empty {
                  @if (store.loadFailed()) {
                    <li class="flex items-center gap-2 py-3 text-sm text-destructive" data-testid="share-load-failed"><ui-icon name="warningCircle" [size]="15" />{{ t('app.shareDialog.loadFailed') }}</li>
                  } @else {
                    <li class="flex items-center gap-2 py-3 text-sm text-muted-foreground"><ui-icon name="lock" [size]="15" />{{ t('app.shareDialog.onlyYouHaveAccess') }}</li>
                  }
                }
              </ul>
            }
          } @else {
            <form class="flex gap-2" (submit)="$event.preventDefault(); sendInvite()">
              <input
                type="email"
                data-testid="share-invite-email"
                class="h-9 min-w-0 flex-1 rounded-md border bg-background px-3 text-sm outline-none focus-visible:ring-2 focus-visible:ring-ring/50"
                [placeholder]="t('app.shareDialog.emailPlaceholder')"
                [attr.aria-label]="t('app.shareDialog.inviteByEmail')"
                [value]="inviteEmail()"
                (input)="inviteEmail.set($any($event.target).value)"
              />
              <button hlmBtn size="sm" type="submit" data-testid="share-invite-send" [disabled]="!inviteEmail().trim() || store.isInviting()">
                {{ t(store.isInviting() ? 'app.shareDialog.sending' : 'app.shareDialog.sendInvite') }}
              </button>
            </form>
            <h3 class="mb-2 mt-5 text-xs font-semibold uppercase tracking-wide text-muted-foreground">{{ t('app.shareDialog.externalInvites') }}</h3>
            <ul class="flex flex-col gap-1" data-testid="share-invites">
              @for (i of store.externalInvites(); track i.id) {
                <li class="flex items-center gap-3 rounded-md px-1 py-1.5 text-sm">
                  <ui-icon name="clock" [size]="15" class="text-muted-foreground" />
                  <span class="min-w-0 flex-1 truncate">{{ i.invitedEmail }}</span>
                  <span class="rounded-full bg-amber-500/15 px-2 py-0.5 text-xs font-medium text-amber-700 dark:text-amber-300">{{ t('app.shareDialog.pendingInvite') }}</span>
                  <button hlmBtn variant="ghost" size="icon-sm" type="button" [title]="t('app.shareDialog.revokeInvite')" [attr.aria-label]="t('app.shareDialog.revokeInvite')" (click)="store.revokeExternalInvite(i.id)">
                    <ui-icon name="x" [size]="15" />
                  </button>
                </li>
              } @empty {
                <li class="flex items-center gap-2 py-3 text-sm text-muted-foreground"><ui-icon name="globe" [size]="15" />{{ t('app.shareDialog.noUsersFound') }}</li>
              }
            </ul>
          }
        </div>
        <div class="flex justify-end border-t px-5 py-3">
          <button hlmBtn size="sm" type="button" data-testid="share-done" (click)="close(true)">{{ t('app.shareDialog.done') }}</button>
        </div>
      </app-sharing-dialog-frame>
    }
  `,
})
export class ShareDialog {
  protected readonly store = inject(ShareStore);
  private readonly svc = inject(ShareDialogService);
  private readonly toast = inject(ToastService);
  private readonly i18n = inject(I18n);
  private readonly haptics = inject(Haptics);

  protected readonly tabs = [
    { id: 'team', label: 'app.shareDialog.sharedWith' },
    { id: 'external', label: 'app.shareDialog.inviteExternal' },
  ] as const;
  readonly visible = signal(false);
  protected readonly userQuery = signal('');
  protected readonly inviteEmail = signal('');
  protected readonly activeTab = signal<'team' | 'external'>('team');
  private noteId: string | null = null;
  private searchTimer: ReturnType<typeof setTimeout> | null = null;
  /** The request the dialog last acted on; only a change of it opens or closes the dialog. */
  private followed: string | null = null;

  constructor() {
    effect(() => {
      const requested = this.svc.requestedNoteId();
      if (requested === this.followed) return;
      this.followed = requested;
      untracked(() => {
        if (requested && !this.visible()) this.open(requested);
        else if (!requested && this.visible()) this.close(false);
      });
    });
  }

  open(noteId: string): void {
    this.noteId = noteId;
    this.userQuery.set('');
    this.inviteEmail.set('');
    this.activeTab.set('team');
    this.visible.set(true);
    void this.store.loadSharesForNote(noteId);
    void this.haptics.light();
  }

  /** Closing by any road clears the request, so that the next request for the same note opens it again. */
  close(explicit = true): void {
    this.cancelSearch();
    if (!this.visible()) return;
    this.visible.set(false);
    this.store.clearShares();
    this.followed = null;
    if (this.svc.requestedNoteId()) this.svc.close();
    if (explicit) void this.haptics.light();
  }

  requestClose(): void {
    this.close(true);
  }

  protected t(key: string, params?: TranslationParams): string {
    return this.i18n.t(key, params);
  }

  protected initials = initialsOf;
  protected name = personName;

  protected onSearchFocus(): void {
    if (!this.store.companyUsers().length) void this.store.searchUsers('');
  }

  protected onSearchInput(value: string): void {
    this.userQuery.set(value);
    this.cancelSearch();
    this.searchTimer = setTimeout(() => {
      this.searchTimer = null;
      void this.store.searchUsers(this.userQuery());
    }, SEARCH_DELAY_MS);
  }

  protected async pick(u: CompanyUser): Promise<void> {
    const noteId = this.noteId;
    if (!noteId) return;
    this.cancelSearch();
    try {
      await this.store.shareNote(noteId, u.id, 'view' satisfies SharePermission);
      this.toast.success(this.t('app.shareDialog.shareSuccess', { name: personName(u.firstName, u.lastName, u.email) }));
    } catch {
      this.toast.error(this.t('app.shareDialog.shareFailed'));
    }
    this.userQuery.set('');
    this.store.clearUsers();
  }

  protected async sendInvite(): Promise<void> {
    const email = this.inviteEmail().trim();
    const noteId = this.noteId;
    if (!email || !noteId || this.store.isInviting()) return;
    try {
      const answer = await this.store.inviteExternal(noteId, email);
      this.toast.success(
        answer?.type === 'direct' ? this.t('app.shareDialog.shareSuccess', { name: email }) : this.t('app.shareDialog.inviteSent', { email }),
      );
      this.inviteEmail.set('');
    } catch (e) {
      this.toast.error(this.t(isConflict(e) ? 'app.shareDialog.inviteAlreadyShared' : 'app.shareDialog.inviteFailed'));
    }
  }

  private cancelSearch(): void {
    if (this.searchTimer) clearTimeout(this.searchTimer);
    this.searchTimer = null;
  }
}
