import { computed, inject, Injectable, signal } from '@angular/core';

import { ServiceApi } from './service-api';

export type NotificationType = 'note_shared' | 'project_shared' | 'share_revoked' | 'permission_changed';

/** A notification as the service sends it; its message is plain text. */
export interface AppNotification {
  id: string;
  type: NotificationType | string;
  message: string;
  isRead: boolean;
  createdAt: string;
  [field: string]: unknown;
}

/** The user's notifications and their unread count. */
@Injectable({ providedIn: 'root' })
export class NotificationStore {
  private readonly api = inject(ServiceApi);

  private readonly notificationsState = signal<AppNotification[]>([]);
  readonly notifications = this.notificationsState.asReadonly();
  private readonly unreadCountState = signal(0);
  readonly unreadCount = this.unreadCountState.asReadonly();
  private readonly isLoadingState = signal(false);
  readonly isLoading = this.isLoadingState.asReadonly();
  /** Epoch ms of the last list that loaded. */
  private readonly lastFetchedAtState = signal<number | null>(null);
  readonly lastFetchedAt = this.lastFetchedAtState.asReadonly();

  readonly hasUnread = computed(() => this.unreadCount() > 0);

  async loadNotifications(): Promise<void> {
    this.isLoadingState.set(true);
    try {
      const list = await this.api.get<AppNotification[]>('/notifications');
      this.notificationsState.set(Array.isArray(list) ? list : []);
      this.lastFetchedAtState.set(Date.now());
    } catch (e) {
      this.api.report('Failed to load notifications', e);
    } finally {
      this.isLoadingState.set(false);
    }
  }

  /** A failure keeps the count as it is, without a word: the next poll tries again. */
  async fetchUnreadCount(): Promise<void> {
    try {
      const answer = await this.api.get<{ unread?: unknown }>('/notifications/count');
      if (typeof answer?.unread === 'number') this.unreadCountState.set(answer.unread);
    } catch {
      // Silent by design.
    }
  }

  async markAsRead(notificationId: string): Promise<void> {
    try {
      await this.api.put('/notifications/read', { notificationId });
      const list = this.notifications().map((n) => (n.id === notificationId ? { ...n, isRead: true } : n));
      this.notificationsState.set(list);
      this.unreadCountState.set(list.filter((n) => !n.isRead).length);
    } catch (e) {
      this.api.report('Failed to mark notification as read', e);
    }
  }

  async markAllAsRead(): Promise<void> {
    try {
      await this.api.put('/notifications/read-all', {});
      this.notificationsState.update((list) => list.map((n) => (n.isRead ? n : { ...n, isRead: true })));
      this.unreadCountState.set(0);
    } catch (e) {
      this.api.report('Failed to mark all notifications as read', e);
    }
  }
}
