import { ChangeDetectionStrategy, Component, computed, signal } from '@angular/core';
import { RouterLink } from '@angular/router';

import { provideChildIcons } from '../../../ui/icons';
import { UiIcon } from '../../../ui/icon.component';
import { CURATION_ICONS, type CurationStatusId, DISCREET_SAMPLE_NOTES, noteCount, type SampleNote, statusOf, typeOf } from './curation-data';

/** The archived part of the discreet count line: "3 archivées masquées", "1 archivée affichée". */
export function archivedLine(count: number, shown: boolean): string {
  const plural = count > 1 ? 's' : '';
  return `${count} archivée${plural} ${shown ? 'affichée' : 'masquée'}${plural}`;
}

/** A non-functional prototype: type and status are set for the user, who only keeps what matters. */
@Component({
  selector: 'app-curation-discreet-page',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [RouterLink, UiIcon],
  providers: [provideChildIcons(CURATION_ICONS)],
  templateUrl: './curation-discreet-page.html',
})
export class CurationDiscreetPage {
  protected readonly statusOf = statusOf;
  protected readonly typeOf = typeOf;
  protected readonly notes = signal<SampleNote[]>([...DISCREET_SAMPLE_NOTES]);
  protected readonly showArchived = signal(false);
  protected readonly archivedCount = computed(() => this.notes().filter((n) => statusOf(n.status).id === 'archive').length);
  protected readonly shown = computed(() => (this.showArchived() ? this.notes() : this.notes().filter((n) => statusOf(n.status).id !== 'archive')));
  protected readonly countLine = computed(() => {
    const active = noteCount(this.notes().length - this.archivedCount());
    return this.archivedCount() ? `${active} · ${archivedLine(this.archivedCount(), this.showArchived())}` : active;
  });

  protected setStatus(id: string, status: CurationStatusId): void {
    this.notes.update((list) => list.map((n) => (n.id === id ? { ...n, status } : n)));
  }
}
