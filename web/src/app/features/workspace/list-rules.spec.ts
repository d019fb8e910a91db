import { describe, expect, it } from 'vitest';

import type { NoteFilter } from '../../stores/note-store';
import {
  deleteTargets, djb2, emptyState, filterAfterNavigation, importableFiles, initialsOf, navKey, noteMenu,
  ownerDisplayName, placeholderPreview, placeholderTitle, pullOffset, readingMinutes, sharingSegments, type NoteMenuContext,
} from './list-rules';

describe('navigation', () => {
  it('builds one key from user, view, folder, project and connectivity', () => {
    expect(navKey('u1', 'folder', 'f1', 'p1', false)).toBe('u1::folder::f1::p1::online');
    expect(navKey(null, 'all', null, null, true)).toBe('::all::::::offline');
  });

  it.each<[NoteFilter, NoteFilter]>([
    ['all', 'all'], ['inbox', 'all'], ['mine', 'all'], ['shared', 'all'], ['unread', 'all'], ['skimmed', 'skimmed'], ['read', 'read'],
  ])('a navigation turns the filter %s into %s', (before, after) => {
    expect(filterAfterNavigation(before)).toBe(after);
  });
});

describe('placeholders', () => {
  it.each([
    ['', 'en', 'Notes-in-waiting', 'Tap to capture a thought…'],
    ['abc', 'en', 'Pending brilliance', "Whatever's on your mind."],
    ['abc', 'fr', 'Brouillon en devenir', 'Tout ce qui vous passe par la tête.'],
  ])('note id %j in %s', (id, locale, title, preview) => {
    expect(placeholderTitle(id, locale)).toBe(title);
    expect(placeholderPreview(id, locale)).toBe(preview);
  });

  it('hashes as unsigned 32-bit numbers on long ids', () => {
    const id = 'f'.repeat(64);
    let h = 5381n;
    for (const c of id) h = (h * 33n + BigInt(c.charCodeAt(0))) % 2n ** 32n;
    expect(djb2(id)).toBe(Number(h));
    expect(placeholderTitle(undefined, 'de')).toBe(placeholderTitle('', 'en'));
  });
});

describe('display rules', () => {
  it.each([[0, 1], [200, 1], [201, 2], [undefined, 1]])('%s words read in %s min', (words, minutes) => {
    expect(readingMinutes(words)).toBe(minutes);
  });

  it('names owners and their initials', () => {
    expect(ownerDisplayName({ firstName: ' Ada', lastName: 'Lovelace ' })).toBe('Ada Lovelace');
    expect(ownerDisplayName({ email: 'g@x.test' })).toBe('g@x.test');
    expect(ownerDisplayName(undefined)).toBe('?');
    expect(initialsOf('Ada King Lovelace')).toBe('AK');
    expect(initialsOf('?')).toBe('?');
  });

  it.each([
    [{ editSource: 'mcp', lastEditedByName: 'MCP: Claude Code', projectName: 'Ops' }, 'all', ['via Claude Code', 'Ops']],
    [{ editSource: 'mcp', lastEditedByName: null, projectName: 'Ops' }, 'folder', ['via MCP']],
    [{ editSource: 'api', projectName: null }, 'inbox', ['via API']],
    [{ editSource: 'ui', projectName: 'Ops' }, 'project-trash', []],
  ])('sharing pill of %j in %s', (note, view, expected) => {
    expect(sharingSegments(note, view)).toEqual(expected);
  });

  it('slows the pull down towards its ceiling', () => {
    expect(pullOffset(200)).toBe(75);
    expect(pullOffset(50)).toBeCloseTo(35.29, 2);
    expect(pullOffset(-5)).toBe(0);
    expect(pullOffset(1e9)).toBeLessThan(120);
  });
});

describe('file drops', () => {
  it('keeps Markdown and text in any case, at most 20', () => {
    const files = [...Array.from({ length: 25 }, (_, i) => ({ name: `n${i}.MD` })), { name: 'photo.png' }, { name: 'a.Markdown' }, { name: 'b.txt' }];
    const out = importableFiles(files);
    expect(out.supported).toBe(27);
    expect(out.files).toHaveLength(20);
    expect(out.files[0]!.name).toBe('n0.MD');
    expect(importableFiles([{ name: 'md' }, { name: 'x.md.png' }]).files).toEqual([]);
  });
});

describe('deleteTargets', () => {
  it.each([
    [['a', '', 'b', 'a'], 'c', ['a', 'b']],
    [[], 'c', ['c']],
    [[], null, []],
  ])('selection %j, open note %j', (sel, cur, expected) => {
    expect(deleteTargets(sel, cur)).toEqual(expected);
  });
});

describe('noteMenu', () => {
  const all = () => true;
  const base: NoteMenuContext = {
    note: { id: 'a', isPinned: false, readState: 'unread', curationStatus: 'untriaged' },
    view: 'all', selected: [], anySelectedUnpinned: true, wide: true, can: all,
  };
  const labels = (ctx: Partial<NoteMenuContext>) =>
    noteMenu({ ...base, ...ctx }).map((e) => `${e.separator ? '| ' : ''}${e.label.split('.').pop()}${e.suffix ?? ''}`);

  it('offers restore and delete-for-good in the trash views', () => {
    expect(labels({ view: 'trash' })).toEqual(['restore', 'deletePermanently']);
    expect(labels({ view: 'project-trash', can: (p) => p !== 'wexly:notes.purge' })).toEqual(['restore']);
  });

  it('acts on the whole selection when the note is part of it', () => {
    expect(labels({ selected: ['a', 'b', 'c'] })).toEqual(['pinNotes (3)', 'moveNotes (3)', 'deleteNotes (3)']);
    expect(labels({ selected: ['a', 'b'], anySelectedUnpinned: false })[0]).toBe('unpinNotes (2)');
    expect(labels({ selected: ['b', 'c'] })[0]).toBe('pinNote');
  });

  it('groups the single-note menu with separators between groups', () => {
    expect(labels({})).toEqual(['pinNote', 'markAsRead', 'duplicate', 'moveTo', '| curationKeep', 'curationArchive', 'curationMarkObsolete', '| delete']);
    expect(labels({ wide: false, note: { ...base.note, readState: 'read', curationStatus: 'archived' }, can: () => false })).toEqual([
      'markAsUnread', '| curationRestore',
    ]);
  });
});

describe('emptyState', () => {
  it.each([
    ['x', 'trash', 'unread', 'search'],
    ['', 'project-trash', 'unread', 'trash'],
    ['', 'inbox', 'unread', 'unread'],
    ['', 'shared', 'all', 'shared'],
    ['', 'inbox', 'all', 'inbox'],
    ['  ', 'folder', 'all', 'none'],
  ] as const)('query %j in %s with %s', (q, view, filter, kind) => {
    expect(emptyState(q, view, filter).kind).toBe(kind);
  });
});

