import { DOCUMENT } from '@angular/common';
import { ChangeDetectionStrategy, Component, computed, inject, input, type OnInit, output, signal } from '@angular/core';

import { type RosterAccount, SessionManager } from '../../../auth/session-manager';
import { navigatePage } from '../../../auth/web-session';
import { AuthStore } from '../../../stores/auth.store';
import { UiIcon } from '../../../ui/icon.component';
import { ACCOUNT_ICONS, provideChildIcons } from '../../../ui/icons';
import {
  accountColor,
  accountImage,
  accountInitials,
  accountKey,
  accountName,
  removeTransitionLayers,
  showTransitionLayer,
  SWITCHER_TEXTS,
  switcherLang,
  type SwitcherAccount,
} from './switcher-rules';

export const RELOAD_AFTER_SWITCH_MS = 350;

/** The accounts signed in on this browser: switch to one, sign one out, add one, or sign out of all. */
@Component({
  selector: 'auth-session-switcher',
  imports: [UiIcon],
  providers: [provideChildIcons(ACCOUNT_ICONS)],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { class: 'relative flex flex-col gap-0.5' },
  template: `
    @for (a of accounts(); track key(a)) {
      <div class="group flex items-center gap-1" data-testid="session-item">
        <button
          type="button"
          data-slot="item"
          [attr.data-testid]="a.provisionedLocally === false ? 'session-switch-crossapp' : 'session-switch'"
          class="flex min-w-0 flex-1 items-center gap-2 rounded-md px-2 py-1.5 text-left enabled:hover:bg-muted disabled:cursor-default"
          [disabled]="switching() !== null || a.active"
          (click)="switchTo(a)"
        >
          <span class="relative flex size-7 shrink-0 items-center justify-center overflow-hidden rounded-full text-[11px] font-semibold text-white" [style.background]="color(a)">
            @if (switching() === key(a)) {
              <ui-icon name="spinnerGap" [size]="14" class="animate-spin" />
            } @else if (image(a); as src) {
              <img [src]="src" alt="" class="size-full object-cover" referrerpolicy="no-referrer" />
            } @else {
              {{ initials(a) }}
            }
          </span>
          <span class="min-w-0 flex-1">
            <span class="block truncate text-[13px] font-medium">{{ name(a) }}</span>
            @if (a.email) { <span class="block truncate text-[11px] opacity-60">{{ a.email }}</span> }
            @if (a.companyName) { <span class="block truncate text-[11px] opacity-60">{{ a.companyName }}</span> }
          </span>
          @if (a.active) {
            <ui-icon name="check" [size]="14" class="shrink-0 text-primary" />
          } @else if (a.provisionedLocally === false) {
            <span class="shrink-0 rounded bg-white/10 px-1.5 py-0.5 text-[10px] opacity-80">{{ texts().otherApp }}</span>
          }
        </button>
        <button
          type="button"
          data-testid="session-signout"
          class="flex size-7 shrink-0 items-center justify-center rounded-md opacity-60 hover:bg-white/10 hover:opacity-100 disabled:opacity-30"
          [title]="texts().signOutOne + ' ' + name(a)"
          [attr.aria-label]="texts().signOutOne + ' ' + name(a)"
          [disabled]="switching() !== null"
          (click)="signOut(a)"
        >
          <ui-icon name="signOut" [size]="14" />
        </button>
      </div>
    }
    @if (roster.canAddAccount()) {
      <button type="button" data-slot="item" data-testid="add-account" class="flex h-8 items-center gap-2 rounded-md px-2 text-left text-[13px] hover:bg-muted" (click)="add()">
        <ui-icon name="userPlus" [size]="15" class="opacity-80" />{{ texts().add }}
      </button>
    } @else {
      <p data-testid="add-account-max" class="px-2 py-1.5 text-[12px] opacity-60">{{ maxText() }}</p>
    }
    @if (accounts().length > 1) {
      <button type="button" data-slot="item" data-testid="sign-out-all" class="flex h-8 items-center gap-2 rounded-md px-2 text-left text-[13px] hover:bg-muted" (click)="signOutAll()">
        <ui-icon name="signOut" [size]="15" class="opacity-80" />{{ texts().signOutAll }}
      </button>
    }
    @if (switching() !== null) {
      <div class="absolute inset-0 flex items-center justify-center rounded-md bg-black/30" data-testid="switch-overlay">
        <ui-icon name="spinnerGap" [size]="18" class="animate-spin" />
      </div>
    }
  `,
})
export class SessionSwitcher implements OnInit {
  protected readonly roster = inject(SessionManager);
  private readonly authStore = inject(AuthStore);
  private readonly document = inject(DOCUMENT);

  readonly lang = input<string>('fr');
  readonly switchStarted = output<void>();

  protected readonly texts = computed(() => SWITCHER_TEXTS[switcherLang(this.lang())]);
  protected readonly accounts = computed(() => this.roster.accounts() as (RosterAccount & SwitcherAccount)[]);
  protected readonly maxText = computed(() => this.texts().max.replace('{n}', String(this.roster.maxAccounts())));
  /** The key of the account being switched to or signed out, while that runs. */
  protected readonly switching = signal<string | null>(null);

  /** Replaceable for tests. */
  reload: () => void = () => this.document.defaultView?.location.reload();

  ngOnInit(): void {
    void this.roster.loadAccounts();
  }

  protected key(a: SwitcherAccount): string {
    return accountKey(a);
  }
  protected color(a: SwitcherAccount): string {
    return accountColor(accountKey(a));
  }
  protected name(a: SwitcherAccount): string {
    return accountName(a, this.texts().account);
  }
  protected initials(a: SwitcherAccount): string {
    return accountInitials(a);
  }
  protected image(a: SwitcherAccount): string | null {
    return accountImage(a);
  }

  async switchTo(a: SwitcherAccount): Promise<void> {
    if (a.active || this.switching() !== null) return;
    showTransitionLayer(this.document, a, this.texts().account);
    this.switchStarted.emit();
    this.switching.set(accountKey(a));
    if (a.provisionedLocally === false || a.slot < 0) {
      const id = a.userId || a.sub;
      if (id) this.roster.provisionAndSwitchTo(id);
      else this.reset();
      return;
    }
    try {
      const result = await this.roster.switchToSlot(a.slot);
      if (result === 'reauth_required') {
        this.roster.reauthSlot(a.slot);
        return;
      }
      setTimeout(() => this.reload(), RELOAD_AFTER_SWITCH_MS);
    } catch {
      this.reset();
    }
  }

  async signOut(a: SwitcherAccount): Promise<void> {
    if (this.switching() !== null) return;
    const id = a.userId || a.sub;
    if (!id) {
      await this.authStore.logout();
      return;
    }
    this.switchStarted.emit();
    this.switching.set(accountKey(a));
    if (!this.roster.logoutAccount(id)) {
      this.switching.set(null);
      await this.authStore.logout();
    }
  }

  protected add(): void {
    navigatePage(this.roster.buildAddAccountUrl());
  }

  protected signOutAll(): void {
    this.authStore.logoutAll();
  }

  private reset(): void {
    removeTransitionLayers(this.document);
    this.switching.set(null);
  }
}
