import type { Folder, Project } from '../../stores/records';
import { effectiveFlags, ownsProject } from './project-permissions';

/** Width the floating menu keeps clear of the window's right edge, and the height of one row. */
export const MENU_EDGE_WIDTH = 220 + 8;
export const MENU_ROW_HEIGHT = 36;
export const MENU_BOTTOM_GAP = 8;

/** Where the floating menu opens for a pointer, kept inside the window. */
export function contextMenuPosition(
  pointer: { x: number; y: number },
  viewport: { width: number; height: number },
  itemCount: number,
): { x: number; y: number } {
  return {
    x: Math.min(pointer.x, viewport.width - MENU_EDGE_WIDTH),
    y: Math.min(pointer.y, viewport.height - MENU_ROW_HEIGHT * itemCount - MENU_BOTTOM_GAP),
  };
}

/** The path of an address with query, fragment and trailing slashes removed; "/" when nothing is left. */
export function bareAddressPath(url: string): string {
  const path = url.split(/[?#]/, 1)[0].replace(/\/+$/, '');
  return path || '/';
}

/** After a selection in the sidebar, the page goes back to the workspace unless it already shows it. */
export function needsWorkspaceNavigation(url: string): boolean {
  const path = bareAddressPath(url);
  return path !== '/dashboard' && path !== '/inbox';
}

export const NOTE_DRAG_TYPE = 'application/x-wexly-note';

/** The note ids of a note drag, or null when the data is not the JSON {noteIds: string[]}. */
export function parseNoteDrag(data: string): string[] | null {
  let value: unknown;
  try {
    value = JSON.parse(data);
  } catch {
    return null;
  }
  const ids = (value as { noteIds?: unknown } | null)?.noteIds;
  if (!Array.isArray(ids) || !ids.every((id) => typeof id === 'string' && id !== '')) return null;
  return ids.length ? (ids as string[]) : null;
}

/** A count for a badge: above 99 it reads "99+". */
export function badgeText(count: number): string {
  return count > 99 ? '99+' : String(count);
}

/** The permission strings of the signed-in user, as the sidebar asks for them. */
export type Can = (permission: string) => boolean;

export type ProjectMenuEntry = 'add-folder' | 'share' | 'settings' | 'separator' | 'delete';
export type FolderMenuEntry = 'rename' | 'separator' | 'delete';

/** The project menu's entries in order; an empty list means no menu opens. */
export function projectMenuEntries(project: Pick<Project, 'permission' | 'role'>, can: Can): ProjectMenuEntry[] {
  const flags = effectiveFlags(project);
  const owner = ownsProject(project);
  const out: ProjectMenuEntry[] = [];
  if (flags.canCreateFolders && can('wexly:folders.create')) out.push('add-folder');
  if (flags.canManageShares && can('wexly:shares.manage')) out.push('share');
  if (owner && can('wexly:settings.manage')) out.push('settings');
  if (owner && can('wexly:folders.delete')) {
    if (out.length) out.push('separator');
    out.push('delete');
  }
  return out;
}

/** The folder menu's entries, by the flags of the project that holds the folder (all flags without one). */
export function folderMenuEntries(holder: Pick<Project, 'permission' | 'role'> | null, can: Can): FolderMenuEntry[] {
  const flags = effectiveFlags(holder);
  const out: FolderMenuEntry[] = [];
  if (flags.canEditFolders && can('wexly:folders.update')) out.push('rename');
  if (flags.canDeleteFolders && can('wexly:folders.delete')) {
    if (out.length) out.push('separator');
    out.push('delete');
  }
  return out;
}

/** What an expanded project row adds below its folders. */
export function projectExtras(project: Pick<Project, 'permission' | 'role'>): { trash: boolean; settings: boolean } {
  const f = effectiveFlags(project);
  return {
    trash: f.canDeleteNotes || f.canDeleteFolders,
    settings: f.canEditSettings || f.canManageShares || f.canManageRoles,
  };
}

/** The trimmed new name of a rename, or null when nothing should be sent. */
export function renamedTo(answer: string | null | undefined, current: string): string | null {
  const name = answer?.trim() ?? '';
  return name && name !== current.trim() ? name : null;
}

/** Where notes dropped on a row go: a folder with its project, or a project's first folder. */
export function noteDropTarget(
  target: { kind: 'folder'; folder: Folder; holder: Project | null } | { kind: 'project'; project: Project },
): { folderId: string | null; projectId: string | null } {
  if (target.kind === 'folder') return { folderId: target.folder.id, projectId: target.holder?.id ?? null };
  return { folderId: target.project.folders[0]?.id ?? null, projectId: target.project.id };
}

const IMPORTABLE = /\.(md|markdown|txt)$/i;
export const MAX_ROW_IMPORT = 20;

/** The files a row drop imports: Markdown and text files, the first 20. */
export function importableOnRow<T extends { name: string }>(files: readonly T[]): T[] {
  return files.filter((f) => IMPORTABLE.test(f.name)).slice(0, MAX_ROW_IMPORT);
}

/** The initials of the account button: both names' first letters, else the e-mail's first letter. */
export function userInitials(user: { firstName?: string | null; lastName?: string | null; email?: string | null } | null): string {
  if (!user) return '?';
  const first = [...(user.firstName ?? '')][0] ?? '';
  const last = [...(user.lastName ?? '')][0] ?? '';
  const letters = first + last || [...(user.email ?? '')][0] || '?';
  return letters.toUpperCase();
}
