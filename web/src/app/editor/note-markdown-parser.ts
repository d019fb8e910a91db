import MarkdownIt from 'markdown-it';
import type { Token } from 'markdown-it';
import { MarkdownParser } from 'prosemirror-markdown';
import type { Node } from 'prosemirror-model';

import { noteSchema } from './note-schema';
import { taskListsPlugin } from './task-lists';

// CommonMark with raw HTML off (it stays literal text), plus strikethrough and tables; single line
// breaks stay soft breaks, which become hard breaks in the document.
const tokenizer = MarkdownIt('commonmark', { html: false }).enable(['strikethrough', 'table']).use(taskListsPlugin);

/** The plain text of an image description, escapes and code included ("![a\*b](x)" gives "a*b"). */
function imageAlt(token: Token): string | null {
  const parts = (token.children ?? []).map((child) => {
    if (child.type === 'softbreak' || child.type === 'hardbreak') return ' ';
    if (child.type === 'image') return imageAlt(child) ?? '';
    return child.content;
  });
  return parts.join('') || null;
}

const parser = new MarkdownParser(noteSchema, tokenizer, {
  blockquote: { block: 'blockquote' },
  paragraph: { block: 'paragraph' },
  list_item: { block: 'list_item' },
  bullet_list: { block: 'bullet_list' },
  ordered_list: {
    block: 'ordered_list',
    getAttrs: (token) => {
      const start = token.attrGet('start');
      return { order: start === null ? 1 : Number(start) };
    },
  },
  heading: { block: 'heading', getAttrs: (token) => ({ level: Number(token.tag.slice(1)) }) },
  code_block: { block: 'code_block', noCloseToken: true },
  // CommonMark trims the info string; the language is all of it, not only its first word.
  fence: { block: 'code_block', getAttrs: (token) => ({ language: token.info.trim() }), noCloseToken: true },
  hr: { node: 'horizontal_rule' },
  image: {
    node: 'image',
    getAttrs: (token) => ({
      src: token.attrGet('src') ?? '',
      alt: imageAlt(token),
      title: token.attrGet('title') || null,
    }),
  },
  hardbreak: { node: 'hard_break' },
  softbreak: { node: 'hard_break' },
  task_list: { block: 'task_list' },
  task_item: { block: 'task_item', getAttrs: (token) => ({ checked: token.attrGet('checked') === 'true' }) },
  table: { block: 'table' },
  thead: { ignore: true },
  tbody: { ignore: true },
  tr: { block: 'table_row' },
  th: { block: 'table_header' },
  td: { block: 'table_cell' },
  em: { mark: 'em' },
  strong: { mark: 'strong' },
  s: { mark: 'strikethrough' },
  link: {
    mark: 'link',
    getAttrs: (token) => ({ href: token.attrGet('href') ?? '', title: token.attrGet('title') || null }),
  },
  code_inline: { mark: 'code', noCloseToken: true },
});

function emptyDoc(): Node {
  return noteSchema.node('doc', null, [noteSchema.node('paragraph')]);
}

/** Should the tokenizer ever fail, the note keeps its text, one paragraph per line, instead of being emptied. */
function plainTextDoc(markdown: string): Node {
  const lines = markdown.split(/\r\n?|\n/).filter((line) => line.trim() !== '');
  if (lines.length === 0) return emptyDoc();
  return noteSchema.node('doc', null, lines.map((line) => noteSchema.node('paragraph', null, [noteSchema.text(line)])));
}

/** The editor document of a note's Markdown; never fails, and an empty text gives one empty paragraph. */
export function parseNoteMarkdown(markdown: string | null | undefined): Node {
  if (!markdown) return emptyDoc();
  try {
    return parser.parse(markdown) ?? emptyDoc();
  } catch (error) {
    console.warn('[NoteMarkdown] note content read as plain text', error);
    return plainTextDoc(markdown);
  }
}
