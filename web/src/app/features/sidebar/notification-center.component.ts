import { A11yModule } from '@angular/cdk/a11y';
import { ChangeDetectionStrategy, Component, DestroyRef, inject, signal } from '@angular/core';

import { AuthService } from '../../auth/auth.service';
import { I18n } from '../../i18n/i18n';
import { Haptics } from '../../native/haptics';
import { UiStore } from '../../shell/ui.store';
import { type AppNotification, NotificationStore } from '../../stores/notification.store';
import { UiIcon } from '../../ui/icon.component';
import { UiSheetHandle } from '../../ui/sheet-handle.component';
import { UiSheet } from '../../ui/sheet.directive';
import { notificationTime } from './notification-time';

export const UNREAD_POLL_MS = 30_000;

const KIND: Readonly<Record<string, { icon: string; tint: string }>> = {
  note_shared: { icon: 'sbFile', tint: 'bg-primary/10 text-primary' },
  project_shared: { icon: 'sbFolder', tint: 'bg-primary/10 text-primary' },
  share_revoked: { icon: 'sbUserMinus', tint: 'bg-destructive/10 text-destructive' },
  permission_changed: { icon: 'sbShield', tint: 'bg-muted text-muted-foreground' },
};

/** The user's notifications; the unread count is polled while the centre exists, open or not. */
@Component({
  selector: 'app-notification-center',
  imports: [A11yModule, UiIcon, UiSheet, UiSheetHandle],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { '(document:keydown.escape)': 'close()' },
  template: `
    @if (isOpen()) {
      <div class="fixed inset-0 z-[95] bg-black/40 backdrop-blur-sm" data-testid="notifications-backdrop" (click)="close()"></div>
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby="notifications-title"
        data-testid="notification-center"
        cdkTrapFocus
        [cdkTrapFocusAutoCapture]="true"
        [class]="
          ui.isMobile()
            ? 'wexly-sheet fixed inset-x-0 bottom-0 z-[96] flex h-[75dvh] flex-col rounded-t-2xl border-t bg-popover text-popover-foreground shadow-xl'
            : 'fixed left-1/2 top-1/2 z-[96] flex w-[calc(100%-2rem)] max-w-md -translate-x-1/2 -translate-y-1/2 flex-col rounded-xl border bg-popover text-popover-foreground shadow-xl'
        "
        [uiSheet]="ui.isMobile() ? '0 0.75 1' : null"
        sheetOpenAt="0.75"
        (swipedAway)="close()"
      >
        @if (ui.isMobile()) {
          <ui-sheet-handle />
        }
        <div class="flex items-center gap-2 border-b px-4 py-3">
          <h2 id="notifications-title" class="flex-1 text-base font-semibold">{{ t('app.notifications.title') }}</h2>
          @if (store.hasUnread() || hasUnreadRow()) {
            <button type="button" class="rounded-md px-2 py-1 text-xs font-medium text-primary hover:bg-primary/10" data-testid="mark-all-read" (click)="store.markAllAsRead()">
              {{ t('app.notifications.markAllRead') }}
            </button>
          }
          <button type="button" class="flex size-8 items-center justify-center rounded-md text-muted-foreground hover:bg-muted" [attr.aria-label]="t('app.notifications.close')" (click)="close()">
            <ui-icon name="x" [size]="16" />
          </button>
        </div>
        <div class="min-h-0 flex-1 overflow-y-auto p-2" [class.max-h-[60vh]]="!ui.isMobile()">
          @for (n of store.notifications(); track n.id) {
            <button
              type="button"
              data-testid="notification"
              [attr.data-read]="n.isRead"
              class="flex w-full items-start gap-3 rounded-lg px-3 py-2.5 text-left transition-colors"
              [class]="n.isRead ? 'cursor-default' : 'bg-primary/5 hover:bg-primary/10'"
              (click)="choose(n)"
            >
              <span class="mt-0.5 flex size-8 shrink-0 items-center justify-center rounded-full" [class]="kind(n).tint"><ui-icon [name]="kind(n).icon" [size]="15" /></span>
              <span class="min-w-0 flex-1">
                <span class="block text-sm" [class.font-semibold]="!n.isRead">{{ n.message }}</span>
                <span class="mt-0.5 block text-xs text-muted-foreground">{{ time(n) }}</span>
              </span>
              @if (!n.isRead) { <span class="mt-2 size-2 shrink-0 rounded-full bg-primary" aria-hidden="true"></span> }
            </button>
          } @empty {
            <div class="flex flex-col items-center gap-2 px-4 py-10 text-center text-sm text-muted-foreground" data-testid="notifications-empty">
              <ui-icon name="sbBell" [size]="24" class="opacity-50" />{{ t('app.notifications.noNotifications') }}
            </div>
          }
        </div>
      </div>
    }
  `,
})
export class NotificationCenter {
  protected readonly ui = inject(UiStore);
  protected readonly store = inject(NotificationStore);
  private readonly auth = inject(AuthService);
  private readonly i18n = inject(I18n);
  private readonly haptics = inject(Haptics);

  protected readonly isOpen = signal(false);
  private readonly now = signal(Date.now());

  constructor() {
    const poll = () => {
      if (this.auth.isAuthenticated()) void this.store.fetchUnreadCount();
    };
    poll();
    const timer = setInterval(poll, UNREAD_POLL_MS);
    inject(DestroyRef).onDestroy(() => clearInterval(timer));
  }

  open(): void {
    this.now.set(Date.now());
    this.isOpen.set(true);
    void this.haptics.light();
    void this.store.loadNotifications();
  }

  close(): void {
    this.isOpen.set(false);
  }

  protected t(key: string): string {
    return this.i18n.t(key);
  }

  protected hasUnreadRow(): boolean {
    return this.store.notifications().some((n) => !n.isRead);
  }

  protected kind(n: AppNotification): { icon: string; tint: string } {
    return KIND[n.type] ?? KIND['permission_changed'];
  }

  protected time(n: AppNotification): string {
    const texts = {
      justNow: this.t('app.notifications.justNow'),
      minutesAgo: this.t('app.notifications.minutesAgo'),
      hoursAgo: this.t('app.notifications.hoursAgo'),
      daysAgo: this.t('app.notifications.daysAgo'),
    };
    return notificationTime(n.createdAt, this.now(), texts, this.i18n.locale());
  }

  protected choose(n: AppNotification): void {
    if (!n.isRead) void this.store.markAsRead(n.id);
  }
}
