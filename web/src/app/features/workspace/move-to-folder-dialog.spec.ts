import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { I18n } from '../../i18n/i18n';
import { Haptics } from '../../native/haptics';
import { NoteStore } from '../../stores/note-store';
import { ProjectStore } from '../../stores/project.store';
import type { NoteSummary, Project } from '../../stores/records';
import { LongPressPreview } from './long-press-preview.component';
import { MoveToFolderDialog, moveTargets } from './move-to-folder-dialog.component';
import { WorkspaceState } from './workspace-state';

const project = (id: string, name: string, folders: string[], extra: Partial<Project> = {}): Project => ({
  id, name, color: null, description: null, folders: folders.map((f) => ({ id: `${id}-${f}`, name: f, projectId: id }) as Project['folders'][number]), ...extra,
});

const WORK = project('work', 'Work', ['Plans', 'Reviews']);
const HOME = project('home', 'Home', ['Recipes', 'Travel plans'], { color: 'ocean' });
const EMPTY = project('empty', 'Empty', []);
const VIEWER = project('viewed', 'Team wiki', ['Plans'], { permission: 'edit', role: 'viewer' });
const NO_ROLE = project('norole', 'Shared board', ['Plans'], { permission: 'view' });
const EDITOR = project('edited', 'Team docs', ['Plans'], { permission: 'edit', role: 'editor' });
const PROJECTS = [WORK, HOME, EMPTY, VIEWER, NO_ROLE, EDITOR];

const summary = (targets: ReturnType<typeof moveTargets>) => targets.map((t) => `${t.project.name}: ${t.folders.map((f) => f.name).join(', ')}`);

describe('move targets', () => {
  it.each([
    ['no query lists every project the user may add notes to, with all folders', '', ['Work: Plans, Reviews', 'Home: Recipes, Travel plans', 'Empty: ', 'Team docs: Plans']],
    ["a project's name keeps all its folders", ' WORK ', ['Work: Plans, Reviews']],
    ['a folder name keeps that folder alone', 'recip', ['Home: Recipes']],
    ['a name in several projects keeps each match', 'plans', ['Work: Plans', 'Home: Travel plans', 'Team docs: Plans']],
    ['nothing matching lists nothing', 'zzz', []],
  ])('%s', (_name, query, expected) => {
    expect(summary(moveTargets(PROJECTS, query))).toEqual(expected);
  });
});

describe('move dialog', () => {
  afterEach(() => TestBed.resetTestingModule());

  function setup() {
    const batchMoveNotes = vi.fn(async () => undefined);
    const light = vi.fn(async () => undefined);
    TestBed.configureTestingModule({
      providers: [
        { provide: NoteStore, useValue: { batchMoveNotes } },
        { provide: ProjectStore, useValue: { projects: signal(PROJECTS) } },
        { provide: Haptics, useValue: { light } },
      ],
    });
    TestBed.inject(I18n).setLocale('en');
    const state = TestBed.inject(WorkspaceState);
    const fixture = TestBed.createComponent(MoveToFolderDialog);
    const root = fixture.nativeElement as HTMLElement;
    const $ = (selector: string) => root.querySelector<HTMLElement>(selector);
    const $$ = (selector: string) => Array.from(root.querySelectorAll<HTMLElement>(selector));
    const ask = (ids: string[]) => {
      state.requestMove(ids);
      fixture.detectChanges();
    };
    const click = (el: HTMLElement | null) => {
      el!.click();
      fixture.detectChanges();
    };
    const projectRow = (name: string) => $$('[data-testid="move-project"]').find((b) => b.textContent?.includes(name)) ?? null;
    const folderRow = (name: string) => $$('[data-testid="move-folder"]').find((b) => b.textContent?.trim() === name) ?? null;
    return { fixture, state, batchMoveNotes, light, $, $$, ask, click, projectRow, folderRow };
  }

  it('opens collapsed with Unfiled chosen; a project row shows its dot and count and expands to its folders', () => {
    const { $, $$, ask, click, projectRow, light } = setup();
    ask(['n1']);
    expect($('[data-testid="move-dialog"] h2')?.textContent).toBe('Move to...');
    expect($('[data-testid="move-unfiled"]')?.getAttribute('aria-pressed')).toBe('true');
    const rowText = (b: HTMLElement) => `${b.querySelector('.truncate')?.textContent} ${b.querySelector('[data-testid="move-folder-count"]')?.textContent}`;
    expect($$('[data-testid="move-project"]').map(rowText)).toEqual(['Work 2', 'Home 2', 'Empty 0', 'Team docs 1']);
    expect($$('[data-testid="move-folder"]')).toHaveLength(0);
    const dot = (name: string) => projectRow(name)!.querySelector<HTMLElement>('span.rounded-full')!.style.backgroundColor;
    expect([dot('Home'), dot('Work')]).toEqual(['rgb(58, 124, 165)', 'hsl(var(--primary))']);

    click(projectRow('Work'));
    expect(projectRow('Work')!.getAttribute('aria-expanded')).toBe('true');
    expect($$('[data-testid="move-folder"]').map((b) => b.textContent?.trim())).toEqual(['Plans', 'Reviews']);
    click(projectRow('Empty'));
    expect($('[data-testid="move-targets"]')!.textContent).toContain('No folders');
    click(projectRow('Work'));
    expect($$('[data-testid="move-folder"]')).toHaveLength(0);
    expect(light).toHaveBeenCalledTimes(4);
  });

  it('a filter shows every kept project open; nothing kept says so', () => {
    const { $, $$, fixture, ask } = setup();
    ask(['n1']);
    const filter = $('[data-testid="move-filter"]') as HTMLInputElement;
    filter.value = 'plans';
    filter.dispatchEvent(new Event('input'));
    fixture.detectChanges();
    expect($$('[data-testid="move-folder"]').map((b) => b.dataset['folderId'])).toEqual(['work-Plans', 'home-Travel plans', 'edited-Plans']);
    filter.value = 'nothing like it';
    filter.dispatchEvent(new Event('input'));
    fixture.detectChanges();
    expect($('[data-testid="move-no-projects"]')?.textContent?.trim()).toBe('No projects found');
  });

  it('moves to the chosen folder only on "Move", then closes and clears the request', async () => {
    const { $, ask, click, projectRow, folderRow, batchMoveNotes, state, fixture } = setup();
    ask(['n1', 'n2']);
    click(projectRow('Home'));
    click(folderRow('Recipes'));
    expect(batchMoveNotes).not.toHaveBeenCalled();
    expect(folderRow('Recipes')!.getAttribute('aria-pressed')).toBe('true');
    expect($('[data-testid="move-unfiled"]')?.getAttribute('aria-pressed')).toBe('false');
    click($('[data-testid="move-confirm"]'));
    await fixture.whenStable();
    expect(batchMoveNotes).toHaveBeenCalledExactlyOnceWith(['n1', 'n2'], 'home-Recipes', 'home');
    expect(state.moveRequest()).toBeNull();
    fixture.detectChanges();
    expect($('[data-testid="move-dialog"]')).toBeNull();
  });

  it('opens again with nothing kept, so "Move" sends the notes to Unfiled', async () => {
    const { $, ask, click, projectRow, folderRow, batchMoveNotes, fixture } = setup();
    ask(['n1']);
    click(projectRow('Work'));
    click(folderRow('Plans'));
    click($('[data-testid="move-cancel"]'));
    expect($('[data-testid="move-dialog"]')).toBeNull();
    ask(['n3']);
    expect($('[data-testid="move-unfiled"]')?.getAttribute('aria-pressed')).toBe('true');
    expect(projectRow('Work')!.getAttribute('aria-expanded')).toBe('false');
    click($('[data-testid="move-confirm"]'));
    await fixture.whenStable();
    expect(batchMoveNotes).toHaveBeenCalledExactlyOnceWith(['n3'], null, null);
  });

  it('closes on Escape and on the backdrop without moving', () => {
    const { $, ask, fixture, batchMoveNotes, state, click } = setup();
    ask(['n1']);
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    fixture.detectChanges();
    expect($('[data-testid="move-dialog"]')).toBeNull();
    ask(['n1']);
    click($('[data-testid="dialog-backdrop"]'));
    expect($('[data-testid="move-dialog"]')).toBeNull();
    expect(state.moveRequest()).toBeNull();
    expect(batchMoveNotes).not.toHaveBeenCalled();
  });
});

describe('long-press sheet', () => {
  afterEach(() => TestBed.resetTestingModule());

  it.each([
    [true, ['Open', 'Rename', 'Share', 'Move', 'Delete']],
    [false, ['Open', 'Rename', 'Move', 'Delete']],
  ])('with the right to share: %s', (canShare, labels) => {
    TestBed.configureTestingModule({ providers: [{ provide: Haptics, useValue: { light: async () => undefined } }] });
    TestBed.inject(I18n).setLocale('en');
    const fixture = TestBed.createComponent(LongPressPreview);
    fixture.componentRef.setInput('canShare', canShare);
    const chosen = vi.fn();
    fixture.componentInstance.action.subscribe(chosen);
    const note = { id: 'n1', title: 'Trip', preview: '', updatedAt: '2026-01-02T10:00:00Z' } as NoteSummary;
    fixture.componentInstance.open(note);
    fixture.detectChanges();
    const buttons = Array.from((fixture.nativeElement as HTMLElement).querySelectorAll<HTMLButtonElement>('[data-testid="long-press-preview"] button'));
    expect(buttons.map((b) => b.textContent?.trim())).toEqual(labels);
    buttons.find((b) => b.textContent?.trim() === 'Share')?.click();
    expect(chosen).toHaveBeenCalledTimes(canShare ? 1 : 0);
    if (canShare) expect(chosen).toHaveBeenCalledWith({ action: 'share', note });
  });
});
