import { visibleNotes, type ListView, type NoteFilter } from './note-filter';
import type { NoteSummary } from './records';

const summary = (id: string, over: Partial<NoteSummary> = {}): NoteSummary => ({
  id, title: id, preview: '', isPinned: false, isTrashed: false, folderId: null, createdAt: '2026-01-01T00:00:00Z',
  updatedAt: '2026-01-01T00:00:00Z', ...over,
});

const list: NoteSummary[] = [
  summary('old-pinned', { isPinned: true, updatedAt: '2026-01-01T00:00:00Z', preview: 'alpha' }),
  summary('new', { updatedAt: '2026-02-02T00:00:00Z', readState: 'unread', title: 'About cats' }),
  summary('skim', { updatedAt: '2026-02-01T00:00:00Z', readState: 'skimmed', folderId: 'f' }),
  summary('plain', { updatedAt: '2026-01-15T00:00:00Z' }),
  summary('archived', { curationStatus: 'archived', updatedAt: '2026-03-01T00:00:00Z' }),
  summary('journal', { projectId: 'journal' }),
  summary('journal-folder', { folderId: 'jf' }),
  summary('theirs', { ownerUserId: 'u2', updatedAt: '2025-12-01T00:00:00Z', readState: 'read' }),
  summary('mine-explicit', { ownerUserId: 'u1', updatedAt: '2025-11-01T00:00:00Z', projectName: 'P' }),
];

const base: ListView = { filter: 'all', query: '', showArchived: false, userId: 'u1', journalProjectId: 'journal', journalFolderIds: ['jf'] };

describe('visibleNotes', () => {
  it.each<[string, Partial<ListView>, string[]]>([
    ['all: pinned first, then newest; archived and journal hidden', {}, ['old-pinned', 'new', 'skim', 'plain', 'theirs', 'mine-explicit']],
    ['a one-character query filters title and preview, ignoring case and edge spaces', { query: ' A ' }, ['old-pinned', 'new', 'plain']],
    ['a longer query is left to the search', { query: 'ab' }, ['old-pinned', 'new', 'skim', 'plain', 'theirs', 'mine-explicit']],
    ['unread includes skimmed', { filter: 'unread' }, ['new', 'skim']],
    ['read counts an absent read state as read', { filter: 'read' }, ['old-pinned', 'plain', 'theirs', 'mine-explicit']],
    ['skimmed', { filter: 'skimmed' }, ['skim']],
    ['inbox: no folder, project or project name', { filter: 'inbox' }, ['old-pinned', 'new', 'plain', 'theirs']],
    ['mine: no owner or the user', { filter: 'mine' }, ['old-pinned', 'new', 'skim', 'plain', 'mine-explicit']],
    ['shared: another owner', { filter: 'shared' }, ['theirs']],
    ['signed out, every owned note counts as shared', { filter: 'shared', userId: null }, ['theirs', 'mine-explicit']],
    ['archived shown on request', { showArchived: true }, ['old-pinned', 'archived', 'new', 'skim', 'plain', 'theirs', 'mine-explicit']],
    ['without a journal project its notes show', { journalProjectId: null, journalFolderIds: [], filter: 'inbox' as NoteFilter }, ['old-pinned', 'new', 'plain', 'theirs']],
  ])('%s', (_n, over, ids) => {
    expect(visibleNotes(list, { ...base, ...over }).map((n) => n.id)).toEqual(ids);
  });

  it('leaves the given list as it was', () => {
    const copy = [...list];
    visibleNotes(list, base);
    expect(list).toEqual(copy);
  });
});
