import { provideHttpClient } from '@angular/common/http';
import { HttpTestingController, provideHttpClientTesting } from '@angular/common/http/testing';
import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';

import { AuthService } from '../auth/auth.service';
import { SERVICE_CONFIG, SERVICE_CONFIG_VALUE } from '../config/service-config';
import { memoryTables, OfflineStore, OfflineStoreCore } from '../data/sync/drafts-store';
import { FallbackQueueCore } from '../data/sync/fallback-queue';
import { CachedNotesCore, CachedNotesService } from '../data/sync/notes-cache';
import { OutboxCore } from '../data/sync/outbox';
import { API, FakeSyncService, openLocalDb, testEnv, testSession, type Clock } from '../data/sync/sync-test-support';
import type { LocalDbAdapter } from '../data/local-db/types';
import { NetworkService } from '../native/network.service';
import { ToastService } from '../shell/toast.service';
import { UiStore } from '../shell/ui.store';
import { NOTE_WORKSPACE, NoteStore } from './note-store';
import type { NoteSummary } from './records';

interface Rig {
  store: NoteStore;
  http: HttpTestingController;
  db: LocalDbAdapter;
  cache: CachedNotesCore;
  drafts: OfflineStoreCore;
  outbox: OutboxCore;
  online: ReturnType<typeof signal<boolean>>;
  toasts: { info: ReturnType<typeof vi.fn>; error: ReturnType<typeof vi.fn>; success: ReturnType<typeof vi.fn> };
  clock: Clock;
  service: FakeSyncService;
}

async function rig(): Promise<Rig> {
  const { db } = await openLocalDb();
  const service = new FakeSyncService();
  const clock: Clock = { now: Date.parse('2026-03-01T10:00:00Z') };
  const env = testEnv(db, service.fetch, testSession(), clock);
  const outbox = new OutboxCore(env, () => undefined);
  outbox.setBrowserOnline(false);
  const cache = new CachedNotesCore(env, outbox, new FallbackQueueCore(env, null));
  const drafts = new OfflineStoreCore(env, memoryTables());
  const online = signal(true);
  const toasts = { info: vi.fn(), error: vi.fn(), success: vi.fn() };
  TestBed.configureTestingModule({
    providers: [
      provideHttpClient(),
      provideHttpClientTesting(),
      { provide: SERVICE_CONFIG, useValue: { ...SERVICE_CONFIG_VALUE, apiBaseUrl: API } },
      { provide: CachedNotesService, useValue: cache },
      { provide: OfflineStore, useValue: drafts },
      { provide: NetworkService, useValue: { isOnline: online } },
      {
        provide: AuthService,
        useValue: { user: signal({ id: 'u1', email: 'ann@x.test', firstName: 'Ann', lastName: '', companyId: 'c1' }), offlineMode: signal(false) },
      },
      { provide: ToastService, useValue: { ...toasts, handlePermissionError: () => false } },
      { provide: UiStore, useValue: { historyPanelOpen: signal(false), infoPanelOpen: signal(false) } },
      {
        provide: NOTE_WORKSPACE,
        useValue: {
          journalProjectId: () => 'journal', journalFolderIds: () => ['jf'], activeView: () => 'all', selectedFolderId: () => null,
          selectedProjectId: () => null, projectName: () => null, loadProjects: async () => undefined,
        },
      },
    ],
  });
  return { store: TestBed.inject(NoteStore), http: TestBed.inject(HttpTestingController), db, cache, drafts, outbox, online, toasts, clock, service };
}

const summary = (id: string, over: Partial<NoteSummary> = {}): NoteSummary => ({
  id, title: id, preview: '', isPinned: false, isTrashed: false, folderId: null, createdAt: '2026-01-01T00:00:00Z',
  updatedAt: '2026-01-01T00:00:00Z', ...over,
});

/** Answers the next request to the given path once it has been sent. */
async function answer(http: HttpTestingController, method: string, path: string, body: object | null, status = 200) {
  let req: ReturnType<HttpTestingController['expectOne']> | undefined;
  await vi.waitFor(() => {
    req = http.expectOne((r) => r.method === method && r.url === API + path);
  });
  if (status >= 400) req!.flush(body, { status, statusText: 'x' });
  else req!.flush(body);
  return req!;
}

afterEach(() => {
  vi.useRealTimers();
  TestBed.resetTestingModule();
});

/** Seeds the list through a load, as the screens do. */
async function seed(r: Rig, list: NoteSummary[]): Promise<void> {
  const p = r.store.loadSharedWithMe();
  await answer(r.http, 'GET', '/shares', list);
  await p;
}

describe('list state', () => {
  const list: NoteSummary[] = [
    summary('pinned', { isPinned: true, readState: 'unread' }),
    summary('skim', { readState: 'skimmed', folderId: 'f', updatedAt: '2026-02-01T00:00:00Z' }),
    summary('archived', { curationStatus: 'archived' }),
    summary('journal', { projectId: 'journal' }),
    summary('journal-folder', { folderId: 'jf' }),
  ];

  it('filters, counts and journal entries follow the operations', async () => {
    const r = await rig();
    await seed(r, list);
    const { store } = r;
    expect(store.filteredNotes().map((n) => n.id)).toEqual(['pinned', 'skim']);
    expect(store.unreadCount()).toBe(2);
    expect(store.archivedCount()).toBe(1);
    expect(store.inboxCount()).toBe(2);
    expect(store.journalEntries().map((n) => n.id).sort()).toEqual(['journal', 'journal-folder']);
    store.setNoteFilter('skimmed');
    expect(store.filteredNotes().map((n) => n.id)).toEqual(['skim']);
    store.setNoteFilter('all');
    store.setSearchQuery('p');
    expect(store.filteredNotes().map((n) => n.id)).toEqual(['pinned']);
    store.setSearchQuery('pi');
    expect(store.isSearchActive()).toBe(true);
    expect(store.filteredNotes().map((n) => n.id)).toEqual(['pinned', 'skim']);
    store.clearSearch();
    store.toggleShowArchived();
    expect(store.filteredNotes().map((n) => n.id)).toContain('archived');
  });

  it('offers no way to write its state from outside', async () => {
    const { store } = await rig();
    for (const key of ['notes', 'currentNote', 'hasUnsavedChanges', 'noteFilter', 'searchQuery', 'searchResults', 'selectedNoteIds', 'revisions', 'isLoading'] as const) {
      expect((store[key] as unknown as { set?: unknown }).set, key).toBeUndefined();
    }
  });

  it('a search state is taken only for the current query, and later pages skip hits already held', async () => {
    const { store } = await rig();
    store.setSearchQuery('cats');
    const hit = (id: string) => ({ ...summary(id), editSource: null });
    expect(store.applySearchState({ status: 'ready', query: 'cat', results: [hit('x')], total: 1, totalKnown: true, source: 'server', partial: false })).toBe(false);
    expect(store.applySearchState({ status: 'ready', query: 'cats', results: [hit('a')], total: 3, totalKnown: false, source: 'local', partial: true })).toBe(true);
    expect(store.searchHasMore()).toBe(true);
    expect(store.beginLoadMoreSearch()).toBe(true);
    expect(store.beginLoadMoreSearch()).toBe(false);
    store.appendSearchPage('cats', [hit('a'), hit('b')], 2, true);
    expect(store.searchResults().map((h) => h.id)).toEqual(['a', 'b']);
    expect([store.searchTotal(), store.searchTotalKnown(), store.isLoadingMoreSearch()]).toEqual([2, true, false]);
    store.clearSearch();
    expect([store.searchStatus(), store.searchResults().length, store.searchSource()]).toEqual(['idle', 0, null]);
  });

  it('selection: toggle with the open note, range over the shown list, all and none', async () => {
    const r = await rig();
    await seed(r, [summary('a', { updatedAt: '2026-01-03T00:00:00Z' }), summary('b', { updatedAt: '2026-01-02T00:00:00Z' }), summary('c')]);
    const { store } = r;
    store.toggleNoteSelection('b');
    store.rangeSelectTo('c');
    expect(store.selectedNoteIds()).toEqual(['b', 'c']);
    store.rangeSelectTo('a');
    expect(store.selectedNoteIds()).toEqual(['b', 'c', 'a']);
    store.toggleNoteSelection('c');
    expect(store.selectedNoteIds()).toEqual(['b', 'a']);
    expect(store.isMultiSelectActive()).toBe(true);
    store.rangeSelectTo('unknown');
    expect(store.selectedNoteIds()).toEqual(['unknown']);
    store.selectAllNotes();
    expect(store.selectedNoteIds()).toEqual(['a', 'b', 'c']);
    store.clearSelection();
    expect(store.selectedNoteIds()).toEqual([]);
  });
});

describe('auto-save', () => {
  it('typing in A then B within 2 s saves A at once and B 2,000 ms after its last change', async () => {
    const { store, db, cache } = await rig();
    const a = await cache.create({ title: 'A', content: '' });
    const b = await cache.create({ title: 'B', content: '' });
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const rows = async (id: string) =>
      (await db.query<{ payload: string }>("SELECT payload FROM outbox WHERE row_id = ? AND op = 'update'", [id])).map((r) => JSON.parse(r.payload));
    store.updateNote(a.id, { title: 'A1' });
    vi.advanceTimersByTime(500);
    store.updateNote(a.id, { content: 'body A' });
    vi.advanceTimersByTime(500);
    store.updateNote(b.id, { content: 'b1' });
    await vi.waitFor(async () => expect(await rows(a.id)).toHaveLength(1));
    expect((await rows(a.id))[0]).toMatchObject({ title: 'A1', content: 'body A' });
    vi.advanceTimersByTime(500);
    store.updateNote(b.id, { content: 'b2' });
    vi.advanceTimersByTime(1_999);
    await Promise.resolve();
    expect(await rows(b.id)).toHaveLength(0);
    vi.advanceTimersByTime(1);
    await vi.waitFor(async () => expect(await rows(b.id)).toHaveLength(1));
    expect((await rows(b.id))[0]).toMatchObject({ content: 'b2' });
    await vi.waitFor(() => expect(store.isAutoSaving()).toBe(false));
  });
});

describe('loadNotes', () => {
  it('offline shows the cached notes and asks nothing', async () => {
    const { store, http, cache, online } = await rig();
    await cache.create({ title: 'local', content: 'x' });
    online.set(false);
    await store.loadNotes();
    expect(store.notes().map((n) => n.title)).toEqual(['local']);
    http.verify();
  });

  it('follows the network service: with the session in offline mode but the network up, it still asks', async () => {
    const { store, http } = await rig();
    (TestBed.inject(AuthService).offlineMode as ReturnType<typeof signal<boolean>>).set(true);
    const loading = store.loadNotes('f1');
    await answer(http, 'GET', '/notes', [summary('s1', { folderId: 'f1' })]);
    await loading;
    expect(store.notes().map((n) => n.id)).toEqual(['s1']);
  });

  it('online keeps a note the service does not know yet first, and asks for welcome notes once', async () => {
    const { store, http, cache } = await rig();
    const local = await cache.create({ title: 'made offline', content: '' });
    const loading = store.loadNotes();
    await answer(http, 'GET', '/notes', []);
    await answer(http, 'POST', '/notes/welcome', { created: false });
    await loading;
    expect(store.notes().map((n) => n.id)).toEqual([local.id]);
    const again = store.loadNotes();
    await answer(http, 'GET', '/notes', [summary('s1')]);
    await again;
    expect(store.notes().map((n) => n.id)).toEqual([local.id, 's1']);
    http.verify();
  });

  it('announces automatic notes from the second answer on', async () => {
    const { store, http, toasts } = await rig();
    let p = store.loadNotes();
    await answer(http, 'GET', '/notes', [summary('a', { origin: 'mcp' })]);
    await p;
    expect(toasts.info).not.toHaveBeenCalled();
    p = store.loadNotes();
    await answer(http, 'GET', '/notes', [summary('a', { origin: 'mcp' }), summary('b', { origin: 'mcp', title: '' }), summary('c', { origin: 'manual' })]);
    await p;
    expect(toasts.info.mock.calls).toEqual([['"Untitled"', 'New note from mcp']]);
  });

  it('a batch delete updates the cache, so the note does not come back on the next load', async () => {
    const { store, http, cache } = await rig();
    const n = await cache.create({ title: 'doomed', content: '' });
    let p = store.loadNotes();
    await answer(http, 'GET', '/notes', [summary(n.id)]);
    await p;
    const del = store.batchDeleteNotes([n.id]);
    await answer(http, 'POST', '/notes/batch-delete', null);
    await del;
    p = store.loadNotes();
    await answer(http, 'GET', '/notes', []);
    await p;
    expect(store.notes()).toEqual([]);
  });
});

describe('loadNote', () => {
  it('a newer unsynced draft wins and opens as unsaved', async () => {
    const { store, http, drafts, clock } = await rig();
    clock.now = Date.parse('2026-03-01T12:00:00Z');
    await drafts.saveDraft('n1', 'draft title', 'draft text');
    const p = store.loadNote('n1');
    await answer(http, 'GET', '/notes/n1', { ...summary('n1'), content: 'service text', updatedAt: '2026-03-01T11:00:00Z' });
    await p;
    expect(store.currentNote()).toMatchObject({ title: 'draft title', content: 'draft text' });
    expect(store.hasUnsavedChanges()).toBe(true);
  });

  it('a local copy with unsent edits is not replaced by the service copy', async () => {
    const { store, http, cache } = await rig();
    const n = await cache.create({ title: 'T', content: 'offline edit' });
    const p = store.loadNote(n.id);
    await vi.waitFor(() => expect(store.currentNote()?.content).toBe('offline edit'));
    await answer(http, 'GET', `/notes/${n.id}`, { ...summary(n.id), content: 'older service text', updatedAt: '2026-03-02T00:00:00Z' });
    await p;
    expect(store.currentNote()!.content).toBe('offline edit');
  });

  it('the service copy wins once nothing waits, and a synced draft is deleted', async () => {
    const { store, http, drafts } = await rig();
    await drafts.saveDraft('n2', 't', 'c');
    await drafts.markSynced('n2');
    const p = store.loadNote('n2');
    await answer(http, 'GET', '/notes/n2', { ...summary('n2'), content: 'service' });
    await p;
    expect(store.currentNote()!.content).toBe('service');
    expect(await drafts.getDraft('n2')).toBeNull();
  });
});

describe('creation', () => {
  it('a new note under the "read" filter switches it to "all" and is focused', async () => {
    const { store } = await rig();
    store.setNoteFilter('read');
    const note = await store.createNote('f1');
    expect(store.noteFilter()).toBe('all');
    expect(store.pendingFocusNoteId()).toBe(note!.id);
    expect(store.notes()[0]).toMatchObject({ id: note!.id, readState: 'unread', origin: 'manual', editSource: 'ui', folderId: 'f1' });
    expect(store.filteredNotes()[0].id).toBe(note!.id);
  });

  it('a journal entry takes its first line, cut to 120 characters, as title and is not opened', async () => {
    const { store, cache } = await rig();
    const line = 'x'.repeat(200);
    const id = await store.createJournalEntry(`  ${line}\nsecond line  `, 'jf');
    const saved = await cache.getById(id!);
    expect(saved!.title).toBe('x'.repeat(120));
    expect(saved!.content).toBe(`${line}\nsecond line`);
    expect(store.currentNote()).toBeNull();
    expect(store.notes()[0].readState).toBe('read');
    expect(await store.createJournalEntry('no folder', null)).toBeNull();
  });
});

describe('direct writes', () => {
  it('pins, moves and destroys update the local cache', async () => {
    const r = await rig();
    const { store, http, cache } = r;
    const n = await cache.create({ title: 'T', content: '' });
    await seed(r, [summary(n.id)]);
    let p: Promise<unknown> = store.togglePin(n.id);
    await answer(http, 'PUT', `/notes/${n.id}/pin`, { ...summary(n.id), isPinned: true, content: '' });
    await p;
    expect(store.notes()[0].isPinned).toBe(true);
    expect((await cache.getById(n.id))!.isPinned).toBe(true);

    p = store.batchMoveNotes([n.id], 'f9', 'p9');
    const req = await answer(http, 'PUT', '/notes/batch-move', null);
    expect(req.request.body).toEqual({ noteIds: [n.id], folderId: 'f9', projectId: 'p9' });
    await p;
    expect((await cache.getById(n.id))!.folderId).toBe('f9');

    p = store.destroyNote(n.id);
    await answer(http, 'DELETE', `/notes/${n.id}/destroy`, null);
    await p;
    expect(await cache.getById(n.id)).toBeNull();
    expect(store.notes()).toEqual([]);
  });

  it('trash and restore go through the cache and the outbox', async () => {
    const { store, cache, db } = await rig();
    const n = await cache.create({ title: 'T', content: '' });
    await store.deleteNote(n.id);
    expect((await cache.getById(n.id))!.isTrashed).toBe(true);
    await store.restoreNote(n.id);
    const ops = await db.query<{ payload: string }>("SELECT payload FROM outbox WHERE op = 'update' ORDER BY id");
    expect(ops.map((r) => JSON.parse(r.payload).isTrashed)).toEqual([true, false]);
  });

  it('a revision list that fails to load is told apart from an empty one, and the next opening asks again', async () => {
    const { store, http } = await rig();
    let p = store.loadRevisions('n');
    await answer(http, 'GET', '/notes/n/revisions', { message: 'no' }, 500);
    await p;
    expect([store.revisions(), store.revisionsLoadFailed()]).toEqual([[], true]);
    p = store.loadRevisions('n');
    await answer(http, 'GET', '/notes/n/revisions', []);
    await p;
    expect([store.revisions(), store.revisionsLoadFailed()]).toEqual([[], false]);
  });

  it('curation rolls back on failure', async () => {
    const r = await rig();
    const { store, http } = r;
    await seed(r, [summary('n', { curationStatus: 'reference' })]);
    const p = store.setCurationStatus('n', 'archived');
    expect(store.notes()[0].curationStatus).toBe('archived');
    await answer(http, 'PUT', '/notes/n', { message: 'no' }, 500);
    await p;
    expect(store.notes()[0].curationStatus).toBe('reference');
  });
});
