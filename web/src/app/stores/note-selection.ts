import { computed, inject, Injectable } from '@angular/core';

import { NoteState } from './note-state';

/** The multi-selection of the note list, in selection order. */
@Injectable({ providedIn: 'root' })
export class NoteSelection {
  private readonly state = inject(NoteState);

  readonly selectedNoteIds = this.state.selectedNoteIds.asReadonly();
  readonly isMultiSelectActive = computed(() => this.state.selectedNoteIds().length > 1);

  /** A selected note leaves; with nothing selected the open note joins the given one. */
  toggleNoteSelection(id: string): void {
    const sel = this.state.selectedNoteIds();
    if (sel.includes(id)) {
      this.state.selectedNoteIds.set(sel.filter((s) => s !== id));
      return;
    }
    const cur = this.state.currentNoteId();
    const next = sel.length === 0 && cur ? [cur, id] : [...sel, id];
    this.state.selectedNoteIds.set([...new Set(next)]);
  }

  /** Adds every shown note between the anchor (last selected, else the open note) and the given one. */
  rangeSelectTo(id: string): void {
    const sel = this.state.selectedNoteIds();
    const anchor = sel.at(-1) ?? this.state.currentNoteId();
    const list = this.state.filteredNotes().map((n) => n.id);
    const a = anchor ? list.indexOf(anchor) : -1;
    const b = list.indexOf(id);
    if (a < 0 || b < 0) {
      this.state.selectedNoteIds.set([id]);
      return;
    }
    const span = list.slice(Math.min(a, b), Math.max(a, b) + 1);
    this.state.selectedNoteIds.set([...new Set([...sel, ...span])]);
  }

  selectAllNotes(): void {
    this.state.selectedNoteIds.set(this.state.filteredNotes().map((n) => n.id));
  }

  clearSelection(): void {
    this.state.selectedNoteIds.set([]);
  }
}
