import { ChangeDetectionStrategy, Component, computed, inject, output } from '@angular/core';

import { I18n } from '../../i18n/i18n';
import { NoteStore } from '../../stores/note-store';
import type { NoteSummary } from '../../stores/records';
import { UiIcon } from '../../ui/icon.component';
import { HighlightedText } from '../search/highlighted-text.component';
import { placeholderTitle } from './list-rules';

const FIELD_KEYS = new Set(['title', 'content', 'tags', 'folderName', 'projectName', 'docType', 'origin', 'priority', 'curationStatus', 'createdBy', 'lastEditedByName']);

/** The note list's body while a search is active: the answer of the note search, with its matches marked. */
@Component({
  selector: 'app-search-results',
  imports: [HighlightedText, UiIcon],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { class: 'block h-full overflow-y-auto note-list-scroll' },
  template: `
    @switch (notes.searchStatus()) {
      @case ('loading') {
        <div class="flex flex-col gap-1 px-2 pt-1" aria-busy="true" data-testid="search-skeleton">
          @for (i of skeleton; track i) {
            <div class="flex flex-col gap-2 rounded-lg px-3 py-3">
              <span class="wexly-skeleton h-4 w-[60%]"></span>
              <span class="wexly-skeleton h-[13px] w-[92%]"></span>
              <span class="wexly-skeleton h-[11px] w-[35%]"></span>
            </div>
          }
        </div>
      }
      @case ('error') {
        <div class="flex h-full flex-col items-center justify-center gap-1 px-8 pb-16 text-center" data-testid="search-error">
          <p class="text-[15px] font-semibold">{{ t('app.noteList.search.errorTitle') }}</p>
          <p class="text-sm text-muted-foreground">{{ t('app.noteList.search.errorHint') }}</p>
        </div>
      }
      @default {
        @if (notes.searchStatus() === 'ready' && notes.searchResults().length === 0) {
          <div class="flex h-full flex-col items-center justify-center gap-2 px-8 pb-16 text-center" data-testid="search-empty">
            <span class="mb-2 flex size-14 items-center justify-center rounded-2xl bg-muted text-muted-foreground"><ui-icon name="magnifyingGlass" [size]="26" /></span>
            <p class="text-[15px] font-semibold">{{ t('app.noteList.noMatchingNotes') }}</p>
            <p class="text-sm text-muted-foreground">{{ t('app.noteList.tryDifferentTerm') }}</p>
          </div>
        } @else if (notes.searchStatus() === 'ready') {
          <div class="flex items-center gap-2 px-4 pb-1 pt-1 text-xs text-muted-foreground" data-testid="search-summary">
            @if (notes.searchTotalKnown()) {
              <span>{{ notes.searchTotal() }} {{ notes.searchTotal() === 1 ? t('app.noteList.search.resultOne') : t('app.noteList.search.resultMany') }}</span>
            }
            @if (notes.searchSource() === 'local') {
              <span class="rounded bg-muted px-1.5 py-0.5 text-[10px] font-medium" data-testid="search-local" [title]="t('app.noteList.search.localHint')">{{ t('app.noteList.search.localBadge') }}</span>
            }
          </div>
          <ul class="flex flex-col gap-0.5 px-2 pb-3" role="listbox" data-testid="search-results">
            @for (hit of notes.searchResults(); track hit.id) {
              <li>
                <button
                  type="button"
                  role="option"
                  class="flex w-full flex-col gap-1 rounded-lg px-3 py-2.5 text-left hover:bg-accent/60"
                  [class.bg-accent]="hit.id === notes.currentNoteId()"
                  data-testid="search-result"
                  (click)="opened.emit($any(hit))"
                >
                  <span class="flex min-w-0 items-center gap-1.5 text-sm font-semibold">
                    @if (hit.isPinned) {
                      <ui-icon name="pin" [size]="13" class="shrink-0 text-muted-foreground" />
                    }
                    <span class="truncate" [class.italic]="!hit.title" [class.opacity-70]="!hit.title">
                      <app-highlighted-text [text]="hit.title || untitled(hit.id)" [tokens]="notes.searchTokens()" />
                    </span>
                  </span>
                  @for (s of (hit.snippets ?? []).slice(0, 2); track $index) {
                    <span class="line-clamp-2 text-[13px] leading-snug text-muted-foreground" data-testid="search-snippet"><app-highlighted-text [text]="s.text" [marked]="true" /></span>
                  }
                  <span class="flex flex-wrap items-center gap-x-1.5 gap-y-0.5 text-[11px] text-muted-foreground">
                    @for (f of hit.matchedFields ?? []; track f) {
                      <span class="rounded bg-muted px-1 py-px">{{ fieldLabel(f) }}</span>
                    }
                    <span>{{ date(hit.updatedAt) }}</span>
                    @if (hit.projectName) {
                      <span>· {{ hit.projectName }}</span>
                    }
                    @if (hit.folderName) {
                      <span>· {{ hit.folderName }}</span>
                    }
                  </span>
                </button>
              </li>
            }
          </ul>
          @if (notes.searchHasMore()) {
            <div class="px-4 pb-4">
              <button
                type="button"
                class="w-full rounded-md border px-3 py-1.5 text-sm hover:bg-accent disabled:opacity-60"
                data-testid="search-more"
                [disabled]="notes.isLoadingMoreSearch()"
                (click)="notes.loadMoreSearchResults()"
              >
                {{ notes.isLoadingMoreSearch() ? t('app.noteList.search.searching') : t('app.noteList.search.loadMore') }}
              </button>
            </div>
          }
        }
      }
    }
  `,
})
export class SearchResults {
  protected readonly notes = inject(NoteStore);
  private readonly i18n = inject(I18n);
  readonly opened = output<NoteSummary>();
  protected readonly skeleton = [0, 1, 2, 3, 4];
  private readonly dates = computed(() => new Intl.DateTimeFormat(this.i18n.locale(), { month: 'short', day: 'numeric' }));

  protected t(key: string, params?: Record<string, string | number>): string {
    return this.i18n.t(key, params);
  }

  protected fieldLabel(field: string): string {
    return FIELD_KEYS.has(field) ? this.t(`app.noteList.search.fieldLabels.${field}`) : field;
  }

  protected untitled(id: string): string {
    return placeholderTitle(id, this.i18n.locale());
  }

  protected date(iso: string): string {
    const d = new Date(iso);
    return Number.isNaN(d.getTime()) ? '' : this.dates().format(d);
  }
}
