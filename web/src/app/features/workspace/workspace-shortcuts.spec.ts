import { Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { describe, expect, it, vi } from 'vitest';

import { UiStore } from '../../shell/ui.store';
import { NoteStore } from '../../stores/note-store';
import { ProjectStore } from '../../stores/project.store';
import { Keyboard } from './keyboard';
import { NoteDeletion } from './note-deletion';
import { clampColumnWidth, registerWorkspaceShortcuts } from './workspace-shortcuts';

function setup(pageCreatesNotes: boolean) {
  @Component({ selector: 'test-host', template: '' })
  class Host {
    constructor() {
      registerWorkspaceShortcuts({ openShortcuts: () => undefined, pageCreatesNotes });
    }
  }
  const ui = {
    historyPanelOpen: signal(true), infoPanelOpen: signal(true), isMobile: signal(false),
    closeHistoryPanel: vi.fn(() => ui.historyPanelOpen.set(false)), closeInfoPanel: vi.fn(() => ui.infoPanelOpen.set(false)),
  };
  const notes = { createNote: vi.fn(async () => null), selectedNoteIds: signal(['a']), clearSelection: vi.fn(), clearRevisionState: vi.fn() };
  TestBed.configureTestingModule({
    providers: [
      { provide: UiStore, useValue: ui },
      { provide: NoteStore, useValue: notes },
      { provide: ProjectStore, useValue: { selectedFolderId: signal('f1') } },
      { provide: NoteDeletion, useValue: { keyboardDelete: vi.fn() } },
    ],
  });
  const fixture = TestBed.createComponent(Host);
  const press = (key: string, ctrl = false) =>
    document.body.dispatchEvent(new KeyboardEvent('keydown', { key, ctrlKey: ctrl, bubbles: true, cancelable: true }));
  return { fixture, keyboard: TestBed.inject(Keyboard), ui, notes, press };
}

describe('workspace shortcuts', () => {
  it('go away with the workspace, so no key acts on a page without it', () => {
    const { fixture, keyboard, notes, press } = setup(true);
    expect(keyboard.getAll().map((s) => s.description)).toContain('New note');
    press('n', true);
    expect(notes.createNote).toHaveBeenCalledWith('f1');
    fixture.destroy();
    expect(keyboard.getAll()).toEqual([]);
    press('n', true);
    expect(notes.createNote).toHaveBeenCalledTimes(1);
  });

  it('leave Mod+N to the desktop window menu, which makes the note there', () => {
    const { keyboard, notes, press } = setup(false);
    press('n', true);
    expect(notes.createNote).not.toHaveBeenCalled();
    expect(keyboard.getAll().some((s) => s.key === 'n')).toBe(false);
  });

  it('Escape closes the history panel, then the info panel, then clears the selection', () => {
    const { ui, notes, press } = setup(true);
    press('Escape');
    expect([ui.closeHistoryPanel.mock.calls.length, ui.closeInfoPanel.mock.calls.length, notes.clearRevisionState.mock.calls.length]).toEqual([1, 0, 1]);
    press('Escape');
    expect(ui.closeInfoPanel).toHaveBeenCalledTimes(1);
    press('Escape');
    expect(notes.clearSelection).toHaveBeenCalledTimes(1);
  });

  it.each([[100, 160], [250.4, 250], [500, 400]])('a column dragged to %d px is %d px wide', (width, expected) => {
    expect(clampColumnWidth(width)).toBe(expected);
  });
});
