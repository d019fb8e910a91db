import { Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import type { Node } from 'prosemirror-model';
import { EditorState, TextSelection } from 'prosemirror-state';
import type { EditorView } from 'prosemirror-view';

import { viewOf } from '../../testing/editor-harness';
import { DialogService } from '../shell/dialog.service';
import { FormatBarComponent } from './format-bar.component';
import { formatStateOf, NO_FORMAT } from './format-state';
import { serializeNoteMarkdown } from './note-markdown-serializer';
import { blockquote, code, doc, em, h, li, link, ol, p, pre, strong, ti, tl, ul } from './test-builders';

function stateAt(start: Node, pos: number) {
  const state = EditorState.create({ doc: start });
  return state.apply(state.tr.setSelection(TextSelection.create(state.doc, pos)));
}

describe('format state', () => {
  it.each([
    ['plain text', doc(p('ab')), 2, {}],
    ['bold and italic', doc(p(strong(em('ab')))), 2, { bold: true, italic: true }],
    ['a link and code', doc(p(link('https://x.y')(code('ab')))), 2, { link: true, code: true }],
    ['a level-3 heading', doc(h(3, 'ab')), 2, { headingLevel: 3 }],
    ['a quoted bullet list', doc(blockquote(ul(li(p('ab'))))), 4, { inBlockquote: true, inBulletList: true }],
    ['an ordered list', doc(ol(1, li(p('ab')))), 3, { inOrderedList: true }],
    ['a task list', doc(tl(ti(false, p('ab')))), 3, { inTaskList: true }],
    ['a code block', doc(pre('', 'ab')), 2, { inCodeBlock: true }],
  ])('%s', (_name, start, pos, flags) => {
    expect(formatStateOf(stateAt(start, pos))).toEqual({ ...NO_FORMAT, ...flags });
  });

  it('follows the stored marks and is all off without a state', () => {
    const state = stateAt(doc(p('ab')), 2);
    const stored = state.apply(state.tr.addStoredMark(state.schema.marks['strong'].create()));
    expect([formatStateOf(stored).bold, formatStateOf(null)]).toEqual([true, NO_FORMAT]);
  });
});

@Component({
  imports: [FormatBarComponent],
  template: `<app-format-bar [editorState]="state()" [view]="view()" />`,
})
class Host {
  readonly state = signal<EditorState | null>(null);
  readonly view = signal<EditorView | null>(null);
}

describe('app-format-bar', () => {
  afterEach(() => TestBed.resetTestingModule());

  async function mount(start: Node, pos: number) {
    const fixture = TestBed.createComponent(Host);
    const host = fixture.componentInstance;
    const view = viewOf(start, [], pos, {
      dispatchTransaction: (tr) => {
        view.updateState(view.state.apply(tr));
        host.state.set(view.state);
      },
    });
    host.view.set(view);
    host.state.set(view.state);
    await fixture.whenStable();
    const el = fixture.nativeElement as HTMLElement;
    const button = (title: string) => el.querySelector<HTMLButtonElement>(`button[title="${title}"]`)!;
    const click = async (target: HTMLElement) => {
      const press = new MouseEvent('mousedown', { bubbles: true, cancelable: true });
      target.dispatchEvent(press);
      target.click();
      await fixture.whenStable();
      return press.defaultPrevented;
    };
    return { fixture, view, el, button, click };
  }

  it('marks its buttons from the selection and runs their commands without taking the selection', async () => {
    const { view, el, button, click } = await mount(doc(h(2, 'Title'), p('text')), 3);
    expect([button('Heading').textContent?.trim(), button('Heading').classList.contains('active')]).toEqual(['H2', true]);
    expect(await click(button('Heading'))).toBe(true);
    const items = Array.from(el.querySelectorAll<HTMLButtonElement>('.format-dropdown .dropdown-item'));
    expect(items.map((b) => b.textContent?.trim())).toEqual(['Paragraph', ...[1, 2, 3, 4, 5, 6].map((n) => `Heading ${n}`)]);
    expect(items[2].classList.contains('active')).toBe(true);
    await click(items[0]);
    expect([el.querySelector('.format-dropdown'), view.state.doc.firstChild?.type.name]).toEqual([null, 'paragraph']);
    await click(button('Task List'));
    expect(serializeNoteMarkdown(view.state.doc)).toBe('- [ ] Title\n\ntext');
    expect(button('Task List').classList.contains('active')).toBe(true);
  });

  it('opens one menu at a time and closes them on a press outside', async () => {
    const { el, button, click, fixture } = await mount(doc(p('a')), 1);
    await click(button('Heading'));
    await click(button('List'));
    expect(el.querySelectorAll('.format-dropdown').length).toBe(1);
    expect(el.querySelector('.format-dropdown')?.textContent).toContain('Numbered List');
    document.body.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    await fixture.whenStable();
    expect(el.querySelector('.format-dropdown')).toBeNull();
  });

  it('inserts a table and a rule, and asks for a link address', async () => {
    const { view, button, click } = await mount(doc(p('ab')), 1);
    await click(button('Insert Table'));
    expect(view.state.doc.child(0).type.name).toBe('table');
    const dialogs = TestBed.inject(DialogService);
    view.dispatch(view.state.tr.setSelection(TextSelection.atEnd(view.state.doc)));
    await click(button('Link'));
    expect(dialogs.promptOptions()).toMatchObject({ title: 'Add link', confirmText: 'Add' });
    dialogs.promptDialogResult('wexly.to');
    await new Promise((resolve) => setTimeout(resolve));
    expect(serializeNoteMarkdown(view.state.doc)).toContain('[https://wexly.to](https://wexly.to)');
  });
});
