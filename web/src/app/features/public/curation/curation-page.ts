import { ChangeDetectionStrategy, Component, computed, signal } from '@angular/core';
import { RouterLink } from '@angular/router';

import { provideChildIcons } from '../../../ui/icons';
import { UiIcon } from '../../../ui/icon.component';
import {
  CURATION_ICONS,
  CURATION_STATUSES,
  type CurationFilters,
  type CurationStatusId,
  DOC_TYPES,
  type DocTypeId,
  FILTERED_SAMPLE_NOTES,
  filterNotes,
  noteCount,
  type SampleNote,
  statusOf,
  typeOf,
} from './curation-data';

/** A non-functional prototype: notes filtered by curation status and document type, on fictitious data. */
@Component({
  selector: 'app-curation-page',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [RouterLink, UiIcon],
  providers: [provideChildIcons(CURATION_ICONS)],
  templateUrl: './curation-page.html',
})
export class CurationPage {
  protected readonly statuses = CURATION_STATUSES;
  protected readonly types = DOC_TYPES;
  protected readonly statusOf = statusOf;
  protected readonly typeOf = typeOf;
  protected readonly actions: readonly CurationStatusId[] = ['reference', 'archive', 'obsolete'];
  protected readonly notes = signal<SampleNote[]>([...FILTERED_SAMPLE_NOTES]);
  protected readonly filters = signal<CurationFilters>({ status: 'all', type: 'all' });
  protected readonly shown = computed(() => filterNotes(this.notes(), this.filters()));
  protected readonly countLine = computed(() => noteCount(this.shown().length));
  protected readonly filtered = computed(() => this.filters().status !== 'all' || this.filters().type !== 'all');

  protected setStatusFilter(status: CurationStatusId | 'all'): void {
    this.filters.update((f) => ({ ...f, status }));
  }

  protected setTypeFilter(type: DocTypeId | 'all'): void {
    this.filters.update((f) => ({ ...f, type }));
  }

  protected reset(): void {
    this.filters.set({ status: 'all', type: 'all' });
  }

  protected setStatus(id: string, status: CurationStatusId): void {
    this.notes.update((list) => list.map((n) => (n.id === id ? { ...n, status } : n)));
  }
}
