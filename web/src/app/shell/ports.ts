import { InjectionToken } from '@angular/core';

/**
 * What the application frame needs from services that other areas own. Each token has a default that stands
 * until the owning service provides itself in its place (`{ provide: NOTE_ACTIONS, useExisting: NoteStore }`).
 */

/** A file handed to the note import: its import name and its text. */
export interface ImportFile {
  readonly filename: string;
  readonly content: string;
}

export interface NoteActions {
  /** Imports files as notes and answers how many notes were made. Throws when the service refuses. */
  importNotes(files: readonly ImportFile[]): Promise<number | null | undefined>;
  /** Makes a new empty note in a folder, or in no folder. */
  createNote(folderId: string | null): Promise<unknown>;
}

export interface SessionState {
  /** True while a user is signed in. */
  isAuthenticated(): boolean;
}

export interface FolderSelection {
  /** The folder selected in the sidebar, or null. */
  selectedFolderId(): string | null;
}

export const NOTE_ACTIONS = new InjectionToken<NoteActions>('NOTE_ACTIONS', {
  providedIn: 'root',
  factory: () => ({
    importNotes: () => Promise.reject(new Error('note import is not available')),
    createNote: () => Promise.reject(new Error('note creation is not available')),
  }),
});

export const SESSION_STATE = new InjectionToken<SessionState>('SESSION_STATE', {
  providedIn: 'root',
  factory: () => ({ isAuthenticated: () => false }),
});

export const FOLDER_SELECTION = new InjectionToken<FolderSelection>('FOLDER_SELECTION', {
  providedIn: 'root',
  factory: () => ({ selectedFolderId: () => null }),
});

export interface HelpWidgetState {
  /** Replies from the team that the user has not read yet. */
  unreadCount(): number;
}

export const HELP_WIDGET_STATE = new InjectionToken<HelpWidgetState>('HELP_WIDGET_STATE', {
  providedIn: 'root',
  factory: () => ({ unreadCount: () => 0 }),
});
