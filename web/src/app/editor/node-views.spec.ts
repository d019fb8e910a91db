import { history, undo } from 'prosemirror-history';
import type { Node } from 'prosemirror-model';
import type { EditorView, NodeViewConstructor } from 'prosemirror-view';

import { viewOf } from '../../testing/editor-harness';
import { serializeNoteMarkdown } from './note-markdown-serializer';
import { noteNodeViews } from './note-editor-setup';
import { createTable } from './note-schema';
import { TABLE_WIDE_EVENT, tableMenuPlugin } from './table-toolbar';
import { doc, p, pre, ti, tl } from './test-builders';

let views: EditorView[] = [];

function editor(start: Node, { editable = true, languageViews = {} as Record<string, NodeViewConstructor> } = {}) {
  const view = viewOf(start, [history(), tableMenuPlugin()], 1, {
    nodeViews: noteNodeViews(languageViews),
    editable: () => editable,
  });
  views.push(view);
  return view;
}

afterEach(() => {
  views.forEach((view) => view.destroy());
  views = [];
  vi.useRealTimers();
});

const $ = <T extends Element = HTMLElement>(view: EditorView, selector: string) => view.dom.querySelector(selector) as T;
const language = (view: EditorView) => view.state.doc.firstChild?.attrs['language'];

function editLanguage(view: EditorView, value: string, key: 'Enter' | 'Escape') {
  $(view, '.code-block-lang').click();
  const input = $<HTMLInputElement>(view, '.code-block-lang-input');
  expect(input.getAttribute('aria-label')).toBe('Code language');
  input.value = value;
  input.dispatchEvent(new KeyboardEvent('keydown', { key, cancelable: true }));
}

describe('code view', () => {
  it('draws the language label and one line number per line', () => {
    const view = editor(doc(pre('js', 'a\nb\nc')));
    expect($(view, 'pre').className).toBe('code-block-wrapper language-js');
    expect($(view, '.code-block-lang').textContent).toBe('js');
    expect($(view, '.code-block-line-numbers').textContent).toBe('1\n2\n3');
    view.dispatch(view.state.tr.insertText('\nd', view.state.doc.content.size - 1));
    expect($(view, '.code-block-line-numbers').textContent).toBe('1\n2\n3\n4');
    expect(editor(doc(pre(''))).dom.querySelector('.code-block-lang')?.textContent).toBe('plain');
  });

  it('renames the language through the label, also with spaces, and Escape keeps the old one', () => {
    const view = editor(doc(pre('js', 'x')));
    editLanguage(view, '  c sharp ', 'Enter');
    expect([language(view), $(view, '.code-block-lang').textContent]).toEqual(['c sharp', 'c sharp']);
    expect($(view, 'pre').classList.contains('language-c-sharp')).toBe(true);
    editLanguage(view, 'python', 'Escape');
    expect([language(view), $(view, '.code-block-lang').textContent]).toEqual(['c sharp', 'c sharp']);
  });

  it('hands a block to the view registered for its language as soon as it is renamed', () => {
    const made: string[] = [];
    const diagram: NodeViewConstructor = (node) => {
      made.push(node.attrs['language'] as string);
      const dom = document.createElement('div');
      dom.className = 'diagram-stand-in';
      return { dom, update: (next) => next.attrs['language'] === 'mermaid' };
    };
    const view = editor(doc(pre('js', 'graph TD')), { languageViews: { mermaid: diagram } });
    editLanguage(view, 'mermaid', 'Enter');
    expect([made, !!$(view, '.diagram-stand-in')]).toEqual([['mermaid'], true]);
  });

  it('does nothing in a read-only editor', () => {
    const view = editor(doc(pre('js', 'x')), { editable: false });
    $(view, '.code-block-lang').click();
    expect($(view, '.code-block-lang-input')).toBeNull();
  });
});

describe('task view', () => {
  it('a click on the box toggles the item as an undoable edit', () => {
    const view = editor(doc(tl(ti(false, p('milk')))));
    const box = $<HTMLInputElement>(view, '.task-checkbox');
    box.click();
    expect([serializeNoteMarkdown(view.state.doc), box.checked, $(view, 'li').className]).toEqual(['- [x] milk', true, 'task-item task-checked']);
    undo(view.state, view.dispatch);
    expect([serializeNoteMarkdown(view.state.doc), box.checked]).toEqual(['- [ ] milk', false]);
  });

  it('changes nothing in a read-only editor', () => {
    const start = doc(tl(ti(false, p('milk'))));
    const view = editor(start, { editable: false });
    const box = $<HTMLInputElement>(view, '.task-checkbox');
    box.click();
    expect([view.state.doc.eq(start), box.checked]).toEqual([true, false]);
  });
});

describe('table toolbar', () => {
  const toolbar = () => ({
    handle: document.querySelector<HTMLButtonElement>('.table-handle')!,
    wide: document.querySelector<HTMLButtonElement>('.table-wide-toggle-btn')!,
    popover: document.querySelector<HTMLElement>('.table-popover')!,
    action: (label: string) => document.querySelector<HTMLButtonElement>(`.table-popover-btn[title="${label}"]`)!,
  });
  const hover = (view: EditorView) => $(view, 'td').dispatchEvent(new Event('pointerover', { bubbles: true }));

  it('shows its handle over a table and runs an action on that table wherever the cursor is', () => {
    const view = editor(doc(p('before'), createTable(3, 3)));
    hover(view);
    const bar = toolbar();
    expect([bar.handle.style.display, bar.wide.style.display]).toEqual(['flex', 'flex']);
    bar.handle.click();
    expect(bar.popover.style.display).toBe('flex');
    bar.action('Insert row below').click();
    const table = view.state.doc.child(1);
    expect([table.childCount, table.child(1).firstChild?.type.name, bar.popover.style.display]).toEqual([4, 'table_cell', 'none']);
    bar.handle.click();
    bar.action('Delete table').click();
    expect(view.state.doc.childCount).toBe(1);
  });

  it('keeps the toolbar while the popover is open and hides it 200 ms after the pointer left', () => {
    vi.useFakeTimers();
    const view = editor(doc(createTable(2, 2)));
    hover(view);
    const bar = toolbar();
    bar.handle.click();
    view.dom.dispatchEvent(new Event('pointerleave'));
    vi.advanceTimersByTime(500);
    expect(bar.handle.style.display).toBe('flex');
    document.body.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    expect(bar.popover.style.display).toBe('none');
    view.dom.dispatchEvent(new Event('pointerleave'));
    vi.advanceTimersByTime(199);
    expect(bar.handle.style.display).toBe('flex');
    vi.advanceTimersByTime(1);
    expect(bar.handle.style.display).toBe('none');
  });

  it('the wide toggle sets the class, tells the page and changes its title', () => {
    const view = editor(doc(createTable(2, 2)));
    const sent: unknown[] = [];
    view.dom.addEventListener(TABLE_WIDE_EVENT, (event) => sent.push((event as CustomEvent).detail));
    hover(view);
    toolbar().wide.click();
    expect([view.dom.classList.contains('tables-extrawide'), sent, toolbar().wide.title]).toEqual([
      true,
      [{ wideTables: true }],
      'Switch to normal width',
    ]);
  });

  it('stays hidden and does nothing in a read-only editor', () => {
    const start = doc(createTable(2, 2));
    const view = editor(start, { editable: false });
    hover(view);
    toolbar().handle.click();
    expect([toolbar().handle.style.display, toolbar().popover.style.display, view.state.doc.eq(start)]).toEqual(['none', 'none', true]);
  });
});
