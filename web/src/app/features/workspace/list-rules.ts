// Rules of the note list that need no page: navigation keys, placeholders, file drops, menus, empty states.

import type { NoteFilter } from '../../stores/note-store';
import type { NoteOwner, NoteSummary } from '../../stores/records';

export const MAX_IMPORT_FILES = 20;
export const IMPORTABLE_EXTENSIONS = ['.md', '.markdown', '.txt'] as const;

/** The list reloads when this key changes: user, view, folder, project and connectivity. */
export function navKey(userId: string | null, view: string, folderId: string | null, projectId: string | null, offline: boolean): string {
  return [userId ?? '', view, folderId ?? '', projectId ?? '', offline ? 'offline' : 'online'].join('::');
}

/** The filter a navigation leaves: the tab filters go back to "all", the read-state filters stay. */
export function filterAfterNavigation(filter: NoteFilter): NoteFilter {
  return filter === 'skimmed' || filter === 'read' ? filter : 'all';
}

// ---- placeholders ----------------------------------------------------------------------------

const TITLES = {
  en: ['A blank slate', 'Untitled thoughts', 'Just a moment', 'Cursor in repose', 'Coffee-stained idea', 'Notes-in-waiting', 'Pending brilliance'],
  fr: ['Page blanche', 'Pensée en suspens', 'Idée en éveil', 'Brouillon en devenir', 'À méditer', "En attente d'une étincelle"],
} as const;
const PREVIEWS = {
  en: ['Tap to capture a thought…', 'The first word is the hardest.', "Whatever's on your mind.", 'Ideas welcome — yours included.'],
  fr: [
    'Tape pour saisir une idée…',
    'Le premier mot est toujours le plus dur.',
    'Tout ce qui vous passe par la tête.',
    'Les idées sont les bienvenues — y compris les vôtres.',
  ],
} as const;

/** djb2 over the UTF-16 code units, as an unsigned 32-bit number. */
export function djb2(text: string): number {
  let h = 5381;
  for (let i = 0; i < text.length; i++) h = (Math.imul(h, 33) + text.charCodeAt(i)) >>> 0;
  return h;
}

const lang = (locale: string) => (locale === 'fr' ? 'fr' : 'en');

/** The same untitled note always gets the same playful title, in the interface language. */
export function placeholderTitle(noteId: string | null | undefined, locale: string): string {
  const list = TITLES[lang(locale)];
  return list[djb2(noteId ?? '') % list.length];
}

export function placeholderPreview(noteId: string | null | undefined, locale: string): string {
  const list = PREVIEWS[lang(locale)];
  return list[((djb2(noteId ?? '') ^ 2654435761) >>> 0) % list.length];
}

// ---- small display rules ---------------------------------------------------------------------

export function readingMinutes(words: number | null | undefined): number {
  return Math.max(1, Math.ceil((words ?? 0) / 200));
}

export function ownerDisplayName(owner: NoteOwner | null | undefined): string {
  const name = `${owner?.firstName ?? ''} ${owner?.lastName ?? ''}`.trim();
  return name || owner?.email || '?';
}

export function initialsOf(name: string): string {
  if (name === '?') return '?';
  const letters = name.split(/\s+/).filter(Boolean).map((w) => w[0]!.toUpperCase());
  return letters.slice(0, 2).join('') || '?';
}

/** Texts of the sharing pill: where the last edit came from, then the project outside its own views. */
export function sharingSegments(
  n: Pick<NoteSummary, 'editSource' | 'lastEditedByName' | 'projectName'>,
  activeView: string,
): string[] {
  const out: string[] = [];
  if (n.editSource === 'mcp') {
    const tool = (n.lastEditedByName ?? '').replace(/^MCP: /, '');
    out.push(tool ? `via ${tool}` : 'via MCP');
  } else if (n.editSource === 'api') {
    out.push('via API');
  }
  if (n.projectName && !['project', 'folder', 'project-trash'].includes(activeView)) out.push(n.projectName);
  return out;
}

/** Pull-to-refresh travel: follows the finger, slowing down towards the 120 px ceiling. */
export function pullOffset(distance: number, max = 120): number {
  if (distance <= 0) return 0;
  return (1 - 1 / (distance / max + 1)) * max;
}

export const isTrashView = (view: string) => view === 'trash' || view === 'project-trash';

// ---- file drops ------------------------------------------------------------------------------

export function isImportable(name: string): boolean {
  const lower = name.toLowerCase();
  return IMPORTABLE_EXTENSIONS.some((ext) => lower.endsWith(ext));
}

/** The dropped files that can become notes: Markdown and text, at most 20, and whether some were left out. */
export function importableFiles<T extends { name: string }>(files: readonly T[]): { files: T[]; supported: number } {
  const supported = files.filter((f) => isImportable(f.name));
  return { files: supported.slice(0, MAX_IMPORT_FILES), supported: supported.length };
}

// ---- deletion --------------------------------------------------------------------------------

/** What the keyboard delete acts on: the selection without blanks and repeats, else the open note. */
export function deleteTargets(selected: readonly string[], currentId: string | null): string[] {
  const ids = [...new Set(selected.filter((id) => !!id))];
  if (ids.length) return ids;
  return currentId ? [currentId] : [];
}

// ---- context menu ----------------------------------------------------------------------------

export type NoteMenuAction =
  | 'restore'
  | 'destroy'
  | 'batch-pin'
  | 'batch-move'
  | 'batch-delete'
  | 'pin'
  | 'read-state'
  | 'duplicate'
  | 'move'
  | 'curation-restore'
  | 'keep'
  | 'archive'
  | 'obsolete'
  | 'delete';

export interface NoteMenuEntry {
  readonly action: NoteMenuAction;
  /** Catalogue key of the label. */
  readonly label: string;
  /** Appended to the label, e.g. " (3)". */
  readonly suffix?: string;
  readonly destructive?: boolean;
  readonly separator?: boolean;
}

export interface NoteMenuContext {
  readonly note: Pick<NoteSummary, 'id' | 'isPinned' | 'readState' | 'curationStatus'>;
  readonly view: string;
  readonly selected: readonly string[];
  /** Pinned flags of the selected notes, for the batch pin's direction. */
  readonly anySelectedUnpinned: boolean;
  readonly wide: boolean;
  readonly can: (permission: string) => boolean;
}

/** A note's menu, in groups; a separator only between two non-empty groups. */
export function noteMenu(ctx: NoteMenuContext): NoteMenuEntry[] {
  const groups: NoteMenuEntry[][] = [];
  const { note, can } = ctx;
  if (isTrashView(ctx.view)) {
    const g: NoteMenuEntry[] = [];
    if (can('wexly:notes.delete')) g.push({ action: 'restore', label: 'app.noteList.restore' });
    if (can('wexly:notes.purge')) g.push({ action: 'destroy', label: 'app.noteList.deletePermanently', destructive: true });
    groups.push(g);
  } else if (ctx.selected.length > 1 && ctx.selected.includes(note.id)) {
    const suffix = ` (${ctx.selected.length})`;
    const g: NoteMenuEntry[] = [];
    if (can('wexly:notes.update')) {
      g.push({ action: 'batch-pin', label: ctx.anySelectedUnpinned ? 'app.noteList.pinNotes' : 'app.noteList.unpinNotes', suffix });
      g.push({ action: 'batch-move', label: 'app.noteList.moveNotes', suffix });
    }
    if (can('wexly:notes.delete')) g.push({ action: 'batch-delete', label: 'app.noteList.deleteNotes', suffix, destructive: true });
    groups.push(g);
  } else {
    const main: NoteMenuEntry[] = [];
    if (ctx.wide && can('wexly:notes.update')) {
      main.push({ action: 'pin', label: note.isPinned ? 'app.noteList.unpinNote' : 'app.noteList.pinNote' });
    }
    const read = (note.readState ?? 'read') === 'read';
    main.push({ action: 'read-state', label: read ? 'app.noteList.markAsUnread' : 'app.noteList.markAsRead' });
    if (can('wexly:notes.create')) main.push({ action: 'duplicate', label: 'app.noteList.duplicate' });
    if (can('wexly:notes.update')) main.push({ action: 'move', label: 'app.noteList.moveTo' });
    groups.push(main);
    groups.push(
      note.curationStatus === 'archived'
        ? [{ action: 'curation-restore', label: 'app.noteList.curationRestore' }]
        : [
            { action: 'keep', label: 'app.noteList.curationKeep' },
            { action: 'archive', label: 'app.noteList.curationArchive' },
            { action: 'obsolete', label: 'app.noteList.curationMarkObsolete' },
          ],
    );
    if (ctx.wide && can('wexly:notes.delete')) groups.push([{ action: 'delete', label: 'app.noteList.delete', destructive: true }]);
  }
  const out: NoteMenuEntry[] = [];
  for (const g of groups.filter((x) => x.length > 0)) {
    if (out.length) out.push({ ...g[0]!, separator: true }, ...g.slice(1));
    else out.push(...g);
  }
  return out;
}

// ---- empty states ----------------------------------------------------------------------------

export interface EmptyState {
  readonly kind: 'search' | 'trash' | 'unread' | 'shared' | 'inbox' | 'none';
  readonly title: string;
  readonly hint: string;
}

export function emptyState(query: string, view: string, filter: NoteFilter): EmptyState {
  if (query.trim()) return { kind: 'search', title: 'app.noteList.noMatchingNotes', hint: 'app.noteList.tryDifferentTerm' };
  if (isTrashView(view)) return { kind: 'trash', title: 'app.noteList.trashEmpty', hint: 'app.noteList.deletedNotesAppearHere' };
  if (filter === 'unread') return { kind: 'unread', title: 'app.noteList.allCaughtUp', hint: 'app.noteList.noUnreadNotes' };
  if (view === 'shared') return { kind: 'shared', title: 'app.noteList.noSharedNotes', hint: 'app.noteList.sharedNotesAppearHere' };
  if (view === 'inbox') return { kind: 'inbox', title: 'app.noteList.inboxEmpty', hint: 'app.noteList.inboxEmptyHint' };
  return { kind: 'none', title: 'app.noteList.noNotesYet', hint: 'app.noteList.pressToCreate' };
}

