import { ChangeDetectionStrategy, Component, computed, inject, output } from '@angular/core';
import { Router } from '@angular/router';

import { I18n } from '../../i18n/i18n';
import { Haptics } from '../../native/haptics';
import { runtimeKind } from '../../native/runtime';
import { HELP_WIDGET_STATE } from '../../shell/ports';
import { AuthStore } from '../../stores/auth.store';
import { NotificationStore } from '../../stores/notification.store';
import { PreferencesStore, type ThemePreference } from '../../stores/preferences.store';
import { UiIcon } from '../../ui/icon.component';
import { AccountLinks } from './accounts/account-links.component';
import { SessionSwitcher } from './accounts/session-switcher.component';
import { badgeText } from './sidebar-rules';
import { API_TOKENS_SCREEN, HELP_DRAFT_STATE, HELP_SCREEN, KEYBOARD_SHORTCUTS_SCREEN, PREFERENCES_SCREEN } from './sidebar-screens';

const THEMES: readonly { value: ThemePreference; key: string; icon: string }[] = [
  { value: 'light', key: 'app.sidebar.lightTheme', icon: 'sbSun' },
  { value: 'system', key: 'app.sidebar.systemTheme', icon: 'sbMonitor' },
  { value: 'dark', key: 'app.sidebar.darkTheme', icon: 'sbMoon' },
];

/**
 * The entries of the sidebar's account menu: accounts (browser edition), account links, notifications,
 * shortcuts, settings, the Mac app (outside the desktop), API tokens, documentation, changelog, help, theme and
 * sign-out. Every entry but the theme buttons emits `chosen`, so that the host closes its menu or sheet.
 */
@Component({
  selector: 'app-sidebar-account-menu',
  imports: [UiIcon, AccountLinks, SessionSwitcher],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { class: 'block' },
  template: `
    @if (runtime === 'web') {
      <p data-slot="label" class="px-2 pb-1 pt-1.5 text-[11px] font-semibold uppercase tracking-wider">Comptes</p>
      <auth-session-switcher [lang]="lang()" (switchStarted)="chosen.emit()" />
      <hr data-slot="separator" class="my-1 border-t" />
    }
    <auth-account-links [lang]="lang()" />
    <hr data-slot="separator" class="my-1 border-t" />
    <button type="button" data-slot="item" data-testid="menu-notifications" [class]="menuRow" (click)="choose(openNotifications)">
      <span class="relative"><ui-icon name="sbBell" [size]="15" class="opacity-80" />@if (notifications.hasUnread()) { <span class="absolute -right-0.5 -top-0.5 size-1.5 rounded-full bg-sidebar-primary"></span> }</span>
      <span class="flex-1">{{ t('app.notifications.title') }}</span>
      @if (notifications.unreadCount() > 0) { <span class="text-[11px] tabular-nums opacity-60" data-testid="menu-unread">{{ notifications.unreadCount() }}</span> }
    </button>
    <button type="button" data-slot="item" data-testid="menu-shortcuts" [class]="menuRow" (click)="choose(openShortcuts)"><ui-icon name="sbKeyboard" [size]="15" class="opacity-80" />{{ t('app.preferences.keyboardShortcuts') }}</button>
    <button type="button" data-slot="item" data-testid="menu-settings" [class]="menuRow" (click)="choose(openPreferences)"><ui-icon name="sbSettings" [size]="15" class="opacity-80" />{{ t('app.sidebar.settings') }}</button>
    <hr data-slot="separator" class="my-1 border-t" />
    @if (runtime !== 'desktop') {
      <button type="button" data-slot="item" data-testid="menu-mac-app" [class]="menuRow" (click)="choose(openDownload)">
        <ui-icon name="sbDownload" [size]="15" class="opacity-80" /><span class="flex-1">{{ t('app.nav.getMacApp') }}</span>
        <span class="rounded bg-sidebar-primary px-1.5 py-0.5 text-[10px] font-semibold text-sidebar-primary-foreground">{{ t('app.nav.getMacAppBadge') }}</span>
      </button>
    }
    <button type="button" data-slot="item" data-testid="menu-api-tokens" [class]="menuRow" (click)="choose(openApiTokens)"><ui-icon name="sbKey" [size]="15" class="opacity-80" />{{ t('app.apiTokens.title') }}</button>
    <button type="button" data-slot="item" data-testid="menu-docs" [class]="menuRow" (click)="choose(openDocs)"><ui-icon name="sbDocs" [size]="15" class="opacity-80" />{{ t('app.apiTokens.documentation') }}</button>
    <button type="button" data-slot="item" data-testid="menu-changelog" [class]="menuRow" (click)="choose(openChangelog)"><ui-icon name="sbChangelog" [size]="15" class="opacity-80" />{{ t('app.apiTokens.changelog') }}</button>
    <button type="button" data-slot="item" data-testid="menu-help" [class]="menuRow" (click)="choose(openHelp)">
      <ui-icon name="sbHelp" [size]="15" class="opacity-80" /><span class="flex-1">{{ t('app.sidebar.helpEntry') }}</span>
      @if (helpDraft.hasDraft()) { <span class="rounded bg-white/10 px-1.5 py-0.5 text-[10px]">{{ t('app.sidebar.helpDraftBadge') }}</span> }
      @if (helpUnread() > 0) {
        <span class="rounded-full bg-destructive px-1.5 text-[10px] leading-4 text-white" aria-hidden="true">{{ badge(helpUnread()) }}</span>
        <span class="sr-only">{{ helpUnreadText() }}</span>
      }
    </button>
    <hr data-slot="separator" class="my-1 border-t" />
    <p data-slot="label" class="px-2 pb-1 pt-1.5 text-[11px] font-semibold uppercase tracking-wider">Thème</p>
    <div class="flex gap-1 px-1 pb-1">
      @for (th of themes; track th.value) {
        <button type="button" [attr.data-theme]="th.value" [title]="t(th.key)" [attr.aria-label]="t(th.key)" [attr.aria-pressed]="prefs.theme() === th.value"
          class="flex h-8 flex-1 items-center justify-center rounded-md transition-colors"
          [class]="prefs.theme() === th.value ? 'bg-muted ring-1 ring-current/40' : 'opacity-60 hover:bg-muted hover:opacity-100'"
          (click)="setTheme(th.value)">
          <ui-icon [name]="th.icon" [size]="15" />
        </button>
      }
    </div>
    <hr data-slot="separator" class="my-1 border-t" />
    <button type="button" data-slot="item" data-variant="destructive" data-testid="menu-sign-out" [class]="menuRow + ' text-destructive'" (click)="choose(signOut)"><ui-icon name="sbSignOut" [size]="15" />Se déconnecter</button>
  `,
})
export class SidebarAccountMenu {
  protected readonly notifications = inject(NotificationStore);
  protected readonly prefs = inject(PreferencesStore);
  protected readonly helpDraft = inject(HELP_DRAFT_STATE);
  private readonly help = inject(HELP_WIDGET_STATE);
  private readonly auth = inject(AuthStore);
  private readonly router = inject(Router);
  private readonly i18n = inject(I18n);
  private readonly haptics = inject(Haptics);
  private readonly screens = {
    apiTokens: inject(API_TOKENS_SCREEN),
    help: inject(HELP_SCREEN),
    shortcuts: inject(KEYBOARD_SHORTCUTS_SCREEN),
    preferences: inject(PREFERENCES_SCREEN),
  };

  /** An entry was chosen: the host closes the menu. */
  readonly chosen = output<void>();
  /** The notification centre, which the sidebar hosts, should open. */
  readonly notificationsRequested = output<void>();

  protected readonly themes = THEMES;
  protected readonly runtime = runtimeKind();
  protected readonly menuRow = 'flex h-8 w-full items-center gap-2 rounded-md px-2 text-left text-[13px] hover:bg-muted';
  protected readonly lang = computed(() => (this.i18n.locale() === 'en' ? 'en' : 'fr'));
  protected readonly helpUnread = computed(() => this.help.unreadCount());
  protected readonly helpUnreadText = computed(() => {
    const count = this.helpUnread();
    let one = count === 1;
    try {
      one = new Intl.PluralRules(this.i18n.locale()).select(count) === 'one';
    } catch {
      // No plural rules here: exactly 1 is "one".
    }
    return this.t(one ? 'app.sidebar.helpUnreadOne' : 'app.sidebar.helpUnreadMany', { count });
  });

  protected t(key: string, params?: Record<string, string | number>): string {
    return this.i18n.t(key, params);
  }

  protected badge(n: number): string {
    return badgeText(n);
  }

  protected choose(action: () => void): void {
    this.chosen.emit();
    action();
  }

  protected readonly openNotifications = () => this.notificationsRequested.emit();
  protected readonly openShortcuts = () => this.screens.shortcuts.open();
  protected readonly openPreferences = () => this.screens.preferences.open();
  protected readonly openApiTokens = () => this.screens.apiTokens.open();
  protected readonly openHelp = () => this.screens.help.open();
  protected readonly openDownload = () => void this.router.navigateByUrl('/download');
  protected readonly openDocs = () => this.openPage('/docs');
  protected readonly openChangelog = () => this.openPage('/changelog');
  protected readonly signOut = () => {
    void this.haptics.medium();
    void this.auth.logout();
  };

  /** The desktop and iOS editions show the page in place; a browser opens it in a new tab. */
  private openPage(path: string): void {
    if (this.runtime === 'web') window.open(path, '_blank', 'noopener');
    else void this.router.navigateByUrl(path);
  }

  protected setTheme(theme: ThemePreference): void {
    void this.haptics.select();
    this.prefs.setTheme(theme);
  }
}
