import { Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { provideRouter, Router } from '@angular/router';

import { CachedNotesService } from '../../data/sync/notes-cache';
import { entryStatus, Outbox, type OutboxEntry } from '../../data/sync/outbox';
import { SidebarFrame } from '../../features/sidebar/sidebar-frame.component';
import { SidebarPanel } from '../../features/sidebar/sidebar-panel.component';
import { I18n } from '../../i18n/i18n';
import { NetworkService } from '../../native/network.service';
import { bannerKind, itemText, openingTab, relativeTime, splitEntries } from './sync-rules';
import { SyncPage } from './sync.page';

/** The workspace sidebar needs the whole signed-in app; these checks are about the page's own content. */
@Component({ selector: 'app-sidebar-panel', template: '' })
class SidebarStub {}

let nextId = 1;
function entry(over: Partial<OutboxEntry> = {}): OutboxEntry {
  const e = {
    id: nextId++,
    accountId: 'u1',
    companyId: 'c1',
    tableName: 'notes',
    rowId: 'abcdef1234567890',
    op: 'update' as const,
    payload: {},
    attempts: 0,
    lastError: null,
    syncedAt: null,
    createdAt: 1_000,
    lastAttemptedAt: null,
    ...over,
  };
  return { ...e, status: over.status ?? entryStatus(e) };
}

describe('sync page rules', () => {
  it.each([
    [true, 0, 0, 'ok'],
    [true, 3, 0, 'syncing'],
    [true, 3, 1, 'failed'],
    [false, 0, 0, 'offline'],
    [false, 2, 4, 'offline'],
  ] as const)('banner online=%s pending=%i failed=%i is %s', (online, pending, failed, kind) => {
    expect(bannerKind(online, pending, failed)).toBe(kind);
  });

  it.each([
    [0, 0, 'synced'],
    [2, 0, 'pending'],
    [2, 1, 'failed'],
    [0, 1, 'failed'],
  ] as const)('opens with pending=%i failed=%i on %s', (pending, failed, tab) => {
    expect(openingTab(pending, failed)).toBe(tab);
  });

  it('keeps the 50 newest settled entries, conflicts included, apart from pending and failed', () => {
    const settled = Array.from({ length: 60 }, (_, i) =>
      entry(i % 2 ? { syncedAt: 5, lastError: 'conflict' } : { syncedAt: 5 }),
    );
    const pending = entry();
    const failed = entry({ attempts: 5, lastError: 'boom', syncedAt: 5 });
    const lists = splitEntries([pending, ...settled, failed]);
    expect(lists.pending).toEqual([pending]);
    expect(lists.failed).toEqual([failed]);
    expect(lists.synced).toEqual(settled.slice(0, 50));
    expect(lists.synced.some((e) => e.status === 'conflict')).toBe(true);
  });

  it.each([
    ['cached note title wins', { tableName: 'notes', payload: { title: 'From payload' } }, 'Cached', 'Cached'],
    ['payload title when the cache has none', { tableName: 'notes', payload: { title: 'From payload' } }, '', 'From payload'],
    ['blank title falls back to the row id', { tableName: 'notes', payload: { title: '   ' } }, '', 'Item abcdef12'],
    ['no title at all', { tableName: 'notes', payload: {} }, null, 'Item abcdef12'],
    ['non-text title', { tableName: 'notes', payload: { title: 42 } }, undefined, 'Item abcdef12'],
    ['folder name', { tableName: 'folders', payload: { name: 'Work', title: 'ignored' } }, null, 'Work'],
    ['folder ignores note titles', { tableName: 'folders', payload: { title: 'T' } }, 'Cached', 'Item abcdef12'],
  ] as const)('item text: %s', (_case, over, cached, expected) => {
    expect(itemText(entry(over as Partial<OutboxEntry>), cached, 'Item')).toBe(expected);
  });

  it.each([
    [0, 'justNow', 0],
    [9_999, 'justNow', 0],
    [10_000, 'secondsAgo', 10],
    [59_999, 'secondsAgo', 59],
    [90_000, 'minutesAgo', 1],
    [3_599_999, 'minutesAgo', 59],
    [3_600_000, 'hoursAgo', 1],
    [86_399_999, 'hoursAgo', 23],
    [86_400_000 * 3 + 5, 'daysAgo', 3],
  ] as const)('relative time of an age of %i ms is %s %i', (age, key, n) => {
    expect(relativeTime(1_000_000_000 - age, 1_000_000_000)).toEqual({ key, n });
  });
});

describe('sync page', () => {
  const online = signal(true);
  const pendingCount = signal(0);
  const failedCount = signal(0);
  let rows: OutboxEntry[] = [];
  let retry: ReturnType<typeof vi.fn>;

  async function render() {
    retry = vi.fn(async (id: number) => {
      rows = rows.map((r) => (r.id === id ? entry({ id, status: 'pending' }) : r));
      return true;
    });
    TestBed.configureTestingModule({
      providers: [
        provideRouter([]),
        { provide: NetworkService, useValue: { isOnline: online } },
        { provide: Outbox, useValue: { pendingCount, failedCount, listEntries: async () => rows, retry } },
        { provide: CachedNotesService, useValue: { notesSignal: signal([{ id: 'n1', title: 'Groceries' }]), ensureSynced: async () => undefined } },
      ],
    });
    TestBed.overrideComponent(SidebarFrame, { remove: { imports: [SidebarPanel] }, add: { imports: [SidebarStub] } });
    TestBed.inject(I18n).setLocale('en');
    const fixture = TestBed.createComponent(SyncPage);
    fixture.detectChanges();
    for (let i = 0; i < 10; i++) await Promise.resolve();
    fixture.detectChanges();
    const el = fixture.nativeElement as HTMLElement;
    return { fixture, el, page: fixture.componentInstance };
  }

  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    online.set(true);
    pendingCount.set(0);
    failedCount.set(0);
  });
  afterEach(() => {
    TestBed.resetTestingModule();
    vi.useRealTimers();
  });

  it('opens on the failed tab with a retry per row and the error under the item', async () => {
    rows = [
      entry({ id: 3, rowId: 'n1', attempts: 5, lastError: 'Server said no', syncedAt: 9 }),
      entry({ id: 2, rowId: 'zz99887766', attempts: 5, lastError: 'discarded', syncedAt: 9 }),
      entry({ id: 1 }),
    ];
    pendingCount.set(1);
    failedCount.set(2);
    const { el } = await render();
    expect(el.querySelector('[role="tab"][aria-selected="true"]')?.getAttribute('data-tab')).toBe('failed');
    expect(el.querySelector('[data-testid="sync-banner"]')?.getAttribute('data-kind')).toBe('failed');
    expect(el.querySelector('[data-testid="sync-banner"]')?.textContent).toContain('2 changes failed to sync');
    const tabs = Array.from(el.querySelectorAll('[role="tab"]'), (t) => t.textContent?.replace(/\s+/g, ' ').trim());
    expect(tabs).toEqual(['Pending 1', 'Failed 2', 'Synced']);
    const first = el.querySelector('[data-entry-id="3"]')!;
    expect(first.textContent).toContain('Groceries');
    expect(first.textContent).toContain('Server said no');
    expect(el.querySelector('[data-entry-id="2"]')?.textContent).toContain('Item zz998877');
    expect(el.querySelector('[data-entry-id="2"]')?.textContent).not.toContain('discarded');
    expect(el.querySelectorAll('[data-testid="retry-button"]')).toHaveLength(2);
    expect(el.querySelector('thead')?.textContent).toContain('Actions');
  });

  it('retries all failed entries in turn, then shows them gone from the failed tab', async () => {
    rows = [
      entry({ id: 5, attempts: 5, lastError: 'x', syncedAt: 9 }),
      entry({ id: 4, attempts: 5, lastError: 'y', syncedAt: 9 }),
    ];
    failedCount.set(2);
    const { el, page, fixture } = await render();
    await page.retryAllFailed();
    fixture.detectChanges();
    expect(retry.mock.calls.map((c) => c[0])).toEqual([5, 4]);
    expect(el.querySelector('[data-testid="sync-empty"]')?.textContent).toContain('No failures');
  });

  it('clears the retry mark even when the retry throws', async () => {
    rows = [entry({ id: 7, attempts: 5, lastError: 'x', syncedAt: 9 })];
    failedCount.set(1);
    const { page } = await render();
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    retry.mockRejectedValueOnce(new Error('db gone'));
    const run = page.retryEntry(7);
    expect(page.retryingId()).toBe(7);
    await run;
    expect(page.retryingId()).toBeNull();
  });

  it('says offline even with failures, opens on synced when nothing waits, and re-reads every 2 s', async () => {
    rows = [];
    online.set(false);
    const { el, fixture } = await render();
    expect(el.querySelector('[data-testid="sync-banner"]')?.getAttribute('data-kind')).toBe('offline');
    expect(el.querySelector('[role="tab"][aria-selected="true"]')?.getAttribute('data-tab')).toBe('synced');
    expect(el.querySelector('[data-testid="sync-empty"]')?.textContent).toContain('No recent sync history');
    failedCount.set(3);
    fixture.detectChanges();
    expect(el.querySelector('[data-testid="sync-banner"]')?.getAttribute('data-kind')).toBe('offline');

    rows = [entry({ id: 9, syncedAt: 5, payload: { title: 'Later' } })];
    await vi.advanceTimersByTimeAsync(2_000);
    fixture.detectChanges();
    expect(el.querySelector('[data-entry-id="9"]')?.textContent).toContain('Later');
  });

  it('goes back to the dashboard', async () => {
    rows = [];
    const { el } = await render();
    const navigate = vi.spyOn(TestBed.inject(Router), 'navigateByUrl').mockResolvedValue(true);
    const back = Array.from(el.querySelectorAll('button')).find((b) => b.textContent?.trim() === 'Back')!;
    back.click();
    expect(navigate).toHaveBeenCalledWith('/dashboard');
  });
});
