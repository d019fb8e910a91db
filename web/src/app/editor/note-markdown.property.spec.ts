import fc from 'fast-check';
import { Fragment, type Mark, type Node } from 'prosemirror-model';

import { parseNoteMarkdown } from './note-markdown-parser';
import { serializeNoteMarkdown } from './note-markdown-serializer';
import { noteSchema } from './note-schema';
import { commitSeed } from '../../testing/commit-seed';

const schema = noteSchema;
const roundTrip = (text: string) => serializeNoteMarkdown(parseNoteMarkdown(text));

// Characters that mean something somewhere in Markdown, plus letters, digits and white space.
const PUNCTUATION = [...'*_[]()#>-+|~`!<&;:.\\="\'/'];
const markdownChar = fc.constantFrom(...PUNCTUATION, 'a', 'b', 'x', 'X', '1', '9', '0', ' ', ' ', '\t', '\n', '\n', 'é', '\u00a0');
// Whole pieces of syntax, so that the random texts reach lists, tables, fences and links often.
const markdownPiece = fc.constantFrom(
  '- ', '* ', '+ ', '1. ', '2) ', '10. ', '> ', '# ', '### ', '    ', '  ', '\n', '\n\n', '```', '~~~', '```js\n',
  '[ ] ', '[x] ', '- [ ] ', '| a | b |\n|---|---|\n', '| 1 |', '---', '===', '**', '__', '~~', '`', '``', '\\',
  '[a](u)', '[a](<b c>)', '![i](p.png "t")', '<https://x.test>', '&amp;', '&#35;', '&nbsp;', 'word', ' text ',
);
const markdownText = fc.oneof(
  fc.string({ unit: markdownChar, maxLength: 40 }),
  fc.array(fc.oneof(markdownPiece, fc.string({ unit: markdownChar, maxLength: 4 })), { maxLength: 16 }).map((parts) => parts.join('')),
);
const anyText = fc.oneof(markdownText, fc.string({ unit: 'binary', maxLength: 40 }));

// Generous time-outs: these run thousands of cases and share the machine with the other suites.
describe('note Markdown properties', () => {
  let seed = 0;
  beforeAll(async () => {
    seed = await commitSeed();
  });

  it('parses every text to a valid document', () => {
    fc.assert(
      fc.property(anyText, (text) => {
        parseNoteMarkdown(text).check();
      }),
      { numRuns: 1000, seed },
    );
  }, 60_000);

  it('reaches a fixed point after one round trip', () => {
    fc.assert(
      fc.property(markdownText, (text) => {
        const once = roundTrip(text);
        expect(roundTrip(once)).toBe(once);
      }),
      { numRuns: 4000, seed },
    );
  }, 60_000);

  it('writes the same text whether the written text moves out of the buffer early or never', () => {
    fc.assert(
      fc.property(documents, (document) => {
        expect(serializeNoteMarkdown(document, 0)).toBe(serializeNoteMarkdown(document, Infinity));
      }),
      { numRuns: 1000, seed },
    );
  }, 60_000);

  it('reads written documents back equal, up to the normalisation below', () => {
    fc.assert(
      fc.property(documents, (document) => {
        const text = serializeNoteMarkdown(document);
        expect(parseNoteMarkdown(text).toString()).toBe(normalise(document).toString());
      }),
      { numRuns: 1000, seed },
    );
  }, 60_000);
});

// Documents drawn from the schema. Texts use the punctuation above, so escaping is exercised everywhere.
const textChar = fc.constantFrom(...PUNCTUATION, 'a', 'b', 'x', '1', ' ', ' ', 'é');
const word = fc.string({ unit: textChar, minLength: 1, maxLength: 6 });
const href = fc.constantFrom('https://x.test/a?b=1', '/notes/1', 'mailto:a@b.test', '#top', 'a%20b.html', '');
const markSet = fc.subarray(['strong', 'em', 'strikethrough', 'code', 'link'] as const);

const inline: fc.Arbitrary<Node> = fc.oneof(
  { weight: 6, arbitrary: fc.tuple(word, markSet, href).map(([text, marks, target]) => schema.text(markedWord(text, marks), marksOf(marks, target))) },
  { weight: 1, arbitrary: fc.tuple(word, fc.option(word), fc.constantFrom('pic.png', 'a b.png', 'x(1).png')).map(([alt, title, src]) => schema.node('image', { src, alt, title })) },
  { weight: 1, arbitrary: fc.constant(schema.node('hard_break')) },
);
// Formatting changes at spaces here, as it mostly does in notes; a delimiter run between a letter and
// punctuation can be read either way once several kinds of emphasis meet. The tables in
// note-markdown.spec.ts hold formatting inside words.
const inlineContent = fc
  .array(inline, { minLength: 1, maxLength: 5 })
  .map((nodes) => nodes.flatMap((node, i) => (i ? [schema.text(' '), node] : [node])));

/** Spaces at the edges of emphasis are written outside its delimiters, so emphasised words have none. */
function markedWord(text: string, marks: readonly string[]): string {
  // "[`]:`](u)" at the start of a paragraph reads as a link reference definition; a known limit.
  if (marks.includes('link') && marks.includes('code')) text = text.replace(/]/g, ')');
  if (!marks.some((name) => name === 'strong' || name === 'em' || name === 'strikethrough')) return text;
  return text.trim() || 'a';
}

function marksOf(names: readonly string[], target: string): Mark[] {
  return names.map((name) => (name === 'link' ? schema.mark('link', { href: target }) : schema.mark(name)));
}

const paragraph = inlineContent.map((content) => schema.node('paragraph', null, content));
const heading = fc.tuple(fc.integer({ min: 1, max: 6 }), inlineContent).map(([level, content]) => schema.node('heading', { level }, content));
const codeLine = fc.string({ unit: fc.constantFrom(...PUNCTUATION, 'a', ' ', '\t'), maxLength: 8 });
const codeBlock = fc
  .tuple(fc.constantFrom('', 'ts', 'mermaid', 'a b'), fc.array(codeLine, { maxLength: 4 }))
  .map(([language, lines]) => schema.node('code_block', { language }, lines.length ? [schema.text(lines.join('\n') || '\n')] : []));
const table = fc
  .tuple(fc.integer({ min: 1, max: 3 }), fc.integer({ min: 1, max: 3 }))
  .chain(([rows, columns]) => fc.array(fc.array(fc.option(inlineContent), { minLength: columns, maxLength: columns }), { minLength: rows, maxLength: rows }))
  .map((rows) =>
    schema.node(
      'table',
      null,
      rows.map((cells, r) =>
        schema.node('table_row', null, cells.map((content) => schema.node(r === 0 ? 'table_header' : 'table_cell', null, content ?? []))),
      ),
    ),
  );

const block: fc.Arbitrary<Node> = fc.letrec<{ block: Node; item: Node; taskItem: Node }>((tie) => ({
  block: fc.oneof(
    { depthSize: 'small', withCrossShrink: true },
    { weight: 5, arbitrary: paragraph },
    { weight: 2, arbitrary: heading },
    { weight: 1, arbitrary: codeBlock },
    { weight: 1, arbitrary: fc.constant(schema.node('horizontal_rule')) },
    { weight: 1, arbitrary: table },
    { weight: 1, arbitrary: fc.array(tie('block'), { minLength: 1, maxLength: 3 }).map((content) => schema.node('blockquote', null, content)) },
    { weight: 2, arbitrary: fc.array(tie('item'), { minLength: 1, maxLength: 3 }).map((items) => schema.node('bullet_list', null, items)) },
    {
      weight: 1,
      arbitrary: fc
        .tuple(fc.constantFrom(1, 0, 9, 99), fc.array(tie('item'), { minLength: 1, maxLength: 3 }))
        .map(([order, items]) => schema.node('ordered_list', { order }, items)),
    },
    { weight: 2, arbitrary: fc.array(tie('taskItem'), { minLength: 1, maxLength: 3 }).map((items) => schema.node('task_list', null, items)) },
  ),
  item: fc
    .tuple(paragraph, fc.array(tie('block'), { maxLength: 2 }))
    .map(([first, rest]) => schema.node('list_item', null, [first, ...rest])),
  taskItem: fc
    .tuple(fc.boolean(), fc.option(paragraph), fc.array(tie('block'), { maxLength: 2 }))
    .map(([checked, first, rest]) => schema.node('task_item', { checked }, [first ?? schema.node('paragraph'), ...rest])),
})).block;

const documents = fc.array(block, { minLength: 1, maxLength: 4 }).map((content) => schema.node('doc', null, content));

/**
 * What a written document reads back as:
 * - paragraphs that write nothing (empty, or only breaks) are not read back, where the schema allows;
 * - a hard break with only breaks after it is not written, and a heading's breaks become spaces;
 * - table cells keep their plain text only;
 * - a list holding a task list anywhere becomes a task list itself, its items unchecked;
 * - an image address with a space reads back percent-encoded (the link addresses drawn here have none).
 */
function normalise(node: Node): Node {
  if (node.isTextblock && node.type.name !== 'code_block') return normaliseTextblock(node);
  let children: Node[] = [];
  node.forEach((child, _, index) => {
    const normal = normalise(child);
    // Paragraphs that write nothing are not read back, except the first one of a task item (its marker).
    if (!isEmptyParagraph(normal) || (node.type.name === 'task_item' && index === 0)) children.push(normal);
  });
  if (['list_item', 'task_item', 'doc', 'blockquote'].includes(node.type.name) && children[0]?.type.name !== 'paragraph') {
    if (node.type.name.endsWith('_item') || children.length === 0) children = [schema.node('paragraph'), ...children];
  }
  if (node.type.name === 'bullet_list' && holdsTaskList(node)) {
    return schema.node('task_list', null, children.map((item) => schema.node('task_item', { checked: false }, item.content)));
  }
  return node.copy(Fragment.from(children));
}

function isEmptyParagraph(node: Node): boolean {
  return node.type.name === 'paragraph' && node.childCount === 0;
}

function holdsTaskList(node: Node): boolean {
  let found = false;
  node.descendants((child) => {
    if (child.type.name === 'task_list') found = true;
    return !found;
  });
  return found;
}

function normaliseTextblock(node: Node): Node {
  const cell = node.type.name === 'table_cell' || node.type.name === 'table_header';
  if (cell) {
    let text = '';
    node.forEach((child) => (text += child.isText ? child.text : ''));
    return node.copy(text ? Fragment.from(schema.text(text)) : Fragment.empty);
  }
  const content: Node[] = [];
  node.forEach((child, _, index) => {
    if (child.type.name !== 'hard_break') {
      content.push(child.type.name === 'image' ? normaliseImage(child) : child);
      return;
    }
    let last = true;
    for (let i = index + 1; i < node.childCount; i++) if (node.child(i).type.name !== 'hard_break') last = false;
    if (last) return;
    // A break carries the marks its neighbours share, code aside.
    const shared = common(content[content.length - 1]?.marks ?? [], nextInline(node, index)?.marks ?? []);
    const marks = shared.filter((mark) => mark.type.name !== 'code');
    content.push(node.type.name === 'heading' ? schema.text(' ', marks) : child.mark(marks));
  });
  return node.copy(Fragment.fromArray(content.some((child) => child.type.name !== 'hard_break') ? content : []));
}

function nextInline(node: Node, index: number): Node | undefined {
  for (let i = index + 1; i < node.childCount; i++) if (node.child(i).type.name !== 'hard_break') return node.child(i);
  return undefined;
}

function common(a: readonly Mark[], b: readonly Mark[]): Mark[] {
  return a.filter((mark) => mark.isInSet(b));
}

function normaliseImage(image: Node): Node {
  return schema.node('image', { ...image.attrs, src: (image.attrs['src'] as string).replace(/ /g, '%20') }, undefined, image.marks);
}
