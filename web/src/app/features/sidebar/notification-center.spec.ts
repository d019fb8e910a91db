import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';

import { AuthService } from '../../auth/auth.service';
import { NotificationStore } from '../../stores/notification.store';
import { NotificationCenter, UNREAD_POLL_MS } from './notification-center.component';

describe('notification centre', () => {
  afterEach(() => {
    TestBed.resetTestingModule();
    vi.useRealTimers();
  });

  it('polls the unread count every 30 s while signed in, from creation until it is gone', () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    let signedIn = true;
    const store = {
      fetchUnreadCount: vi.fn(async () => undefined),
      loadNotifications: vi.fn(async () => undefined),
      markAsRead: vi.fn(async () => undefined),
      notifications: signal([
        { id: 'a', type: 'share_revoked', message: '<b>Ada</b> removed you', isRead: false, createdAt: new Date().toISOString() },
        { id: 'b', type: 'note_shared', message: 'old', isRead: true, createdAt: new Date().toISOString() },
      ]),
      hasUnread: signal(true),
    };
    TestBed.configureTestingModule({
      providers: [{ provide: NotificationStore, useValue: store }, { provide: AuthService, useValue: { isAuthenticated: () => signedIn } }],
    });
    const fixture = TestBed.createComponent(NotificationCenter);
    expect(store.fetchUnreadCount).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(UNREAD_POLL_MS - 1);
    expect(store.fetchUnreadCount).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(1);
    expect(store.fetchUnreadCount).toHaveBeenCalledTimes(2);
    signedIn = false;
    vi.advanceTimersByTime(UNREAD_POLL_MS);
    expect(store.fetchUnreadCount).toHaveBeenCalledTimes(2);

    // Messages are text; a click marks an unread one read and leaves a read one alone.
    fixture.componentInstance.open();
    fixture.detectChanges();
    const rows = (fixture.nativeElement as HTMLElement).querySelectorAll<HTMLElement>('[data-testid="notification"]');
    expect(rows[0].querySelector('b')).toBeNull();
    expect(rows[0].textContent).toContain('<b>Ada</b> removed you');
    rows[0].click();
    rows[1].click();
    expect(store.markAsRead).toHaveBeenCalledTimes(1);
    expect(store.markAsRead).toHaveBeenCalledWith('a');

    signedIn = true;
    fixture.destroy();
    vi.advanceTimersByTime(UNREAD_POLL_MS * 3);
    expect(store.fetchUnreadCount).toHaveBeenCalledTimes(2);
  });
});
