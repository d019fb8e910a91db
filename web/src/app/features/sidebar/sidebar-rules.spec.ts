import type { Folder, Project } from '../../stores/records';
import { ALL_PERMISSIONS, effectiveFlags, projectColor, ROLE_DEFAULTS } from './project-permissions';
import {
  badgeText,
  contextMenuPosition,
  folderMenuEntries,
  importableOnRow,
  needsWorkspaceNavigation,
  noteDropTarget,
  parseNoteDrag,
  projectExtras,
  projectMenuEntries,
  renamedTo,
} from './sidebar-rules';

const project = (over: Partial<Project> = {}): Project => ({ id: 'p1', name: 'P', color: null, description: null, folders: [], ...over });
const folder = (id: string): Folder => ({ id, name: id, projectId: 'p1' });
const everything = () => true;

describe('project flags', () => {
  it.each([
    ['owner (no permission)', {}, ALL_PERMISSIONS],
    ['owner (named)', { permission: 'owner', role: 'viewer' as const }, ALL_PERMISSIONS],
    ['admin member', { permission: 'member', role: 'admin' as const }, ROLE_DEFAULTS.admin],
    ['editor member', { permission: 'member', role: 'editor' as const }, ROLE_DEFAULTS.editor],
    ['viewer member', { permission: 'member', role: 'viewer' as const }, ROLE_DEFAULTS.viewer],
    ['member without role', { permission: 'member' }, ROLE_DEFAULTS.viewer],
    ['member with unknown role', { permission: 'member', role: 'boss' as never }, ROLE_DEFAULTS.viewer],
  ])('%s', (_, over, flags) => {
    expect(effectiveFlags(project(over))).toEqual(flags);
  });

  it('gives editors the note flags and folder create/edit, nothing else', () => {
    const on = Object.entries(ROLE_DEFAULTS.editor).filter(([, v]) => v).map(([k]) => k);
    expect(on).toEqual(['canReadNotes', 'canCreateNotes', 'canEditNotes', 'canDeleteNotes', 'canCreateFolders', 'canEditFolders']);
    expect(Object.entries(ROLE_DEFAULTS.viewer).filter(([, v]) => v).map(([k]) => k)).toEqual(['canReadNotes']);
  });

  it.each([
    ['default', 'hsl(var(--primary))'],
    ['', 'hsl(var(--primary))'],
    ['blue', 'hsl(var(--primary))'],
    ['ocean', '#3A7CA5'],
    ['rose', '#C2556F'],
  ])('colour %j is %s', (name, css) => expect(projectColor(name)).toBe(css));
});

describe('sidebar menus', () => {
  it('offers a viewer (or unknown role) nothing: no menu, no trash, no settings', () => {
    for (const p of [project({ permission: 'member', role: 'viewer' }), project({ permission: 'member', role: 'x' as never })]) {
      expect(projectMenuEntries(p, everything)).toEqual([]);
      expect(projectExtras(p)).toEqual({ trash: false, settings: false });
      expect(folderMenuEntries(p, everything)).toEqual([]);
    }
  });

  it('offers an owner with the admin role all four entries, a separator before delete', () => {
    expect(projectMenuEntries(project(), everything)).toEqual(['add-folder', 'share', 'settings', 'separator', 'delete']);
    expect(folderMenuEntries(project(), everything)).toEqual(['rename', 'separator', 'delete']);
  });

  it('follows the permission strings', () => {
    const member = (p: string) => ['wexly:folders.create', 'wexly:folders.update'].includes(p);
    expect(projectMenuEntries(project(), member)).toEqual(['add-folder']);
    expect(folderMenuEntries(project(), member)).toEqual(['rename']);
    const deleteOnly = (p: string) => p === 'wexly:folders.delete';
    expect(projectMenuEntries(project(), deleteOnly)).toEqual(['delete']);
    expect(folderMenuEntries(null, deleteOnly)).toEqual(['delete']);
  });

  it('never lets a shared admin delete or edit settings, which only owners may', () => {
    const admin = project({ permission: 'member', role: 'admin' });
    expect(projectMenuEntries(admin, everything)).toEqual(['add-folder', 'share']);
    expect(projectExtras(admin)).toEqual({ trash: true, settings: true });
    expect(projectExtras(project({ permission: 'member', role: 'editor' }))).toEqual({ trash: true, settings: false });
  });

  it.each([
    [{ x: 990, y: 690 }, 4, { x: 772, y: 548 }],
    [{ x: 10, y: 20 }, 4, { x: 10, y: 20 }],
    [{ x: 500, y: 690 }, 1, { x: 500, y: 656 }],
  ])('places the menu for pointer %j with %i items at %j in 1000×700', (pointer, n, at) => {
    expect(contextMenuPosition(pointer, { width: 1000, height: 700 }, n)).toEqual(at);
  });
});

describe('sidebar actions', () => {
  it.each([
    ['/analytics', true],
    ['/voice-notes?x=1', true],
    ['/', true],
    ['', true],
    ['/dashboard', false],
    ['/dashboard/?noteId=3#top', false],
    ['/inbox//', false],
  ])('from %j navigates to the workspace: %s', (url, go) => expect(needsWorkspaceNavigation(url)).toBe(go));

  it.each([
    ['Ideas', 'Ideas', null],
    ['  Ideas ', 'Ideas', null],
    ['   ', 'Ideas', null],
    [null, 'Ideas', null],
    [' Plans ', 'Ideas', 'Plans'],
  ])('renaming %j from %j sends %j', (answer, current, sent) => expect(renamedTo(answer, current)).toBe(sent));

  it.each([
    ['{"noteIds":["a","b"]}', ['a', 'b']],
    ['not json', null],
    ['{"noteIds":"a"}', null],
    ['{"noteIds":[1]}', null],
    ['{"noteIds":[]}', null],
    ['null', null],
  ])('note drag %j gives %j', (data, ids) => expect(parseNoteDrag(data)).toEqual(ids));

  it('drops notes into a folder with its project, or a project row into its first folder', () => {
    const p = project({ folders: [folder('f1'), folder('f2')] });
    expect(noteDropTarget({ kind: 'folder', folder: folder('f2'), holder: p })).toEqual({ folderId: 'f2', projectId: 'p1' });
    expect(noteDropTarget({ kind: 'folder', folder: folder('f9'), holder: null })).toEqual({ folderId: 'f9', projectId: null });
    expect(noteDropTarget({ kind: 'project', project: p })).toEqual({ folderId: 'f1', projectId: 'p1' });
    expect(noteDropTarget({ kind: 'project', project: project() })).toEqual({ folderId: null, projectId: 'p1' });
  });

  it('imports only Markdown and text files from a row drop, the first 20', () => {
    const files = [{ name: 'a.MD' }, { name: 'b.png' }, { name: 'c.Markdown' }, { name: 'd.txt' }, { name: 'e.md.exe' }];
    expect(importableOnRow(files).map((f) => f.name)).toEqual(['a.MD', 'c.Markdown', 'd.txt']);
    expect(importableOnRow(Array.from({ length: 25 }, (_, i) => ({ name: `${i}.md` })))).toHaveLength(20);
  });

  it.each([[0, '0'], [99, '99'], [100, '99+']])('badge %i reads %s', (n, text) => expect(badgeText(n)).toBe(text));
});
