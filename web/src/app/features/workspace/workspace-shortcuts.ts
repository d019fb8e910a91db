import { DestroyRef, inject } from '@angular/core';

import { UiStore } from '../../shell/ui.store';
import { NoteStore } from '../../stores/note-store';
import { ProjectStore } from '../../stores/project.store';
import { Keyboard } from './keyboard';
import { NoteDeletion } from './note-deletion';

export const MIN_COLUMN_WIDTH = 160;
export const MAX_COLUMN_WIDTH = 400;

export function clampColumnWidth(width: number): number {
  return Math.min(MAX_COLUMN_WIDTH, Math.max(MIN_COLUMN_WIDTH, Math.round(width)));
}

export interface WorkspaceShortcutOptions {
  readonly openShortcuts: () => void;
  /** Off in the desktop window, whose File menu answers Mod+N. */
  readonly pageCreatesNotes: boolean;
}

/**
 * Registers the workspace's shortcuts for the life of the calling component (an injection context); they are
 * taken out when it goes, so that no key acts on a workspace that is not shown.
 */
export function registerWorkspaceShortcuts(options: WorkspaceShortcutOptions): void {
  const keyboard = inject(Keyboard);
  const ui = inject(UiStore);
  const notes = inject(NoteStore);
  const projects = inject(ProjectStore);
  const deletion = inject(NoteDeletion);

  const newNote = async () => {
    await notes.createNote(projects.selectedFolderId());
    if (ui.isMobile()) ui.setMobilePanel('content');
  };
  const toggleHistory = () => {
    const id = notes.currentNoteId();
    if (!id) return;
    void notes.loadRevisions(id);
    if (ui.historyPanelOpen()) notes.clearRevisionState();
    ui.toggleHistoryPanel();
  };
  const dismiss = () => {
    // An open dialog takes Escape for itself.
    if (document.querySelector('[aria-modal="true"]')) return;
    if (ui.historyPanelOpen()) {
      ui.closeHistoryPanel();
      notes.clearRevisionState();
    } else if (ui.infoPanelOpen()) {
      ui.closeInfoPanel();
    } else if (notes.selectedNoteIds().length) {
      notes.clearSelection();
    }
  };

  keyboard.init();
  const entries: [string, boolean, boolean, string, () => void][] = [
    ['\\', true, false, 'Toggle panels', () => ui.togglePanels()],
    ['k', true, false, 'Command palette', () => ui.toggleCommandPalette()],
    [',', true, false, 'Preferences', () => ui.openPreferences()],
    ['f', true, true, 'Focus mode', () => ui.toggleFocusMode()],
    ['y', true, true, 'Toggle format bar', () => ui.toggleFormatBar()],
    ['a', true, false, 'Select all notes', () => notes.selectAllNotes()],
    ['escape', false, false, 'Dismiss / clear', dismiss],
    ['backspace', false, false, 'Delete selected', () => void deletion.keyboardDelete()],
    ['delete', false, false, 'Delete selected', () => void deletion.keyboardDelete()],
    ['?', false, true, 'Keyboard shortcuts', options.openShortcuts],
    ['h', true, true, 'Version history', toggleHistory],
  ];
  if (options.pageCreatesNotes) entries.push(['n', true, false, 'New note', () => void newNote()]);
  const removals = entries.map(([key, meta, shift, description, action]) => keyboard.register(key, meta, shift, description, action));
  inject(DestroyRef).onDestroy(() => removals.forEach((remove) => remove()));
}
