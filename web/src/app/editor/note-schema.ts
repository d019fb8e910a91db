import { type DOMOutputSpec, type MarkSpec, type Node, type NodeSpec, Schema } from 'prosemirror-model';

/** Link targets a note may hold when they arrive as HTML; anything else stays plain text. */
const LINK_SCHEMES = new Set(['http:', 'https:', 'mailto:']);

/**
 * True for `http:`, `https:` and `mailto:` addresses and for relative ones. The WHATWG parser decides what
 * the scheme is, so tricks such as "java\tscript:" or upper-case schemes are seen for what they are.
 */
export function isAllowedLinkHref(href: string): boolean {
  try {
    return LINK_SCHEMES.has(new URL(href).protocol);
  } catch {
    // Not absolute on its own: relative, unless it still starts like a scheme the parser refused.
    return !/^[\u0000-\u0020]*[a-z][a-z0-9+.-]*:/i.test(href);
  }
}

function languageOf(pre: HTMLElement): string {
  const code = pre.querySelector('code');
  const match = /(?:^|\s)language-(\S+)/.exec(code?.className ?? '');
  return match ? match[1] : '';
}

function isTaskItemChecked(li: HTMLElement): boolean {
  const box = li.querySelector('input[type="checkbox"]');
  if (box instanceof HTMLInputElement) return box.checked || box.hasAttribute('checked');
  // The editor's own HTML (copy inside the editor) has no checkbox, only the class.
  return li.classList.contains('task-checked');
}

function spanAttr(dom: HTMLElement, name: string): number {
  const value = Number(dom.getAttribute(name));
  return Number.isInteger(value) && value > 0 ? value : 1;
}

function cellAttrs(dom: HTMLElement) {
  return { colspan: spanAttr(dom, 'colspan'), rowspan: spanAttr(dom, 'rowspan') };
}

function cellDOM(tag: string, node: Node): DOMOutputSpec {
  const attrs: Record<string, string> = {};
  if (node.attrs['colspan'] !== 1) attrs['colspan'] = String(node.attrs['colspan']);
  if (node.attrs['rowspan'] !== 1) attrs['rowspan'] = String(node.attrs['rowspan']);
  return [tag, attrs, 0];
}

const cellSpanAttrs = { colspan: { default: 1 }, rowspan: { default: 1 } };

// The order of the nodes decides which parse rule wins when two match; the task rules carry a higher
// priority so that a pasted `ul.task-list` is not taken for a plain bullet list.
const nodes: Record<string, NodeSpec> = {
  doc: { content: 'block+' },
  paragraph: {
    content: 'inline*',
    group: 'block',
    // Cells hold inline content: a pasted table's cell paragraphs give only their content.
    parseDOM: [{ tag: 'p', context: 'table_cell/|table_header/', skip: true }, { tag: 'p' }],
    toDOM: () => ['p', 0],
  },
  heading: {
    content: 'inline*',
    group: 'block',
    attrs: { level: { default: 1 } },
    defining: true,
    parseDOM: [1, 2, 3, 4, 5, 6].map((level) => ({ tag: `h${level}`, attrs: { level } })),
    toDOM: (node) => [`h${node.attrs['level']}`, 0],
  },
  blockquote: {
    content: 'block+',
    group: 'block',
    defining: true,
    parseDOM: [{ tag: 'blockquote' }],
    toDOM: () => ['blockquote', 0],
  },
  code_block: {
    content: 'text*',
    marks: '',
    group: 'block',
    attrs: { language: { default: '' } },
    code: true,
    defining: true,
    isolating: true,
    parseDOM: [
      {
        tag: 'pre',
        preserveWhitespace: 'full',
        getAttrs: (dom: HTMLElement) => ({ language: languageOf(dom) }),
      },
    ],
    toDOM: (node) => {
      const language = node.attrs['language'] as string;
      const attrs = language ? { class: `language-${language}` } : {};
      return ['pre', attrs, ['code', attrs, 0]];
    },
  },
  horizontal_rule: {
    group: 'block',
    parseDOM: [{ tag: 'hr' }],
    toDOM: () => ['hr'],
  },
  bullet_list: {
    content: 'list_item+',
    group: 'block',
    parseDOM: [{ tag: 'ul' }],
    toDOM: () => ['ul', 0],
  },
  ordered_list: {
    content: 'list_item+',
    group: 'block',
    attrs: { order: { default: 1 } },
    parseDOM: [
      {
        tag: 'ol',
        getAttrs: (dom: HTMLElement) => {
          const start = dom.getAttribute('start');
          const order = start === null ? NaN : Number(start);
          return { order: Number.isInteger(order) ? order : 1 };
        },
      },
    ],
    toDOM: (node) => (node.attrs['order'] === 1 ? ['ol', 0] : ['ol', { start: String(node.attrs['order']) }, 0]),
  },
  list_item: {
    content: 'paragraph block*',
    defining: true,
    parseDOM: [{ tag: 'li' }],
    toDOM: () => ['li', 0],
  },
  task_list: {
    content: 'task_item+',
    group: 'block',
    parseDOM: [{ tag: 'ul.task-list', priority: 60 }],
    toDOM: () => ['ul', { class: 'task-list' }, 0],
  },
  task_item: {
    content: 'paragraph block*',
    attrs: { checked: { default: false } },
    defining: true,
    parseDOM: [
      {
        tag: 'li.task-item',
        priority: 60,
        getAttrs: (dom: HTMLElement) => ({ checked: isTaskItemChecked(dom) }),
      },
    ],
    toDOM: (node) => ['li', { class: node.attrs['checked'] ? 'task-item task-checked' : 'task-item' }, 0],
  },
  table: {
    content: 'table_row+',
    group: 'block',
    tableRole: 'table',
    isolating: true,
    parseDOM: [{ tag: 'table' }],
    toDOM: () => ['div', { class: 'tableWrapper' }, ['table', ['tbody', 0]]],
  },
  table_row: {
    content: '(table_cell | table_header)*',
    tableRole: 'row',
    parseDOM: [{ tag: 'tr' }],
    toDOM: () => ['tr', 0],
  },
  table_cell: {
    content: 'inline*',
    attrs: cellSpanAttrs,
    tableRole: 'cell',
    isolating: true,
    parseDOM: [{ tag: 'td', getAttrs: cellAttrs }],
    toDOM: (node) => cellDOM('td', node),
  },
  table_header: {
    content: 'inline*',
    attrs: cellSpanAttrs,
    tableRole: 'header_cell',
    isolating: true,
    parseDOM: [{ tag: 'th', getAttrs: cellAttrs }],
    toDOM: (node) => cellDOM('th', node),
  },
  image: {
    inline: true,
    group: 'inline',
    attrs: { src: {}, alt: { default: null }, title: { default: null } },
    draggable: true,
    parseDOM: [
      {
        tag: 'img[src]',
        getAttrs: (dom: HTMLElement) => ({
          src: dom.getAttribute('src'),
          alt: dom.getAttribute('alt'),
          title: dom.getAttribute('title'),
        }),
      },
    ],
    toDOM: (node) => ['img', { src: node.attrs['src'], alt: node.attrs['alt'], title: node.attrs['title'] }],
  },
  hard_break: {
    inline: true,
    group: 'inline',
    selectable: false,
    parseDOM: [{ tag: 'br' }],
    toDOM: () => ['br'],
  },
  text: { group: 'inline' },
};

const marks: Record<string, MarkSpec> = {
  strong: {
    parseDOM: [
      { tag: 'strong' },
      { tag: 'b', getAttrs: (dom: HTMLElement) => dom.style.fontWeight !== 'normal' && null },
      { style: 'font-weight=400', clearMark: (mark) => mark.type.name === 'strong' },
      { style: 'font-weight', getAttrs: (value: string) => /^(bold(er)?|[5-9]\d{2,})$/.test(value) && null },
    ],
    toDOM: () => ['strong', 0],
  },
  em: {
    parseDOM: [{ tag: 'i' }, { tag: 'em' }, { style: 'font-style=italic' }],
    toDOM: () => ['em', 0],
  },
  strikethrough: {
    parseDOM: [
      { tag: 's' },
      { tag: 'del' },
      { style: 'text-decoration', getAttrs: (value: string) => /(^|\s)line-through(\s|$)/.test(value) && null },
    ],
    toDOM: () => ['del', 0],
  },
  code: {
    parseDOM: [{ tag: 'code' }],
    toDOM: () => ['code', 0],
  },
  link: {
    attrs: { href: {}, title: { default: null } },
    inclusive: false,
    parseDOM: [
      {
        tag: 'a[href]',
        getAttrs: (dom: HTMLElement) => {
          const href = dom.getAttribute('href') ?? '';
          return isAllowedLinkHref(href) ? { href, title: dom.getAttribute('title') } : false;
        },
      },
    ],
    toDOM: (mark) => ['a', { href: mark.attrs['href'], title: mark.attrs['title'], rel: 'noopener noreferrer' }, 0],
  },
};

/** The one document schema of the note editor. */
export const noteSchema = new Schema({ nodes, marks });

/** A table of `rows` rows and `columns` columns of empty cells; the first row holds the header cells. */
export function createTable(rows: number, columns: number): Node {
  const { table, table_row, table_cell, table_header } = noteSchema.nodes;
  const row = (cell: typeof table_cell) => table_row.create(null, Array.from({ length: columns }, () => cell.create()));
  return table.create(null, [row(table_header), ...Array.from({ length: rows - 1 }, () => row(table_cell))]);
}
