import type { Attrs, Mark, Node } from 'prosemirror-model';

import { noteSchema } from './note-schema';

// Document builders for tests: doc(p('a', em('b'))). Strings become text; mark builders add their mark
// to every text or inline node they are given.

type Child = Node | string | Child[];

function flatten(children: Child[], marks: readonly Mark[] = []): Node[] {
  return children.flatMap((child): Node[] => {
    if (Array.isArray(child)) return flatten(child, marks);
    if (typeof child === 'string') return child === '' ? [] : [noteSchema.text(child, marks)];
    return [marks.length ? child.mark(marks.reduce((set, mark) => mark.addToSet(set), child.marks)) : child];
  });
}

function block(name: string, attrs?: Attrs) {
  return (...children: Child[]): Node => noteSchema.node(name, attrs, flatten(children));
}

function mark(name: string, attrs?: Attrs) {
  return (...children: Child[]): Node[] => flatten(children, [noteSchema.mark(name, attrs)]);
}

export const doc = block('doc');
export const p = block('paragraph');
export const blockquote = block('blockquote');
export const hr = () => noteSchema.node('horizontal_rule');
export const ul = block('bullet_list');
export const li = block('list_item');
export const tl = block('task_list');
export const br = () => noteSchema.node('hard_break');
export const table = block('table');
export const tr = block('table_row');
export const td = block('table_cell');
export const th = block('table_header');

export const h = (level: number, ...children: Child[]) => block('heading', { level })(...children);
export const ol = (order: number, ...children: Child[]) => block('ordered_list', { order })(...children);
export const ti = (checked: boolean, ...children: Child[]) => block('task_item', { checked })(...children);
export const pre = (language: string, text = '') =>
  noteSchema.node('code_block', { language }, text ? [noteSchema.text(text)] : []);
export const img = (src: string, alt: string | null = null, title: string | null = null) =>
  noteSchema.node('image', { src, alt, title });

export const strong = mark('strong');
export const em = mark('em');
export const strike = mark('strikethrough');
export const code = mark('code');
export const link = (href: string, title: string | null = null) => mark('link', { href, title });
