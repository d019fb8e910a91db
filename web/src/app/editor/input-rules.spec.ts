import { after, type, viewOf } from '../../testing/editor-harness';
import { noteInputRules } from './input-rules';
import { serializeNoteMarkdown } from './note-markdown-serializer';
import { doc, em, li, ol, p, strong, ul } from './test-builders';

function typed(...steps: string[]) {
  const view = viewOf(doc(p()), [noteInputRules()], 1);
  for (const step of steps) type(view, step);
  return view;
}

describe('input rules', () => {
  it.each([
    [['# Title'], '# Title'],
    [['###### Six'], '###### Six'],
    [['####### seven'], '####### seven'],
    [['> quoted'], '> quoted'],
    [['- item'], '- item'],
    [['* item'], '- item'],
    [['3. third'], '3. third'],
    [['```ts ', 'let a = 1'], '```ts\nlet a = 1\n```'],
    [['``` ', 'plain'], '```\nplain\n```'],
    [['--- ', 'after'], '---\n\nafter'],
    [['*** '], '---'],
    [['- ', '[ ] ', 'todo'], '- [ ] todo'],
    [['- ', '[x] ', 'done'], '- [x] done'],
    [['- ', '[X] '], '- [x] '],
    [['**bold**', ' plain'], '**bold** plain'],
    [['__bold__', '!'], '**bold**!'],
    [['hello *world*', '!'], 'hello *world*!'],
    [['`code`', ' x'], '`code` x'],
    [['~~gone~~', ' x'], '~~gone~~ x'],
    [['a**b'], 'a\\*\\*b'],
    [['```md ', '# not a heading *x*'], '```md\n# not a heading *x*\n```'],
  ])('typing %j gives %j', (steps, markdown) => {
    expect(serializeNoteMarkdown(typed(...steps).state.doc)).toBe(markdown);
  });

  it('marks only the text between the delimiters, and the next character is plain', () => {
    expect(typed('hello *world*', '!').state.doc.eq(doc(p('hello ', em('world'), '!')))).toBe(true);
    expect(typed('**word**', 'x').state.doc.eq(doc(p(strong('word'), 'x')))).toBe(true);
  });

  it('keeps the text after the cursor when a rule replaces the block start', () => {
    const view = viewOf(doc(p('---tail')), [noteInputRules()], 4);
    type(view, ' ');
    expect(serializeNoteMarkdown(view.state.doc)).toBe('---\n\ntail');
  });

  it('joins an ordered list only where the number continues it', () => {
    const start = doc(ol(1, li(p('a')), li(p('b'))), p());
    const joined = viewOf(start, [noteInputRules()], start.content.size - 1);
    type(joined, '3. c');
    expect(joined.state.doc.eq(doc(ol(1, li(p('a')), li(p('b')), li(p('c')))))).toBe(true);
    const fresh = viewOf(start, [noteInputRules()], start.content.size - 1);
    type(fresh, '1. c');
    expect(fresh.state.doc.childCount).toBe(2);
    expect(fresh.state.doc.child(1).childCount).toBe(1);
  });

  it('turns only a one-item bullet list into a task list', () => {
    const two = doc(ul(li(p('a')), li(p())));
    const view = viewOf(two, [noteInputRules()], two.content.size - 3);
    type(view, '[x] ');
    expect(view.state.doc.eq(doc(ul(li(p('a')), li(p('[x] ')))))).toBe(true);
    expect(after(view.state.doc, '[x] ')).toBeGreaterThan(0);
  });
});
