import { computed, DestroyRef, inject, Injectable, signal } from '@angular/core';
import { Subject } from 'rxjs';

import { DeepSearchService } from '../features/search/deep-search.service';
import { DEFAULT_PAGE_SIZE, parseTerms } from '../features/search/search-text';
import { trackEvent } from '../telemetry/telemetry';
import { NoteState } from './note-state';
import type { NoteSummary } from './records';

export const SEARCH_REPORT_MS = 1_200;
export const MIN_SEARCH_LENGTH = 2;

export type SearchStatus = 'idle' | 'loading' | 'ready' | 'error';

/** A search hit: a list item with what the search adds (folder name, matched fields, snippets). */
export type NoteSearchHit = Omit<NoteSummary, 'editSource'> & {
  editSource?: string | null;
  folderName?: string | null;
  score?: number;
  matchedFields?: readonly string[];
  snippets?: readonly { field: string; text: string }[];
};

/** One state of the debounced search, for the query it was made for. */
export interface NoteSearchState {
  status: SearchStatus;
  query: string;
  results: readonly NoteSearchHit[];
  total: number;
  totalKnown: boolean;
  source: string | null;
  partial: boolean;
}

/** The search box text and the result state the search service answers for it. */
@Injectable({ providedIn: 'root' })
export class NoteSearch {
  private readonly state = inject(NoteState);
  private readonly deepSearch = inject(DeepSearchService);
  private readonly texts = new Subject<string>();

  private readonly status = signal<SearchStatus>('idle');
  private readonly results = signal<readonly NoteSearchHit[]>([]);
  private readonly total = signal(0);
  private readonly totalKnown = signal(false);
  private readonly source = signal<string | null>(null);
  private readonly partial = signal(false);
  private readonly loadingMore = signal(false);
  private reportTimer: ReturnType<typeof setTimeout> | null = null;

  readonly searchQuery = this.state.searchQuery.asReadonly();
  readonly searchStatus = this.status.asReadonly();
  readonly searchResults = this.results.asReadonly();
  readonly searchTotal = this.total.asReadonly();
  readonly searchTotalKnown = this.totalKnown.asReadonly();
  readonly searchSource = this.source.asReadonly();
  readonly searchPartial = this.partial.asReadonly();
  readonly isLoadingMoreSearch = this.loadingMore.asReadonly();
  readonly isSearchActive = computed(() => this.state.searchQuery().trim().length >= MIN_SEARCH_LENGTH);
  readonly searchHasMore = computed(() => this.results().length < this.total());
  /** The query's terms, for highlighting titles in the list. */
  readonly searchTokens = computed(() => parseTerms(this.state.searchQuery()));

  constructor() {
    const sub = this.deepSearch.searchDebounced(this.texts).subscribe((s) => this.applySearchState(s));
    inject(DestroyRef).onDestroy(() => sub.unsubscribe());
  }

  setSearchQuery(text: string): void {
    this.state.searchQuery.set(text);
    this.loadingMore.set(false);
    if (this.reportTimer) clearTimeout(this.reportTimer);
    this.reportTimer = null;
    this.texts.next(text);
    const q = text.trim();
    if (!q) {
      this.resetResults();
      return;
    }
    this.reportTimer = setTimeout(() => {
      if (this.state.searchQuery().trim() !== q) return;
      const active = this.isSearchActive();
      trackEvent('search_performed', {
        result_count: active ? this.total() : this.state.filteredNotes().length,
        scope: active ? 'deep' : 'local',
        source: this.source() ?? 'none',
      });
    }, SEARCH_REPORT_MS);
  }

  clearSearch(): void {
    this.state.searchQuery.set('');
    this.texts.next('');
    this.resetResults();
  }

  /** The next page of results for the current query. */
  async loadMoreSearchResults(): Promise<void> {
    if (!this.beginLoadMore()) return;
    const query = this.state.searchQuery().trim();
    const offset = this.results().length;
    try {
      const r = await this.deepSearch.search({ q: query, limit: DEFAULT_PAGE_SIZE, offset });
      if (query !== this.state.searchQuery().trim()) {
        this.endLoadMore();
        return;
      }
      const held = offset + r.results.filter((h) => !this.results().some((x) => x.id === h.id)).length;
      const total = r.totalKnown ? r.total : held + (r.results.length >= DEFAULT_PAGE_SIZE ? 1 : 0);
      this.appendSearchPage(query, r.results, total, r.totalKnown);
      this.source.set(r.source);
      this.partial.set(r.partial);
    } catch (e) {
      console.error('Deep search paging failed', e);
      this.endLoadMore();
    }
  }

  /** Takes a state of the debounced search; one made for an earlier query is dropped. Answers whether it was taken. */
  applySearchState(s: NoteSearchState): boolean {
    if (s.query !== this.state.searchQuery().trim()) return false;
    this.status.set(s.status);
    this.results.set([...s.results]);
    this.total.set(s.total);
    this.totalKnown.set(s.totalKnown);
    this.source.set(s.source);
    this.partial.set(s.partial);
    return true;
  }

  /** Starts loading the next page; false when there is nothing to load or a page already loads. */
  beginLoadMore(): boolean {
    if (this.state.searchQuery().trim().length < MIN_SEARCH_LENGTH || this.loadingMore() || !this.searchHasMore()) return false;
    this.loadingMore.set(true);
    return true;
  }

  /** Appends a further page for the query it was asked for; hits already held are skipped. */
  appendSearchPage(query: string, hits: readonly NoteSearchHit[], total: number, totalKnown: boolean): void {
    this.loadingMore.set(false);
    if (query !== this.state.searchQuery().trim()) return;
    const held = new Set(this.results().map((h) => h.id));
    this.results.update((list) => [...list, ...hits.filter((h) => !held.has(h.id))]);
    this.total.set(total);
    this.totalKnown.set(totalKnown);
  }

  /** A page that failed to load: only the loading mark goes. */
  endLoadMore(): void {
    this.loadingMore.set(false);
  }

  private resetResults(): void {
    this.status.set('idle');
    this.results.set([]);
    this.total.set(0);
    this.totalKnown.set(false);
    this.source.set(null);
    this.partial.set(false);
  }
}
