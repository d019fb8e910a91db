import type { IconNode } from 'lucide';
import { Fragment, type Node, type NodeType } from 'prosemirror-model';
import { type EditorState, Plugin, PluginKey, Selection, type Transaction } from 'prosemirror-state';
import { findWrapping } from 'prosemirror-transform';
import type { EditorView } from 'prosemirror-view';

import { cursorCoords } from './cursor-coords';
import { EDITOR_GLYPHS, glyphElement } from './editor-icons';
import { openImagePanel } from './image-insert-panel';
import { createTable, noteSchema } from './note-schema';

export interface SlashState {
  readonly active: boolean;
  /** Document position of the slash. */
  readonly from: number;
  /** The text typed after the slash. */
  readonly query: string;
}

export const INACTIVE_SLASH: SlashState = Object.freeze({ active: false, from: 0, query: '' });

export const slashCommandsKey = new PluginKey<SlashState>('slashCommands');

/** The meta value that closes the menu. */
export const SLASH_INACTIVE = 'inactive';

export interface SlashItem {
  readonly label: string;
  readonly icon: IconNode;
  readonly keywords: readonly string[];
  readonly buildTransaction?: (state: EditorState, from: number, to: number, view: EditorView) => Transaction | null;
  readonly custom?: (view: EditorView, from: number, to: number) => void;
}

const MAX_QUERY = 20;

/** The menu state after `tr`: opens on a slash at a paragraph start or after a space, follows the query. */
export function nextSlashState(tr: Transaction, previous: SlashState, state: EditorState): SlashState {
  const meta = tr.getMeta(slashCommandsKey) as SlashState | typeof SLASH_INACTIVE | undefined;
  if (meta) return meta === SLASH_INACTIVE ? INACTIVE_SLASH : meta;
  const { $from } = state.selection;
  if (!previous.active) {
    if (!tr.docChanged || $from.parent.type !== noteSchema.nodes['paragraph']) return previous;
    const before = $from.parent.textBetween(0, $from.parentOffset, null, '\ufffc');
    if (!before.endsWith('/')) return previous;
    if (before.length > 1 && before[before.length - 2] !== ' ') return previous;
    return { active: true, from: $from.pos - 1, query: '' };
  }
  if (!tr.docChanged && !tr.selectionSet) return previous;
  const from = tr.mapping.map(previous.from);
  const cursor = $from.pos;
  // The query lives in the slash's own block; a cursor in another block closes the menu.
  if (cursor <= from || !state.doc.resolve(from).sameParent($from)) return INACTIVE_SLASH;
  const text = state.doc.textBetween(from, cursor, null, '\ufffc');
  if (!text.startsWith('/')) return INACTIVE_SLASH;
  const query = text.slice(1);
  if (query.includes(' ') || query.length > MAX_QUERY) return INACTIVE_SLASH;
  return { active: true, from, query };
}

/** Items whose label or one of whose keywords holds the query, case aside; all of them for an empty query. */
export function filterSlashItems(items: readonly SlashItem[], query: string): SlashItem[] {
  const q = query.toLowerCase();
  if (!q) return [...items];
  return items.filter((item) => item.label.toLowerCase().includes(q) || item.keywords.some((k) => k.includes(q)));
}

// Each built-in action first deletes the slash and its query; the cursor then sits where the slash was.

function setType(type: NodeType, attrs?: Record<string, unknown>) {
  return (state: EditorState, from: number, to: number): Transaction | null => {
    const tr = state.tr.delete(from, to);
    const { $from } = tr.selection;
    if (!$from.node(-1).canReplaceWith($from.index(-1), $from.index(-1) + 1, type)) return null;
    return tr.setBlockType($from.pos, $from.pos, type, attrs).scrollIntoView();
  };
}

function wrap(type: NodeType) {
  return (state: EditorState, from: number, to: number): Transaction | null => {
    const tr = state.tr.delete(from, to);
    const range = tr.selection.$from.blockRange();
    const wrapping = range && findWrapping(range, type);
    if (!range || !wrapping) return null;
    return tr.wrap(range, wrapping).scrollIntoView();
  };
}

/**
 * Puts whole blocks at the cursor's block: in its place when the slash was all it held, else after it, so that
 * text typed before the slash stays. The cursor goes to the first text position inside what was placed.
 */
function placeBlocks(build: () => Node[]) {
  return (state: EditorState, from: number, to: number): Transaction | null => {
    const tr = state.tr.delete(from, to);
    const { $from } = tr.selection;
    if (!$from.parent.isTextblock || $from.depth < 1) return null;
    const blocks = Fragment.from(build());
    const container = $from.node(-1);
    const index = $from.index(-1);
    let at: number;
    if ($from.parent.content.size === 0 && container.canReplace(index, index + 1, blocks)) {
      at = $from.before();
      tr.replaceWith(at, $from.after(), blocks);
    } else if (container.canReplace(index + 1, index + 1, blocks)) {
      at = $from.after();
      tr.insert(at, blocks);
    } else {
      return null;
    }
    const target = Selection.findFrom(tr.doc.resolve(at), 1, true);
    if (target) tr.setSelection(target);
    return tr.scrollIntoView();
  };
}

const { nodes } = noteSchema;

export const SLASH_ITEMS: readonly SlashItem[] = [
  { label: 'Heading 1', icon: EDITOR_GLYPHS.heading1, keywords: ['heading', 'h1', 'title'], buildTransaction: setType(nodes['heading'], { level: 1 }) },
  { label: 'Heading 2', icon: EDITOR_GLYPHS.heading2, keywords: ['heading', 'h2', 'subtitle'], buildTransaction: setType(nodes['heading'], { level: 2 }) },
  { label: 'Heading 3', icon: EDITOR_GLYPHS.heading3, keywords: ['heading', 'h3'], buildTransaction: setType(nodes['heading'], { level: 3 }) },
  { label: 'Bullet List', icon: EDITOR_GLYPHS.bulletList, keywords: ['bullet', 'list', 'unordered'], buildTransaction: wrap(nodes['bullet_list']) },
  { label: 'Ordered List', icon: EDITOR_GLYPHS.orderedList, keywords: ['ordered', 'list', 'numbered'], buildTransaction: wrap(nodes['ordered_list']) },
  { label: 'Task List', icon: EDITOR_GLYPHS.taskList, keywords: ['task', 'todo', 'checkbox', 'check'], buildTransaction: wrap(nodes['task_list']) },
  { label: 'Code Block', icon: EDITOR_GLYPHS.codeBlock, keywords: ['code', 'block', 'snippet', 'pre'], buildTransaction: setType(nodes['code_block']) },
  { label: 'Blockquote', icon: EDITOR_GLYPHS.blockquote, keywords: ['blockquote', 'quote', 'cite'], buildTransaction: wrap(nodes['blockquote']) },
  {
    label: 'Horizontal Rule',
    icon: EDITOR_GLYPHS.horizontalRule,
    keywords: ['horizontal', 'rule', 'divider', 'line', 'separator', 'hr'],
    buildTransaction: placeBlocks(() => [nodes['horizontal_rule'].create(), nodes['paragraph'].create()]),
  },
  { label: 'Table', icon: EDITOR_GLYPHS.table, keywords: ['table', 'grid', 'rows', 'columns'], buildTransaction: placeBlocks(() => [createTable(3, 3)]) },
  {
    label: 'Image',
    icon: EDITOR_GLYPHS.image,
    keywords: ['image', 'picture', 'photo', 'img'],
    custom: (view, from, to) => {
      view.dispatch(view.state.tr.delete(from, to).setMeta(slashCommandsKey, SLASH_INACTIVE));
      openImagePanel(view);
    },
  },
];

/** The menu element on the page body; one per editor view. */
class SlashMenu {
  readonly element: HTMLElement;
  private items: SlashItem[] = [];
  private selectedIndex = 0;
  private onSelect: (item: SlashItem) => void = () => undefined;

  constructor(doc: Document) {
    this.element = doc.createElement('div');
    this.element.className = 'slash-command-menu';
    this.element.setAttribute('role', 'listbox');
    this.element.style.display = 'none';
    doc.body.appendChild(this.element);
  }

  get visible(): boolean {
    return this.element.style.display !== 'none';
  }

  get selected(): SlashItem | undefined {
    return this.items[this.selectedIndex];
  }

  show(items: SlashItem[], coords: { left: number; top: number; bottom: number }, onSelect: (item: SlashItem) => void): void {
    const changed = items.length !== this.items.length || items.some((item, i) => item !== this.items[i]);
    this.items = items;
    this.onSelect = onSelect;
    if (changed) this.selectedIndex = 0;
    this.selectedIndex = Math.min(this.selectedIndex, items.length - 1);
    if (changed || !this.visible) this.render();
    this.element.style.display = 'block';
    this.place(coords);
  }

  hide(): void {
    this.element.style.display = 'none';
  }

  move(step: number): void {
    if (!this.items.length) return;
    this.selectedIndex = (this.selectedIndex + step + this.items.length) % this.items.length;
    this.markSelected();
  }

  destroy(): void {
    this.element.remove();
  }

  private render(): void {
    const doc = this.element.ownerDocument;
    this.element.replaceChildren();
    if (!this.items.length) {
      const empty = doc.createElement('div');
      empty.className = 'slash-command-empty';
      empty.textContent = 'No results';
      this.element.appendChild(empty);
      return;
    }
    this.items.forEach((item, index) => {
      const row = doc.createElement('div');
      row.className = 'slash-command-item';
      row.setAttribute('role', 'option');
      const icon = doc.createElement('span');
      icon.className = 'slash-command-icon';
      icon.appendChild(glyphElement(item.icon));
      const label = doc.createElement('span');
      label.className = 'slash-command-label';
      label.textContent = item.label;
      row.append(icon, label);
      row.addEventListener('mouseenter', () => {
        this.selectedIndex = index;
        this.markSelected();
      });
      row.addEventListener('mousedown', (event) => {
        event.preventDefault();
        this.onSelect(item);
      });
      this.element.appendChild(row);
    });
    this.markSelected();
  }

  private markSelected(): void {
    Array.from(this.element.children).forEach((row, index) => {
      const on = index === this.selectedIndex;
      row.classList.toggle('selected', on);
      row.setAttribute('aria-selected', String(on));
      if (on) row.scrollIntoView?.({ block: 'nearest' });
    });
  }

  private place(coords: { left: number; top: number; bottom: number }): void {
    const win = this.element.ownerDocument.defaultView ?? window;
    const height = this.element.offsetHeight;
    const roomBelow = win.innerHeight - coords.bottom;
    let top = coords.bottom + 4;
    if (roomBelow < height + 8 && coords.top > height + 8) top = coords.top - height - 4;
    this.element.style.top = `${top}px`;
    this.element.style.left = `${Math.min(coords.left, win.innerWidth - 240)}px`;
  }
}

interface SlashController {
  readonly menu: SlashMenu;
  executing: boolean;
  visibleItems: SlashItem[];
}

const controllers = new WeakMap<EditorView, SlashController>();

function choose(view: EditorView, controller: SlashController, item: SlashItem): void {
  const state = slashCommandsKey.getState(view.state) ?? INACTIVE_SLASH;
  const from = state.from;
  const to = view.state.selection.from;
  controller.executing = true;
  try {
    if (item.custom) {
      item.custom(view, from, to);
    } else {
      const tr = item.buildTransaction?.(view.state, from, to, view) ?? view.state.tr.delete(from, to);
      view.dispatch(tr.setMeta(slashCommandsKey, SLASH_INACTIVE));
    }
  } finally {
    controller.executing = false;
  }
  controller.menu.hide();
  // A custom item (the image panel) moves the focus where it needs it.
  if (!item.custom) view.focus();
}

/** The slash menu: its state, its menu element and its keys (install it first so its keys win). */
export function slashCommandsPlugin(items: readonly SlashItem[] = SLASH_ITEMS): Plugin<SlashState> {
  return new Plugin<SlashState>({
    key: slashCommandsKey,
    state: {
      init: () => INACTIVE_SLASH,
      apply: (tr, previous, _old, state) => nextSlashState(tr, previous, state),
    },
    view(editorView) {
      const controller: SlashController = { menu: new SlashMenu(editorView.dom.ownerDocument), executing: false, visibleItems: [] };
      controllers.set(editorView, controller);
      const update = (view: EditorView) => {
        if (controller.executing) return;
        const state = slashCommandsKey.getState(view.state) ?? INACTIVE_SLASH;
        controller.visibleItems = state.active ? filterSlashItems(items, state.query) : [];
        if (!controller.visibleItems.length) {
          controller.menu.hide();
          return;
        }
        const coords = cursorCoords(view, view.state.selection.from);
        controller.menu.show(controller.visibleItems, coords, (item) => choose(view, controller, item));
      };
      update(editorView);
      return {
        update,
        destroy() {
          controller.menu.destroy();
          controllers.delete(editorView);
        },
      };
    },
    props: {
      handleKeyDown(view, event) {
        const controller = controllers.get(view);
        if (!controller?.menu.visible) return false;
        switch (event.key) {
          case 'ArrowDown':
            controller.menu.move(1);
            return true;
          case 'ArrowUp':
            controller.menu.move(-1);
            return true;
          case 'Enter': {
            const item = controller.menu.selected;
            if (item) choose(view, controller, item);
            return true;
          }
          case 'Escape':
            view.dispatch(view.state.tr.setMeta(slashCommandsKey, SLASH_INACTIVE));
            controller.menu.hide();
            return true;
          default:
            return false;
        }
      },
    },
  });
}
