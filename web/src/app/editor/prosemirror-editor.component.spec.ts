import { Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { TextSelection } from 'prosemirror-state';

import { fakePreferences, press, stubLayout, type } from '../../testing/editor-harness';
import { EditorFocus } from '../shell/editor-focus.service';
import { UiStore } from '../shell/ui.store';
import { PreferencesStore } from '../stores/preferences.store';
import { ProsemirrorEditorComponent } from './prosemirror-editor.component';

@Component({
  imports: [ProsemirrorEditorComponent],
  template: `<app-prosemirror-editor [content]="content()" [readonly]="readonly()" [noteId]="noteId()" (contentChange)="changes.push($event)" />`,
})
class Host {
  readonly content = signal('');
  readonly noteId = signal<string | null>(null);
  readonly readonly = signal(false);
  readonly changes: string[] = [];
}

async function mount(content: string, readonly = false) {
  stubLayout();
  const preferences = fakePreferences();
  TestBed.configureTestingModule({
    providers: [
      { provide: PreferencesStore, useValue: preferences },
      { provide: UiStore, useValue: { typewriterMode: signal(false) } },
    ],
  });
  const fixture = TestBed.createComponent(Host);
  fixture.componentInstance.content.set(content);
  fixture.componentInstance.readonly.set(readonly);
  await fixture.whenStable();
  const editor = fixture.debugElement.children[0].componentInstance as ProsemirrorEditorComponent;
  const view = editor.getView();
  if (!view) throw new Error('no view');
  const host = fixture.componentInstance;
  /** Waits until the coalesced emission ran. */
  const settle = () => new Promise((resolve) => setTimeout(resolve, 150)).then(() => fixture.whenStable());
  const setContent = async (text: string) => {
    host.content.set(text);
    await fixture.whenStable();
  };
  const cursorAtEnd = () => view.dispatch(view.state.tr.setSelection(TextSelection.atEnd(view.state.doc)));
  return { fixture, editor, view, host, settle, setContent, cursorAtEnd, preferences };
}

describe('app-prosemirror-editor', () => {
  afterEach(() => TestBed.resetTestingModule());

  it('reports an edit once, and its own Markdown coming back leaves the cursor alone', async () => {
    const { view, host, settle, setContent, cursorAtEnd } = await mount('Hello');
    cursorAtEnd();
    type(view, ' world');
    await settle();
    expect(host.changes).toEqual(['Hello world']);
    const before = view.state;
    await setContent('Hello world');
    expect(view.state).toBe(before);
  });

  it('coalesces a burst of keystrokes into one report, and reports a pending edit when it goes away', async () => {
    const { view, host, settle, fixture, cursorAtEnd } = await mount('a');
    cursorAtEnd();
    type(view, 'bcd');
    await settle();
    expect(host.changes).toEqual(['abcd']);
    type(view, 'e');
    fixture.destroy();
    expect(host.changes).toEqual(['abcd', 'abcde']);
  });

  it('another note opens fresh even with the same text, and an edit not yet reported stays unreported', async () => {
    const { view, host, settle, fixture, cursorAtEnd } = await mount('');
    host.noteId.set('a');
    await fixture.whenStable();
    type(view, 'hello');
    await settle();
    view.dispatch(view.state.tr.delete(1, 6));
    await settle();
    expect(host.changes.at(-1)).toBe('');
    host.noteId.set('b');
    await fixture.whenStable();
    press(view, 'Mod-z');
    expect(view.state.doc.textContent).toBe('');
    cursorAtEnd();
    type(view, 'x');
    host.content.set('Other note');
    host.noteId.set('c');
    await settle();
    expect([view.state.doc.textContent, host.changes.includes('x')]).toEqual(['Other note', false]);
  });

  it('shows an outside text after a hard break at a paragraph end', async () => {
    const { view, host, settle, setContent, cursorAtEnd } = await mount('Hello');
    cursorAtEnd();
    press(view, 'Shift-Enter');
    await settle();
    await setContent('World');
    expect(view.state.doc.textContent).toBe('World');
    expect(host.changes).toHaveLength(1);
  });

  it('an outside replacement is not undoable and is not reported', async () => {
    const { view, host, settle, setContent } = await mount('A');
    await setContent('B');
    press(view, 'Mod-z');
    await settle();
    expect([view.state.doc.textContent, host.changes]).toEqual(['B', []]);
  });

  it('a text that is written the same as the document leaves the view alone', async () => {
    const { view, setContent } = await mount('a\nb');
    const before = view.state;
    await setContent('a\\\nb');
    expect(view.state).toBe(before);
  });

  it('read-only: typing, a checkbox, a table action and a language edit change nothing', async () => {
    const markdown = '- [ ] task\n\n```js\nx\n```\n\n| a | b |\n| --- | --- |\n| c | d |';
    const { view, host, settle, fixture } = await mount(markdown, true);
    const start = view.state.doc;
    view.dispatch(view.state.tr.insertText('typed', 1));
    view.dom.querySelector<HTMLInputElement>('.task-checkbox')?.click();
    view.dom.querySelector<HTMLElement>('.code-block-lang')?.click();
    expect(view.dom.querySelector('.code-block-lang-input')).toBeNull();
    view.dom.querySelector('td')?.dispatchEvent(new Event('pointerover', { bubbles: true }));
    document.querySelector<HTMLButtonElement>('.table-handle')?.click();
    document.querySelector<HTMLButtonElement>('.table-popover-btn[title="Delete table"]')?.click();
    await settle();
    expect([view.state.doc.eq(start), host.changes]).toEqual([true, []]);
    host.readonly.set(false);
    await fixture.whenStable();
    view.dom.querySelector<HTMLInputElement>('.task-checkbox')?.click();
    await settle();
    expect(host.changes[0]?.startsWith('- [x] task')).toBe(true);
  });

  it('applies the reading preferences and stores the wide-table choice', async () => {
    const { view, fixture, preferences } = await mount('text');
    const host = (fixture.nativeElement as HTMLElement).querySelector<HTMLElement>('.prosemirror-host')!;
    expect([host.style.getPropertyValue('--pm-font-size'), host.style.getPropertyValue('--pm-max-width')]).toEqual(['17px', '720px']);
    preferences.readingFont.set('serif');
    preferences.showLineNumbers.set(true);
    preferences.wideTables.set(true);
    await fixture.whenStable();
    expect(host.style.getPropertyValue('--pm-font-family')).toContain('Georgia');
    expect([host.classList.contains('show-line-numbers'), view.dom.classList.contains('tables-extrawide')]).toEqual([true, true]);
    view.dom.dispatchEvent(new CustomEvent('wexly:table-wide-toggle', { bubbles: true, detail: { wideTables: false } }));
    expect(preferences.setWideTables).toHaveBeenCalledWith(false);
  });

  it('ArrowDown at the end of a note ending in a table adds a paragraph below it', async () => {
    const { view, cursorAtEnd } = await mount('| a |\n| --- |\n| b |');
    cursorAtEnd();
    expect(press(view, 'ArrowDown')).toBe(true);
    expect(view.state.doc.lastChild?.type.name).toBe('paragraph');
    expect(view.state.selection.$from.parent).toBe(view.state.doc.lastChild);
    expect(press(view, 'ArrowDown')).toBe(false);
  });

  it('accessory commands act on the focused editor; underline changes nothing', async () => {
    const { view, settle } = await mount('word');
    const focus = TestBed.inject(EditorFocus);
    view.dom.dispatchEvent(new FocusEvent('focus'));
    expect(focus.isEditorFocused()).toBe(true);
    view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, 1, 5)));
    const start = view.state.doc;
    focus.dispatch('underline');
    expect(view.state.doc.eq(start)).toBe(true);
    focus.dispatch('bold');
    focus.dispatch('heading2');
    await settle();
    expect(view.state.doc.toString()).toBe('doc(heading(strong("word")))');
  });

  it('opens a link with Ctrl or Cmd held through the external opener only', async () => {
    const opened: unknown[] = [];
    vi.spyOn(window, 'open').mockImplementation((...args: unknown[]) => (opened.push(args[0]), null));
    const { view } = await mount('[site](https://wexly.to/x) and [bad](javascript:alert(1))');
    const links = view.dom.querySelectorAll('a');
    links[0].dispatchEvent(new MouseEvent('click', { bubbles: true }));
    expect(opened).toEqual([]);
    const pos = view.posAtDOM(links[0], 0);
    const click = new MouseEvent('click', { ctrlKey: true, cancelable: true });
    Object.defineProperty(click, 'target', { value: links[0] });
    expect(view.someProp('handleClick', (f) => f(view, pos, click))).toBe(true);
    expect(links.length).toBe(1);
    await Promise.resolve();
    expect(opened).toEqual(['https://wexly.to/x']);
  });

  it('shows the address of a link in the tooltip, opens it on a press there and hides it after the pointer left', async () => {
    const opened: unknown[] = [];
    vi.spyOn(window, 'open').mockImplementation((...args: unknown[]) => (opened.push(args[0]), null));
    const { view, fixture, settle } = await mount('[site](https://wexly.to/x)');
    const tooltip = (fixture.nativeElement as HTMLElement).querySelector<HTMLElement>('.link-tooltip')!;
    const link = view.dom.querySelector('a')!;
    link.dispatchEvent(new MouseEvent('mouseover', { bubbles: true }));
    await fixture.whenStable();
    expect([tooltip.classList.contains('visible'), tooltip.querySelector('.link-tooltip-url')?.textContent]).toEqual([true, 'https://wexly.to/x']);
    link.dispatchEvent(new MouseEvent('mouseout', { bubbles: true }));
    await settle();
    await new Promise((resolve) => setTimeout(resolve, 100));
    await fixture.whenStable();
    expect(tooltip.classList.contains('visible')).toBe(false);
    link.dispatchEvent(new MouseEvent('mouseover', { bubbles: true }));
    await fixture.whenStable();
    tooltip.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, cancelable: true }));
    await fixture.whenStable();
    await Promise.resolve();
    expect([opened, tooltip.classList.contains('visible')]).toEqual([['https://wexly.to/x'], false]);
  });
});
