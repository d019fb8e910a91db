import type { Node } from 'prosemirror-model';
import { TextSelection } from 'prosemirror-state';

import { after, press, type, viewOf } from '../../testing/editor-harness';
import { toggleBlockType } from './block-commands';
import { editorKeymap } from './editor-keymap';
import { noteSchema } from './note-schema';
import { blockquote, br, doc, h, li, ol, p, pre, ti, tl, ul } from './test-builders';

/** A view on `start` with the cursor at `cursor`: a position, or the text it follows ("" = first block start). */
function keys(start: Node, cursor: number | string, ...pressed: string[]) {
  const pos = typeof cursor === 'number' ? cursor : cursor === '' ? 1 : after(start, cursor);
  const view = viewOf(start, [editorKeymap()], pos);
  for (const key of pressed) press(view, key);
  return view;
}

const same = (actual: Node, expected: Node) => expect(actual.toString()).toBe(expected.toString());

describe('editor keymap', () => {
  it('Enter on the empty last line of a code block leaves it; elsewhere the line break stays in the code', () => {
    const start = doc(pre('js', 'let a\n'));
    same(keys(start, start.content.size - 1, 'Enter').state.doc, doc(pre('js', 'let a'), p()));
    const middle = doc(pre('js', 'let a'));
    expect(keys(middle, 'let a', 'Enter').state.doc.eq(middle)).toBe(true);
  });

  it.each([
    ['an empty heading becomes a paragraph', doc(h(2)), '', doc(p())],
    ['an empty block leaves its quote', doc(blockquote(p('a'), p())), 5, doc(blockquote(p('a')), p())],
    ['a task item splits into an unchecked one', doc(tl(ti(true, p('done')))), 'done', doc(tl(ti(true, p('done')), ti(false, p())))],
    ['an empty last task item ends the task list', doc(tl(ti(false, p('a')), ti(false, p()))), 8, doc(tl(ti(false, p('a'))), p())],
    ['a list item splits', doc(ul(li(p('ab')))), 'a', doc(ul(li(p('a')), li(p('b'))))],
    [
      'a bullet item nested in a task item splits as a bullet item',
      doc(tl(ti(false, p('t'), ul(li(p('x')))))),
      'x',
      doc(tl(ti(false, p('t'), ul(li(p('x')), li(p()))))),
    ],
  ])('Enter: %s', (_name, start, cursor, expected) => {
    same(keys(start, cursor, 'Enter').state.doc, expected);
  });

  it.each([
    ['a heading becomes a paragraph at its start', doc(h(1, 'Title')), '', doc(p('Title'))],
    ['a block leaves its quote at its start', doc(blockquote(p('q'))), 2, doc(p('q'))],
    ['joins with the block before', doc(p('a'), p('b')), 4, doc(p('ab'))],
  ])('Backspace: %s', (_name, start, cursor, expected) => {
    same(keys(start, cursor, 'Backspace').state.doc, expected);
  });

  it('Tab nests list items but leaves task items alone; Shift-Tab lifts', () => {
    const list = doc(ul(li(p('a')), li(p('b'))));
    const nested = keys(list, 'b', 'Tab');
    same(nested.state.doc, doc(ul(li(p('a'), ul(li(p('b')))))));
    press(nested, 'Shift-Tab');
    same(nested.state.doc, list);
    const tasks = doc(tl(ti(false, p('a')), ti(false, p('b'))));
    same(keys(tasks, 'b', 'Tab').state.doc, tasks);
  });

  it('Shift-Enter puts a hard break in text and leaves a code block', () => {
    same(keys(doc(p('ab')), 'a', 'Shift-Enter').state.doc, doc(p('a', br(), 'b')));
    same(keys(doc(pre('', 'x')), 'x', 'Shift-Enter').state.doc, doc(pre('', 'x'), p()));
  });

  it.each([
    ['Mod-Shift-8', doc(ul(li(p('a'))))],
    ['Mod-Shift-7', doc(ol(1, li(p('a'))))],
    ['Mod-Shift-9', doc(tl(ti(false, p('a'))))],
  ])('%s wraps in its list and a second press lifts out again', (key, wrapped) => {
    const view = keys(doc(p('a')), 'a', key);
    same(view.state.doc, wrapped);
    press(view, key);
    same(view.state.doc, doc(p('a')));
  });

  it('mark keys toggle their marks on the selection', () => {
    const view = viewOf(doc(p('word')), [editorKeymap()], 1);
    view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, 1, 5)));
    press(view, 'Mod-b');
    press(view, 'Mod-Shift-x');
    expect(view.state.doc.firstChild?.firstChild?.marks.map((m) => m.type.name)).toEqual(['strong', 'strikethrough']);
  });

  it('code block and paragraph conversions keep the lines', () => {
    const view = viewOf(doc(p('a', br(), 'b')), [], 2);
    toggleBlockType(noteSchema.nodes['code_block'])(view.state, view.dispatch);
    same(view.state.doc, doc(pre('', 'a\nb')));
    toggleBlockType(noteSchema.nodes['code_block'])(view.state, view.dispatch);
    same(view.state.doc, doc(p('a', br(), 'b')));
    type(view, 'x');
    expect(view.state.doc.textContent).toContain('x');
  });
});
