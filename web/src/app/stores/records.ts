// The records the service and the stores pass around.

export type ReadState = 'unread' | 'skimmed' | 'read';
export type NotePriority = 'none' | 'low' | 'medium' | 'high' | 'urgent';
export type CurationStatus = 'untriaged' | 'reference' | 'archived' | 'obsolete';
export type DocType = 'audit' | 'plan' | 'tech-spec' | 'decision' | 'strategie' | 'concept' | 'lecture' | 'rapport';
export type SharedPermission = 'view' | 'edit';

export interface NoteEngagement {
  firstOpenedAt?: string | null;
  lastOpenedAt?: string | null;
  totalActiveTimeMs?: number;
  openCount?: number;
  readState?: ReadState;
}

/** The fields a note and its summary share. */
export interface NoteBase {
  id: string;
  title: string;
  wordCount?: number;
  isPinned: boolean;
  isTrashed: boolean;
  isCompiledTruth?: boolean;
  actionRequired?: boolean;
  folderId: string | null;
  projectId?: string | null;
  createdAt: string;
  updatedAt: string;
  lastEditedByUserId?: string | null;
  lastEditedByName?: string | null;
  editSource?: string;
  readState?: ReadState;
  tags?: string[];
  origin?: string;
  priority?: NotePriority;
  curationStatus?: CurationStatus;
  docType?: DocType | null;
}

export interface Note extends NoteBase {
  content: string;
  createdBy?: string;
  readAt?: string | null;
  engagement?: NoteEngagement;
  actionDue?: string | null;
  sourceRefs?: unknown[];
  sharedPermission?: SharedPermission;
}

export interface NoteOwner {
  firstName?: string | null;
  lastName?: string | null;
  email?: string | null;
  avatarUrl?: string | null;
}

export interface NoteSummary extends NoteBase {
  preview?: string;
  /** Absent for the user's own notes. */
  ownerUserId?: string | null;
  ownerName?: string | null;
  isShared?: boolean;
  owner?: NoteOwner;
  viaExternalInvite?: boolean;
  projectName?: string | null;
}

export interface Folder {
  id: string;
  name: string;
  projectId: string;
  sortOrder?: number;
}

export type ProjectRole = 'admin' | 'editor' | 'viewer';

export interface Project {
  id: string;
  name: string;
  color: string | null;
  description: string | null;
  icon?: string | null;
  folders: Folder[];
  sortOrder?: number;
  permission?: string;
  /** Absent means "viewer". */
  role?: ProjectRole;
}

export interface Revision {
  id: string;
  createdAt: string;
  editSource?: string;
  editedByName?: string | null;
  wordCount?: number;
  changeSummary?: string | null;
  /** Present when one revision is read in full. */
  title?: string;
  content?: string;
}

/** The project icon that marks the journal. */
export const JOURNAL_ICON = '__journal__';

const PREVIEW_LENGTH = 150;

/** A list preview: the first 150 characters, then the Markdown marks removed, then trimmed. */
export function notePreview(content: string): string {
  return content.slice(0, PREVIEW_LENGTH).replace(/[#*`[\]]/g, '').trim();
}

/** Whether a UTF-16 code unit is white space as the \s of a regular expression takes it. */
function isSpace(c: number): boolean {
  if (c <= 32) return c === 32 || (c >= 9 && c <= 13);
  if (c < 0xa0) return false;
  return c === 0xa0 || c === 0x1680 || (c >= 0x2000 && c <= 0x200a) || c === 0x2028 || c === 0x2029 || c === 0x202f ||
    c === 0x205f || c === 0x3000 || c === 0xfeff;
}

/** The runs of text between white space. Counted in one pass: the list counts every cached note at start. */
export function wordCount(content: string): number {
  let words = 0;
  let inWord = false;
  for (let i = 0; i < content.length; i++) {
    const space = isSpace(content.charCodeAt(i));
    if (!space && !inWord) words++;
    inWord = !space;
  }
  return words;
}

/** First and last name when either is set, else the e-mail. */
export function displayName(u: { firstName?: string | null; lastName?: string | null; email?: string | null }): string {
  const first = u.firstName ?? '';
  const last = u.lastName ?? '';
  if (first || last) return `${first} ${last}`.trim();
  return u.email ?? '';
}

/** The summary of a full note, as the list shows it. */
export function summaryOf(note: Note): NoteSummary {
  const { content, createdBy: _c, readAt: _r, engagement: _e, actionDue: _a, sourceRefs: _s, sharedPermission: _p, ...rest } = note;
  return { ...rest, preview: notePreview(content) };
}
