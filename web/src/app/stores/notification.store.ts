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

  readonly notifications = signal<AppNotification[]>([]);
  readonly unreadCount = signal(0);
  readonly isLoading = signal(false);
  /** Epoch ms of the last list that loaded. */
  readonly lastFetchedAt = signal<number | null>(null);

  readonly hasUnread = computed(() => this.unreadCount() > 0);

  async loadNotifications(): Promise<void> {
    this.isLoading.set(true);
    try {
      const list = await this.api.get<AppNotification[]>('/notifications');
      this.notifications.set(Array.isArray(list) ? list : []);
      this.lastFetchedAt.set(Date.now());
    } catch (e) {
      this.api.report('Failed to load notifications', e);
    } finally {
      this.isLoading.set(false);
    }
  }

  /** A failure keeps the count as it is, without a word: the next poll tries again. */
  async fetchUnreadCount(): Promise<void> {
    try {
      const answer = await this.api.get<{ unread?: unknown }>('/notifications/count');
      if (typeof answer?.unread === 'number') this.unreadCount.set(answer.unread);
    } catch {
      // Silent by design.
    }
  }

  async markAsRead(notificationId: string): Promise<void> {
    try {
      await this.api.put('/notifications/read', { notificationId });
      const list = this.notifications().map((n) => (n.id === notificationId ? { ...n, isRead: true } : n));
      this.notifications.set(list);
      this.unreadCount.set(list.filter((n) => !n.isRead).length);
    } catch (e) {
      this.api.report('Failed to mark notification as read', e);
    }
  }

  async markAllAsRead(): Promise<void> {
    try {
      await this.api.put('/notifications/read-all', {});
      this.notifications.update((list) => list.map((n) => (n.isRead ? n : { ...n, isRead: true })));
      this.unreadCount.set(0);
    } catch (e) {
      this.api.report('Failed to mark all notifications as read', e);
    }
  }
}
