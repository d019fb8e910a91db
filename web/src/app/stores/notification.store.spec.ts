import { TestBed } from '@angular/core/testing';

import { type SentRequest, useServiceTestbed } from '../../testing/service-testbed';
import { storeProviders, TestSession } from '../../testing/store-session';
import { type AppNotification, NotificationStore } from './notification.store';

describe('NotificationStore against the testbed', () => {
  const tb = useServiceTestbed();
  let session: TestSession;
  let store: NotificationStore;

  beforeEach(async () => {
    session = new TestSession();
    await session.signInAs(tb, 'ada@wexly.test');
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    TestBed.configureTestingModule({ providers: storeProviders(tb, session, [] as SentRequest[]) });
    store = TestBed.inject(NotificationStore);
  });
  afterEach(() => TestBed.resetTestingModule());

  const serviceList = () => tb.call<AppNotification[]>('GET', '/api/notifications', session.token);

  it('loads the list and the count, marks one read and recounts from the list', async () => {
    const before = Date.now();
    await Promise.all([store.loadNotifications(), store.fetchUnreadCount()]);
    const list = store.notifications();
    expect(list.length).toBeGreaterThan(0);
    expect(store.lastFetchedAt()).toBeGreaterThanOrEqual(before);
    expect(store.unreadCount()).toBe(list.filter((n) => !n.isRead).length);
    expect(store.hasUnread()).toBe(true);

    const first = list.find((n) => !n.isRead)!;
    await store.markAsRead(first.id);
    expect(store.notifications().find((n) => n.id === first.id)?.isRead).toBe(true);
    expect(store.unreadCount()).toBe(store.notifications().filter((n) => !n.isRead).length);
    expect((await serviceList()).find((n) => n.id === first.id)?.isRead).toBe(true);

    await store.markAllAsRead();
    expect([store.unreadCount(), store.hasUnread(), store.notifications().every((n) => n.isRead)]).toEqual([0, false, true]);
    expect((await serviceList()).every((n) => n.isRead)).toBe(true);
  });

  it('a failed count keeps the count and logs nothing', async () => {
    await store.fetchUnreadCount();
    const count = store.unreadCount();
    expect(count).toBeGreaterThan(0);
    await tb.fault({ method: 'GET', path: '/api/notifications/count', status: 500 });
    await store.fetchUnreadCount();
    expect(store.unreadCount()).toBe(count);
    expect(console.error).not.toHaveBeenCalled();
  });

  it('failed changes are reported and change nothing', async () => {
    await store.loadNotifications();
    await store.fetchUnreadCount();
    const list = store.notifications();
    await tb.fault({ method: 'PUT', path: '/api/notifications/*', status: 500, count: 2 });
    await store.markAsRead(list[0].id);
    await store.markAllAsRead();
    expect(store.notifications()).toEqual(list);
    expect(store.unreadCount()).toBeGreaterThan(0);
    expect(vi.mocked(console.error).mock.calls.map((c) => c[0])).toEqual([
      'Failed to mark notification as read',
      'Failed to mark all notifications as read',
    ]);

    await tb.fault({ method: 'GET', path: '/api/notifications', status: 503 });
    await store.loadNotifications();
    expect([store.notifications(), store.isLoading()]).toEqual([list, false]);
    expect(console.error).toHaveBeenLastCalledWith('Failed to load notifications', expect.anything());
  });
});
