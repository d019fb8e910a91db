import type { Node } from 'prosemirror-model';
import type { EditorView } from 'prosemirror-view';

import { press, type, viewOf } from '../../testing/editor-harness';
import { serializeNoteMarkdown } from './note-markdown-serializer';
import { createTable } from './note-schema';
import { slashCommandsKey, slashCommandsPlugin } from './slash-commands';
import { blockquote, doc, h, hr, p } from './test-builders';

let views: EditorView[] = [];

function editor(start: Node = doc(p()), cursor = start.content.size - 1) {
  const view = viewOf(start, [slashCommandsPlugin()], cursor);
  views.push(view);
  return view;
}

function menu(view: EditorView) {
  const element = document.querySelectorAll<HTMLElement>('.slash-command-menu')[views.indexOf(view)];
  const shown = element.style.display !== 'none';
  return {
    shown,
    labels: shown ? Array.from(element.querySelectorAll('.slash-command-label'), (e) => e.textContent) : [],
    selected: element.querySelector('.slash-command-item.selected .slash-command-label')?.textContent ?? null,
    element,
  };
}

const backspace = (view: EditorView, times = 1) => {
  for (let i = 0; i < times; i++) {
    const pos = view.state.selection.from;
    view.dispatch(view.state.tr.delete(pos - 1, pos));
  }
};

describe('slash menu', () => {
  afterEach(() => {
    views.forEach((view) => view.destroy());
    views = [];
  });

  it('opens with every item on a slash at a block start and narrows as the query grows', () => {
    const view = editor();
    type(view, '/');
    expect(menu(view).labels).toEqual([
      'Heading 1', 'Heading 2', 'Heading 3', 'Bullet List', 'Ordered List', 'Task List',
      'Code Block', 'Blockquote', 'Horizontal Rule', 'Table', 'Image',
    ]);
    type(view, 'ta');
    expect(menu(view).labels).toEqual(['Task List', 'Horizontal Rule', 'Table']);
    expect(menu(view).selected).toBe('Task List');
  });

  it('moves the highlight with wrap-around and Enter builds the chosen block', () => {
    const view = editor();
    type(view, '/ta');
    press(view, 'ArrowUp');
    expect(menu(view).selected).toBe('Table');
    press(view, 'ArrowDown');
    expect(menu(view).selected).toBe('Task List');
    press(view, 'ArrowUp');
    press(view, 'Enter');
    expect(view.state.doc.eq(doc(createTable(3, 3)))).toBe(true);
    expect(view.state.selection.$from.parent.type.name).toBe('table_header');
    expect([menu(view).shown, slashCommandsKey.getState(view.state)?.active]).toEqual([false, false]);
  });

  it.each([
    ['after a letter', 'and/or', false],
    ['after a space', 'and /', true],
    ['a query of twenty characters', `/${'x'.repeat(20)}`, false],
    ['a space in the query', '/ta b', false],
  ])('%s: %j leaves the menu shown=%s', (_name, text, shown) => {
    const view = editor();
    type(view, text);
    if (text === `/${'x'.repeat(20)}`) {
      // Twenty characters still match nothing; the state is what matters.
      expect(slashCommandsKey.getState(view.state)?.active).toBe(true);
      type(view, 'x');
      expect(slashCommandsKey.getState(view.state)?.active).toBe(false);
      backspace(view);
      expect(slashCommandsKey.getState(view.state)?.active).toBe(false);
      backspace(view, 20);
      expect(menu(view).labels).toHaveLength(11);
      return;
    }
    expect(menu(view).shown).toBe(shown);
  });

  it('hides on a query that matches nothing and comes back when it is deleted', () => {
    const view = editor();
    type(view, '/zzz');
    expect(menu(view).shown).toBe(false);
    backspace(view, 3);
    expect(menu(view).labels).toHaveLength(11);
  });

  it('Escape closes the menu and keeps the typed text', () => {
    const view = editor();
    type(view, '/ta');
    press(view, 'Escape');
    expect([menu(view).shown, view.state.doc.textContent]).toEqual([false, '/ta']);
    type(view, 'b');
    expect(menu(view).shown).toBe(false);
  });

  it.each([
    ['/table', doc(p('Hello '), createTable(3, 3))],
    ['/h1', doc(h(1, 'Hello '))],
    ['/hr', doc(p('Hello '), hr(), p())],
    ['/quote', doc(blockquote(p('Hello ')))],
  ])('after "Hello " the item for %j replaces only the slash and its query', (query, expected) => {
    const view = editor(doc(p('Hello ')));
    type(view, query);
    press(view, 'Enter');
    expect(view.state.doc.toString()).toBe(expected.toString());
  });

  it('a press on an item chooses it without the keyboard', () => {
    const view = editor();
    type(view, '/head');
    const second = menu(view).element.querySelectorAll('.slash-command-item')[1];
    second.dispatchEvent(new MouseEvent('mouseenter'));
    expect(menu(view).selected).toBe('Heading 2');
    const press = new MouseEvent('mousedown', { cancelable: true });
    second.dispatchEvent(press);
    expect([press.defaultPrevented, view.state.doc.eq(doc(h(2)))]).toEqual([true, true]);
  });

  it('Image removes the query and opens the image panel; an empty address is refused', () => {
    const view = editor();
    type(view, '/img');
    press(view, 'Enter');
    const panel = document.querySelector('.image-insert-panel');
    expect([view.state.doc.textContent, !!panel]).toEqual(['', true]);
    const [url] = Array.from(document.querySelectorAll<HTMLInputElement>('.image-insert-input'));
    expect(document.activeElement).toBe(url);
    document.querySelector<HTMLButtonElement>('.image-insert-btn-insert')?.click();
    expect(url.style.outline).toContain('2px solid');
    url.value = ' https://wexly.to/a.png ';
    url.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', cancelable: true }));
    expect(document.querySelector('.image-insert-panel')).toBeNull();
    expect(serializeNoteMarkdown(view.state.doc)).toBe('![](https://wexly.to/a.png)');
  });
});
