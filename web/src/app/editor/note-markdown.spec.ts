import type { Node } from 'prosemirror-model';

import { parseNoteMarkdown } from './note-markdown-parser';
import { serializeNoteMarkdown } from './note-markdown-serializer';
import { createTable } from './note-schema';
import {
  blockquote,
  br,
  code,
  doc,
  em,
  h,
  hr,
  img,
  li,
  link,
  ol,
  p,
  pre,
  strike,
  strong,
  table,
  td,
  th,
  ti,
  tl,
  tr,
  ul,
} from './test-builders';

/** The text parses to the document and the document is written back as the same text. */
function same(text: string, expected: Node) {
  expect(parseNoteMarkdown(text).toString()).toBe(expected.toString());
  expect(parseNoteMarkdown(text).eq(expected)).toBe(true);
  expect(serializeNoteMarkdown(expected)).toBe(text);
}

/** Markdown in, the document it gives, and the text that document is written as. */
function reads(text: string, expected: Node, written: string) {
  expect(parseNoteMarkdown(text).toString()).toBe(expected.toString());
  expect(parseNoteMarkdown(text).eq(expected)).toBe(true);
  expect(serializeNoteMarkdown(expected)).toBe(written);
}

describe('note Markdown: nodes and marks both ways', () => {
  const cases: [string, string, Node][] = [
    ['empty note', '', doc(p())],
    ['paragraphs', 'a\n\nb', doc(p('a'), p('b'))],
    ['heading levels', '# a\n\n### b\n\n###### c', doc(h(1, 'a'), h(3, 'b'), h(6, 'c'))],
    ['blockquote', '> a\n>\n> b', doc(blockquote(p('a'), p('b')))],
    ['rule', 'a\n\n---\n\nb', doc(p('a'), hr(), p('b'))],
    ['bullet list, tight', '- a\n- b', doc(ul(li(p('a')), li(p('b'))))],
    ['nested lists', '- a\n  1. b\n  2. c', doc(ul(li(p('a'), ol(1, li(p('b')), li(p('c'))))))],
    ['item with two paragraphs', '- a\n\n  b', doc(ul(li(p('a'), p('b'))))],
    ['ordered list from 3', '3. a\n4. b', doc(ol(3, li(p('a')), li(p('b'))))],
    ['ordered list from 0', '0. a', doc(ol(0, li(p('a'))))],
    ['ordered markers aligned across 9 and 10', ' 9. a\n10. b\n11. c', doc(ol(9, li(p('a')), li(p('b')), li(p('c'))))],
    ['aligned continuation', ' 9. a\n10. b\n\n    c', doc(ol(9, li(p('a')), li(p('b'), p('c'))))],
    ['task list, both states', '- [ ] a\n- [x] b', doc(tl(ti(false, p('a')), ti(true, p('b'))))],
    ['empty task items', '- [ ] \n- [x] ', doc(tl(ti(false, p()), ti(true, p())))],
    [
      'task list under a task item keeps both levels',
      '- [x] a\n  - [ ] b\n  - [x] c',
      doc(tl(ti(true, p('a'), tl(ti(false, p('b')), ti(true, p('c')))))),
    ],
    ['fenced code with language', '```mermaid\ngraph TD\n```', doc(pre('mermaid', 'graph TD'))],
    ['language of several words', '```js title="a"\nx\n```', doc(pre('js title="a"', 'x'))],
    ['empty code block', '```\n```', doc(pre(''))],
    ['code keeps its final empty line', '```\na\n\n```', doc(pre('', 'a\n'))],
    ['code holding a fence line gets a longer fence', '````\na\n```\n\n````', doc(pre('', 'a\n```\n'))],
    ['code holding a longer fence', '`````\n````\n`````', doc(pre('', '````'))],
    ['language holding a backtick uses tildes', '~~~a`b\nx\n~~~', doc(pre('a`b', 'x'))],
    ['marks', '*a* **b** ~~c~~ `d`', doc(p(em('a'), ' ', strong('b'), ' ', strike('c'), ' ', code('d')))],
    ['nested marks', '***a***', doc(p(strong(em('a'))))],
    ['inline code of one backtick', '``` ` ```', doc(p(code('`')))],
    ['inline code of two backticks', '```` `` ````', doc(p(code('``')))],
    ['inline code with a space at both ends', '`  a  `', doc(p(code(' a ')))],
    ['link with title', '[a](https://x.test/ "T")', doc(p(link('https://x.test/', 'T')('a')))],
    ['code in a link', '[`a`](u)', doc(p(link('u')(code('a'))))],
    ['image', '![alt](pic.png "T")', doc(p(img('pic.png', 'alt', 'T')))],
    ['image without alt', '![](pic.png)', doc(p(img('pic.png')))],
    ['hard break', 'a\\\nb', doc(p('a', br(), 'b'))],
    ['table', '| a   | b   |\n|-----|-----|\n| 1   | 2   |\n', doc(table(tr(th('a'), th('b')), tr(td('1'), td('2'))))],
    ['wide column', '| long |\n|------|\n| x    |\n', doc(table(tr(th('long')), tr(td('x'))))],
    ['literal HTML', '<b>x</b>', doc(p('<b>x</b>'))],
    ['seven hash signs', '####### h', doc(p('####### h'))],
  ];
  it.each(cases)('%s', (_name, text, expected) => same(text, expected));
});

describe('note Markdown: texts that are written in the note form', () => {
  const cases: [string, string, Node, string][] = [
    ['a soft break becomes a hard break', 'a\nb', doc(p('a', br(), 'b')), 'a\\\nb'],
    ['"*" and "+" bullets become "-"', '* a\n+ b', doc(ul(li(p('a'))), ul(li(p('b')))), '- a\n\n* b'],
    ['loose list is written tight', '- a\n\n- b', doc(ul(li(p('a')), li(p('b')))), '- a\n- b'],
    ['ordered numbers run on', '1. a\n1. b', doc(ol(1, li(p('a')), li(p('b')))), '1. a\n2. b'],
    ['"[X]" is checked', '- [X] a', doc(tl(ti(true, p('a')))), '- [x] a'],
    ['a task marker anywhere in the list makes it a task list', '- a\n- [x] b', doc(tl(ti(false, p('a')), ti(true, p('b')))), '- [ ] a\n- [x] b'],
    [
      'a marker in a nested list makes the outer list a task list too',
      '- a\n  - [x] b',
      doc(tl(ti(false, p('a'), tl(ti(true, p('b')))))),
      '- [ ] a\n  - [x] b',
    ],
    ['task marker alone on its line', '- [ ]\n  a', doc(tl(ti(false, p('a')))), '- [ ] a'],
    ['"[x]" without a space is text', '- [x]a', doc(ul(li(p('[x]a')))), '- \\[x\\]a'],
    ['closing hash signs of a heading', '## a ##', doc(h(2, 'a')), '## a'],
    ['setext heading', 'a\n===', doc(h(1, 'a')), '# a'],
    ['indented code', '    a\n    b', doc(pre('', 'a\nb')), '```\na\nb\n```'],
    ['info string is trimmed', '```  ts  \nx\n```', doc(pre('ts', 'x')), '```ts\nx\n```'],
    ['"___" rule', '___', doc(hr()), '---'],
    ['underscore emphasis', '_a_ __b__', doc(p(em('a'), ' ', strong('b'))), '*a* **b**'],
    ['autolink', '<https://x.test>', doc(p(link('https://x.test')('https://x.test'))), '[https://x.test](https://x.test)'],
    ['image description is its plain text', '![a *b* \\*](x)', doc(p(img('x', 'a b *'))), '![a b \\*](x)'],
    ['"javascript:" link stays text', '[a](javascript:alert(1))', doc(p('[a](javascript:alert(1))')), '\\[a\\](javascript:alert(1))'],
    ['bold in a table cell is written plain', '| **a** |\n|---|', doc(table(tr(th(strong('a'))))), '| a   |\n|-----|\n'],
    ['table cells are padded', '|a|b|\n|-|-|\n|1|', doc(table(tr(th('a'), th('b')), tr(td('1'), td()))), '| a   | b   |\n|-----|-----|\n| 1   |     |\n'],
    ['reference link', '[a][r]\n\n[r]: /u', doc(p(link('/u')('a'))), '[a](/u)'],
  ];
  it.each(cases)('%s', (_name, text, expected, written) => reads(text, expected, written));

  it('writes a paragraph ending in a hard break without the backslash', () => {
    expect(serializeNoteMarkdown(doc(p('Hello', br())))).toBe('Hello');
    expect(serializeNoteMarkdown(doc(p('a', br(), br(), 'b', br(), br())))).toBe('a\\\n\\\nb');
  });

  it('writes the empty 3 by 3 table and reads it back equal', () => {
    const empty = doc(createTable(3, 3));
    const text = '|     |     |     |\n|-----|-----|-----|\n|     |     |     |\n|     |     |     |\n';
    expect(serializeNoteMarkdown(empty)).toBe(text);
    expect(parseNoteMarkdown(text).eq(empty)).toBe(true);
  });
});

describe('note Markdown: documents that plain Markdown would change', () => {
  // Each of these used to come back different after a save and reload.
  const cases: [string, Node, string, Node?][] = [
    ['bullet list followed by a task list', doc(ul(li(p('a'))), tl(ti(false, p('c')))), '- a\n\n* [ ] c'],
    ['task list followed by a bullet list', doc(tl(ti(true, p('a'))), ul(li(p('c')))), '- [x] a\n\n* c'],
    ['three bullet lists in a row', doc(ul(li(p('a'))), ul(li(p('b'))), ul(li(p('c')))), '- a\n\n* b\n\n- c'],
    ['two ordered lists in a row', doc(ol(1, li(p('a'))), ol(1, li(p('b')))), '1. a\n\n1) b'],
    ['all-empty task list', doc(tl(ti(false, p()), ti(false, p()))), '- [ ] \n- [ ] '],
    ['cell holding "|"', doc(table(tr(th('a|b')))), '| a\\|b |\n|------|\n'],
    ['cell holding "*a*"', doc(table(tr(th('*a*')))), '| \\*a\\* |\n|-------|\n'],
    ['cell holding "\\|"', doc(table(tr(th('\\|')))), '| \\\\\\| |\n|------|\n'],
    ['hard break in a heading', doc(h(1, 'a', br(), 'b')), '# a b', doc(h(1, 'a b'))],
    [
      'link URL with a space',
      doc(p(link('a b.html')('x'))),
      '[x](<a b.html>)',
      doc(p(link('a%20b.html')('x'))),
    ],
    ['link URL with parentheses', doc(p(link('a(1).html')('x'))), '[x](<a(1).html>)', doc(p(link('a(1).html')('x')))],
    ['image URL with a space', doc(p(img('my pic.png'))), '![](<my pic.png>)', doc(p(img('my%20pic.png')))],
    ['code block with a fence line, ending in an empty line', doc(pre('', 'a\n```\n')), '````\na\n```\n\n````'],
    ['ordered list after a paragraph in an item', doc(ul(li(p('a'), ol(5, li(p('b')))))), '- a\n\n  5. b'],
    ['item starting with a code block', doc(ul(li(p(), pre('', 'x')))), '- \n  ```\n  x\n  ```'],
    ['item starting with a rule', doc(ul(li(p(), hr()))), '- \n  ---'],
    ['heading ending in "#"', doc(h(1, 'C#')), '# C#'],
    ['heading ending in " #"', doc(h(1, 'a #')), '# a \\#'],
    ['heading of "#"', doc(h(1, '#')), '# \\#'],
    ['text that looks like a block', doc(p('# a'), p('> b'), p('- c'), p('+ d'), p('1. e'), p('2) f')), '\\# a\n\n\\> b\n\n\\- c\n\n\\+ d\n\n1\\. e\n\n2\\) f'],
    ['line after a break that looks like a block', doc(p('a', br(), '# b', br(), '===', br(), ':-|-')), 'a\\\n\\# b\\\n\\===\\\n\\:-|-'],
    ['emphasis and code characters', doc(p('*a* _b_ `c` ~~d~~ [e] \\')), '\\*a\\* \\_b\\_ \\`c\\` \\~\\~d\\~\\~ \\[e\\] \\\\'],
    ['snake_case stays readable', doc(p('snake_case_name')), 'snake_case_name'],
    ['character references', doc(p('&amp; &#35; & a')), '\\&amp; \\&#35; & a'],
    ['autolink-like text', doc(p('<https://x.test> <a@b.test> <b>')), '\\<https://x.test> \\<a@b.test> <b>'],
    ['white space at the edges of a paragraph', doc(p(' a\u00a0')), '&#32;a&#160;'],
    ['white space after a break', doc(p('a', br(), '  b')), 'a\\\n&#32;&#32;b'],
    ['white space in a heading', doc(h(2, ' a ')), '## &#32;a&#32;'],
    ['"!" before a link', doc(p('!', link('u')('a'))), '\\![a](u)'],
    ['emphasis ending in punctuation before a letter', doc(p(em('a.'), 'b')), '*a.*&#98;'],
    ['letter before emphasis starting with punctuation', doc(p('b', em('*'))), '&#98;*\\**'],
    ['italic right after bold', doc(p(strong('a'), em('b'))), '**a**_b_'],
    ['bold and italic crossing', doc(p(strong(em('a')), em('b'), strong(em('c')))), '***a**&#98;**c***'],
    [
      'bold running on past italic',
      doc(p(em('foo ', strong('bar baz')), strong(' bim'), ' bop')),
      '*foo **bar baz*** **bim** bop',
      doc(p(em('foo ', strong('bar baz')), ' ', strong('bim'), ' bop')),
    ],
    ['spaces at the edges of emphasis move outside', doc(p('x ', em(' a '), 'b')), 'x  *a* b', doc(p('x  ', em('a'), ' b'))],
    ['bold inside a word', doc(p(strong('un'), 'believable')), '**un**believable'],
    ['strikethrough inside a word', doc(p('a', strike('b'), 'c')), 'a~~b~~c'],
    ['bold link and bold code', doc(p(strong(link('u')('a')), ' ', strong(code('b')))), '**[a](u)** **`b`**'],
    // "*a\n&nbsp;*": the edge space moves out of the emphasis, and its closing "*" goes before the break, where it can close.
    ['emphasis ending in a break and a non-breaking space', doc(p(em('a', br(), '\u00a0'))), '*a*\\\n&#160;', doc(p(em('a'), br(), '\u00a0'))],
    ['"*!\n&nbsp;* "', doc(p(em('!', br(), '\u00a0'))), '*!*\\\n&#160;', doc(p(em('!'), br(), '\u00a0'))],
    ['strong emphasis opening before a break', doc(p('x', strong('\u00a0', br(), 'b'))), 'x\u00a0\\\n**b**', doc(p('x\u00a0', br(), strong('b')))],
  ];
  it.each(cases)('%s', (_name, document, text, reread) => {
    expect(serializeNoteMarkdown(document)).toBe(text);
    expect(parseNoteMarkdown(text).toString()).toBe((reread ?? document).toString());
  });
});

describe('parseNoteMarkdown', () => {
  it('gives one empty paragraph for an absent or empty text', () => {
    for (const text of [undefined, null, '', '\n\n', '[r]: /u']) expect(parseNoteMarkdown(text).eq(doc(p()))).toBe(true);
  });
});
