import { HttpClient, provideHttpClient } from '@angular/common/http';
import { HttpTestingController, provideHttpClientTesting } from '@angular/common/http/testing';
import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { EMPTY, EmptyError, Subject } from 'rxjs';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { AuthService } from '../../auth/auth.service';
import { SERVICE_CONFIG } from '../../config/service-config';
import { CachedFoldersService, CachedNotesService, type LocalNote } from '../../data/sync/notes-cache';
import { NetworkService } from '../../native/network.service';
import { DeepSearchService, pageTotal } from './deep-search.service';
import type { SearchState } from './search-types';

const BASE = 'http://service.test/api';
const cached: LocalNote = {
  id: 'local-1',
  userId: 'u1',
  folderId: null,
  title: 'Garden plan',
  content: 'water the garden',
  isPinned: false,
  isTrashed: false,
  tags: null,
  versionHash: null,
  createdAt: 0,
  updatedAt: 0,
  deletedAt: null,
};

describe('DeepSearchService', () => {
  let http: HttpTestingController;
  let search: DeepSearchService;
  const online = signal(true);
  const offlineMode = signal(false);

  beforeEach(() => {
    online.set(true);
    offlineMode.set(false);
    TestBed.configureTestingModule({
      providers: [
        provideHttpClient(),
        provideHttpClientTesting(),
        { provide: SERVICE_CONFIG, useValue: { apiBaseUrl: BASE } },
        { provide: NetworkService, useValue: { isOnline: online.asReadonly() } },
        { provide: AuthService, useValue: { offlineMode: offlineMode.asReadonly() } },
        { provide: CachedNotesService, useValue: { notesSignal: signal([cached]).asReadonly() } },
        { provide: CachedFoldersService, useValue: { foldersSignal: signal([]).asReadonly() } },
      ],
    });
    http = TestBed.inject(HttpTestingController);
    search = TestBed.inject(DeepSearchService);
  });

  afterEach(() => {
    http.verify();
    vi.useRealTimers();
  });

  const flushSoon = async () => {
    for (let i = 0; i < 5; i++) await Promise.resolve();
  };

  it('asks the service with the given, non-empty fields and reads the total header', async () => {
    const answer = search.search({ q: '  garden ', limit: 10, offset: 20, tag: '', folderId: 'f1' });
    const req = http.expectOne((r) => r.url === `${BASE}/notes/search`);
    expect(req.request.params.toString()).toBe('q=garden&scope=deep&limit=10&offset=20&folderId=f1');
    req.flush([{ id: 'n1', title: 'Garden' }], { headers: { 'X-Total-Count': '42' } });
    await expect(answer).resolves.toMatchObject({ total: 42, totalKnown: true, source: 'server', partial: false });
  });

  it.each([
    [null, 0, 30, 30, { total: 31, totalKnown: false }],
    [null, 30, 30, 12, { total: 42, totalKnown: false }],
    ['7', 0, 30, 7, { total: 7, totalKnown: true }],
    ['-1', 0, 30, 30, { total: 31, totalKnown: false }],
    ['many', 60, 30, 30, { total: 91, totalKnown: false }],
  ])('page total for header %j, offset %i, limit %i, %i results', (header, offset, limit, count, expected) => {
    expect(pageTotal(header, offset, limit, count)).toEqual(expected);
  });

  it.each([0, 408, 429, 503])('falls back to the local notes on status %i', async (status) => {
    const answer = search.search({ q: 'garden' });
    http.expectOne((r) => r.url === `${BASE}/notes/search`).flush(null, { status, statusText: 'x' });
    const r = await answer;
    expect(r).toMatchObject({ source: 'local', partial: true, total: 1 });
    expect(r.results[0].id).toBe('local-1');
  });

  it('passes a refusal on', async () => {
    const answer = search.search({ q: 'garden' });
    http.expectOne((r) => r.url === `${BASE}/notes/search`).flush({ message: 'bad' }, { status: 400, statusText: 'Bad Request' });
    await expect(answer).rejects.toMatchObject({ status: 400 });
  });

  it('makes no request for one character, and searches locally while offline', async () => {
    await expect(search.search({ q: ' a ' })).resolves.toMatchObject({ results: [], total: 0, totalKnown: true, source: 'server' });
    online.set(false);
    await expect(search.search({ q: 'garden' })).resolves.toMatchObject({ source: 'local', total: 1 });
    online.set(true);
    offlineMode.set(true);
    await expect(search.search({ q: 'garden' })).resolves.toMatchObject({ source: 'local' });
  });

  describe('searchDebounced', () => {
    const run = () => {
      const texts = new Subject<string>();
      const states: SearchState[] = [];
      const sub = search.searchDebounced(texts).subscribe((s) => states.push(s));
      return { texts, states, sub };
    };
    const pending = () => http.match((r) => r.url === `${BASE}/notes/search`);

    it('sends one request for fast typing and never emits a stale answer', async () => {
      vi.useFakeTimers();
      const { texts, states, sub } = run();
      for (const t of ['g', 'ga', 'gar', 'gard']) {
        texts.next(t);
        vi.advanceTimersByTime(100);
      }
      vi.advanceTimersByTime(250);
      const first = pending();
      expect(first.map((r) => r.request.params.get('q'))).toEqual(['gard']);
      texts.next('garden');
      vi.advanceTimersByTime(250);
      const second = pending();
      expect(first[0].cancelled).toBe(true);
      second[0].flush([{ id: 'n2', title: 'Garden' }]);
      await flushSoon();
      expect(states.map((s) => [s.status, s.query])).toEqual([
        ['loading', 'gard'],
        ['loading', 'garden'],
        ['ready', 'garden'],
      ]);
      sub.unsubscribe();
    });

    it('searches again when the same query is cleared and retyped quickly', async () => {
      vi.useFakeTimers();
      const { texts, states, sub } = run();
      texts.next('garden');
      vi.advanceTimersByTime(250);
      pending()[0].flush([]);
      await flushSoon();
      texts.next('');
      vi.advanceTimersByTime(100);
      texts.next('garden');
      vi.advanceTimersByTime(250);
      const again = pending();
      expect(again).toHaveLength(1);
      texts.next('garden ');
      vi.advanceTimersByTime(250);
      expect(pending()).toHaveLength(0);
      again[0].flush([]);
      await flushSoon();
      expect(states.filter((s) => s.status === 'ready')).toHaveLength(2);
      sub.unsubscribe();
    });

    it('turns a failure into the error state and goes on', async () => {
      vi.useFakeTimers();
      const { texts, states, sub } = run();
      texts.next('garden');
      vi.advanceTimersByTime(250);
      pending()[0].flush(null, { status: 400, statusText: 'Bad Request' });
      await flushSoon();
      texts.next('x');
      vi.advanceTimersByTime(250);
      expect(states.map((s) => s.status)).toEqual(['loading', 'error', 'idle']);
      sub.unsubscribe();
    });
  });

  it('does not search locally when the call ended without an answer (the session moved to the access page)', async () => {
    vi.spyOn(TestBed.inject(HttpClient), 'get').mockReturnValue(EMPTY);
    await expect(search.search({ q: 'garden' })).rejects.toBeInstanceOf(EmptyError);
  });
});
