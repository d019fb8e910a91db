import type { NoteSummary, ReadState } from './records';

export type NoteFilter = 'all' | 'inbox' | 'mine' | 'shared' | 'unread' | 'skimmed' | 'read';

/** What decides which notes of the list are shown, and in which order. */
export interface ListView {
  filter: NoteFilter;
  /** The text of the search box; only a one-character query filters the list, longer ones are searched. */
  query: string;
  showArchived: boolean;
  userId: string | null;
  journalProjectId: string | null;
  journalFolderIds: readonly string[];
}

/** An absent read state counts as read. */
export const isRead = (n: { readState?: ReadState | null }): boolean => (n.readState ?? 'read') === 'read';

export function isInbox(n: Pick<NoteSummary, 'folderId' | 'projectId' | 'projectName' | 'isTrashed'>): boolean {
  return !n.folderId && !n.projectId && !n.projectName && !n.isTrashed;
}

export function isJournal(
  n: Pick<NoteSummary, 'projectId' | 'folderId'>,
  journal: Pick<ListView, 'journalProjectId' | 'journalFolderIds'>,
): boolean {
  if (journal.journalProjectId && n.projectId === journal.journalProjectId) return true;
  return !!n.folderId && journal.journalFolderIds.includes(n.folderId);
}

const KEEPS: Record<NoteFilter, (n: NoteSummary, userId: string | null) => boolean> = {
  all: () => true,
  inbox: (n) => isInbox(n),
  mine: (n, me) => !n.ownerUserId || n.ownerUserId === me,
  shared: (n, me) => !!n.ownerUserId && n.ownerUserId !== me,
  unread: (n) => !isRead(n),
  skimmed: (n) => n.readState === 'skimmed',
  read: (n) => isRead(n),
};

/** The list as the workspace shows it: journal notes out, filtered, archived ones hidden unless asked, pinned first, newest first. */
export function visibleNotes(list: readonly NoteSummary[], view: ListView): NoteSummary[] {
  const q = view.query.trim().toLowerCase();
  const keep = KEEPS[view.filter] ?? KEEPS.all;
  // One pass, and each note's time parsed once rather than at every comparison of the sort.
  const kept: { note: NoteSummary; pinned: number; at: number }[] = [];
  for (const n of list) {
    if (isJournal(n, view)) continue;
    if (q.length === 1 && !n.title.toLowerCase().includes(q) && !(n.preview ?? '').toLowerCase().includes(q)) continue;
    if (!keep(n, view.userId)) continue;
    if (!view.showArchived && n.curationStatus === 'archived') continue;
    kept.push({ note: n, pinned: Number(n.isPinned), at: Date.parse(n.updatedAt) });
  }
  return kept.sort((a, b) => b.pinned - a.pinned || b.at - a.at).map((k) => k.note);
}
