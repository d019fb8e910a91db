import { provideHttpClient } from '@angular/common/http';
import { HttpTestingController, provideHttpClientTesting } from '@angular/common/http/testing';
import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { AuthService } from '../auth/auth.service';
import { SERVICE_CONFIG } from '../config/service-config';
import { NetworkService } from '../native/network.service';
import { ToastService } from '../shell/toast.service';
import { NoteSearch } from './note-search';
import { NOTE_WORKSPACE } from './note-state';

const BASE = 'http://service.test/api';
const hit = (id: string) => ({ id, title: id, isPinned: false, isTrashed: false, folderId: null, createdAt: '', updatedAt: '' });

describe('note search glue', () => {
  afterEach(() => vi.useRealTimers());

  function rig() {
    TestBed.configureTestingModule({
      providers: [
        provideHttpClient(),
        provideHttpClientTesting(),
        { provide: SERVICE_CONFIG, useValue: { apiBaseUrl: BASE } },
        { provide: NetworkService, useValue: { isOnline: signal(true) } },
        { provide: AuthService, useValue: { user: signal(null), offlineMode: signal(false) } },
        { provide: ToastService, useValue: { handlePermissionError: () => false } },
        { provide: NOTE_WORKSPACE, useValue: { journalProjectId: () => null, journalFolderIds: () => [] } },
      ],
    });
    return { search: TestBed.inject(NoteSearch), http: TestBed.inject(HttpTestingController) };
  }
  const settle = async () => {
    for (let i = 0; i < 5; i++) await Promise.resolve();
  };

  it('shows the answer for the typed query, pages on with the estimated total, and clears', async () => {
    vi.useFakeTimers();
    const { search, http } = rig();
    search.setSearchQuery('gar');
    search.setSearchQuery('garden');
    expect(search.searchTokens()).toEqual([{ value: 'garden', phrase: false }]);
    vi.advanceTimersByTime(250);
    const first = http.expectOne((r) => r.url === `${BASE}/notes/search`);
    expect(search.searchStatus()).toBe('loading');
    first.flush(Array.from({ length: 30 }, (_, i) => hit(`n${i}`)));
    await settle();
    expect([search.searchStatus(), search.searchResults().length, search.searchTotal(), search.searchTotalKnown()]).toEqual(['ready', 30, 31, false]);

    const more = search.loadMoreSearchResults();
    const page = http.expectOne((r) => r.url === `${BASE}/notes/search` && r.params.get('offset') === '30');
    page.flush([hit('n29'), hit('n30')], { headers: { 'X-Total-Count': '31' } });
    await more;
    expect([search.searchResults().length, search.searchTotal(), search.searchHasMore(), search.isLoadingMoreSearch()]).toEqual([31, 31, false, false]);

    search.clearSearch();
    expect([search.searchStatus(), search.searchResults().length]).toEqual(['idle', 0]);
    vi.advanceTimersByTime(250);
    http.verify();
  });
});
