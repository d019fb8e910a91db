import { HttpClient, HttpErrorResponse, HttpParams } from '@angular/common/http';
import { computed, inject, Injectable, Injector } from '@angular/core';
import {
  catchError,
  concat,
  debounceTime,
  defer,
  EmptyError,
  filter,
  firstValueFrom,
  map,
  of,
  switchMap,
  tap,
  throwError,
  throwIfEmpty,
  type Observable,
} from 'rxjs';

import { AuthService } from '../../auth/auth.service';
import { SERVICE_CONFIG } from '../../config/service-config';
import { CachedFoldersService, CachedNotesService } from '../../data/sync/notes-cache';
import { NetworkService } from '../../native/network.service';
import { buildLocalIndex, searchLocalIndex } from './local-search';
import { DEFAULT_PAGE_SIZE, MIN_QUERY_LENGTH, SEARCH_DEBOUNCE_MS } from './search-text';
import { idleState, type NoteSearchResult, type SearchRequest, type SearchResponse, type SearchState } from './search-types';

const QUERY_FIELDS = [
  'limit',
  'offset',
  'includeTrashed',
  'projectId',
  'folderId',
  'docType',
  'tag',
  'priority',
  'curationStatus',
  'origin',
  'readState',
] as const satisfies readonly (keyof SearchRequest)[];

/** Answers that mean "the service cannot answer now": search the notes on this device instead. */
export function fallsBackToLocal(status: number): boolean {
  return status === 0 || status === 408 || status === 429 || status >= 500;
}

/** The total of a page: the service's count when it gives one, else an estimate that says whether more may follow. */
export function pageTotal(header: string | null, offset: number, limit: number, count: number): { total: number; totalKnown: boolean } {
  if (header !== null && /^\d+$/.test(header.trim())) return { total: Number(header.trim()), totalKnown: true };
  return { total: offset + count + (count >= limit ? 1 : 0), totalKnown: false };
}

/**
 * Full-text search over the user's notes: the service's search endpoint when it can answer, the local notes cache
 * when it cannot (offline, no answer, time-out, rate limit, server error).
 */
@Injectable({ providedIn: 'root' })
export class DeepSearchService {
  private readonly http = inject(HttpClient);
  private readonly base = inject(SERVICE_CONFIG).apiBaseUrl;
  private readonly network = inject(NetworkService);
  private readonly auth = inject(AuthService);
  private readonly injector = inject(Injector);

  /** Rebuilt only when the cached notes or folders change; the caches are only reached once a local search runs. */
  private readonly localIndex = computed(() =>
    buildLocalIndex(this.injector.get(CachedNotesService).notesSignal(), this.injector.get(CachedFoldersService).foldersSignal()),
  );

  search(request: SearchRequest): Promise<SearchResponse> {
    return firstValueFrom(this.search$(request));
  }

  /** The search as a stream of one answer; unsubscribing cancels the service request. */
  private search$(request: SearchRequest): Observable<SearchResponse> {
    return defer(() => {
      const q = (request.q ?? '').trim();
      if (q.length < MIN_QUERY_LENGTH) return of<SearchResponse>({ results: [], total: 0, totalKnown: true, source: 'server', partial: false });
      const req: SearchRequest = { ...request, q };
      if (!this.network.isOnline() || this.auth.offlineMode()) return of(this.searchLocal(req));

      let params = new HttpParams().set('q', q).set('scope', req.scope || 'deep');
      for (const key of QUERY_FIELDS) {
        const v = req[key];
        if (v !== undefined && v !== null && String(v) !== '') params = params.set(key, String(v));
      }
      return this.http.get<NoteSearchResult[]>(`${this.base}/notes/search`, { params, observe: 'response' }).pipe(
        // A call that ends without an answer (the session moved to the access page) fails; nothing to search for.
        throwIfEmpty(() => new EmptyError()),
        map((res): SearchResponse => {
          const results = Array.isArray(res.body) ? res.body : [];
          const count = pageTotal(res.headers.get('X-Total-Count'), req.offset ?? 0, req.limit ?? DEFAULT_PAGE_SIZE, results.length);
          return { results, ...count, source: 'server', partial: false };
        }),
        catchError((e: unknown) => {
          if (e instanceof HttpErrorResponse && fallsBackToLocal(e.status)) return of(this.searchLocal(req));
          if (!(e instanceof HttpErrorResponse) && !(e instanceof EmptyError)) return of(this.searchLocal(req));
          return throwError(() => e);
        }),
      );
    });
  }

  /** Synchronous search over the notes and folders held on this device. */
  searchLocal(request: SearchRequest): SearchResponse {
    return searchLocalIndex(this.localIndex(), request);
  }

  /**
   * Search states for a stream of typed texts: a text is taken after `delay` ms of quiet, a repeat of the last taken
   * text is skipped (unless the field was emptied in between), and a newer text cancels the search in flight.
   */
  searchDebounced(texts: Observable<string>, options: Partial<SearchRequest> = {}, delay = SEARCH_DEBOUNCE_MS): Observable<SearchState> {
    return defer(() => {
      let lastTaken: string | null = null;
      return texts.pipe(
        map((t) => (t ?? '').trim()),
        tap((t) => {
          if (!t) lastTaken = null;
        }),
        debounceTime(delay),
        filter((t) => t !== lastTaken),
        tap((t) => (lastTaken = t)),
        switchMap((query) => {
          if (query.length < MIN_QUERY_LENGTH) return of(idleState(query));
          const request: SearchRequest = { limit: DEFAULT_PAGE_SIZE, ...options, q: query };
          return concat(
            of<SearchState>({ ...idleState(query), status: 'loading' }),
            this.search$(request).pipe(
              map((r): SearchState => ({ status: 'ready', query, ...r })),
              catchError(() => of<SearchState>({ ...idleState(query), status: 'error' })),
            ),
          );
        }),
      );
    });
  }
}
