import type { IconNode } from 'lucide';
import { type Command, Plugin, PluginKey, TextSelection } from 'prosemirror-state';
import {
  addColumnAfter,
  addColumnBefore,
  addRowAfter,
  addRowBefore,
  deleteColumn,
  deleteRow,
  deleteTable,
} from 'prosemirror-tables';
import type { EditorView } from 'prosemirror-view';

import { EDITOR_GLYPHS, glyphElement } from './editor-icons';

export const tableMenuKey = new PluginKey('tableMenu');

/** The page event the wide toggle sends on the editable element; `detail.wideTables` is the new state. */
export const TABLE_WIDE_EVENT = 'wexly:table-wide-toggle';
export const TABLES_EXTRAWIDE_CLASS = 'tables-extrawide';

const HIDE_DELAY_MS = 200;

interface TableAction {
  readonly label: string;
  readonly command: Command;
  readonly icon: IconNode;
  readonly separatorBefore?: boolean;
}

export const TABLE_ACTIONS: readonly TableAction[] = [
  { label: 'Insert row above', command: addRowBefore, icon: EDITOR_GLYPHS.rowAbove },
  { label: 'Insert row below', command: addRowAfter, icon: EDITOR_GLYPHS.rowBelow },
  { label: 'Insert column left', command: addColumnBefore, icon: EDITOR_GLYPHS.columnLeft },
  { label: 'Insert column right', command: addColumnAfter, icon: EDITOR_GLYPHS.columnRight },
  { label: 'Delete row', command: deleteRow, icon: EDITOR_GLYPHS.deleteRow, separatorBefore: true },
  { label: 'Delete column', command: deleteColumn, icon: EDITOR_GLYPHS.deleteColumn },
  { label: 'Delete table', command: deleteTable, icon: EDITOR_GLYPHS.deleteTable },
];

function button(doc: Document, className: string, title: string, icon: IconNode): HTMLButtonElement {
  const element = doc.createElement('button');
  element.type = 'button';
  element.className = className;
  element.title = title;
  element.setAttribute('aria-label', title);
  element.appendChild(glyphElement(icon, 16));
  return element;
}

/** The handle, wide toggle and popover of the table under the pointer; one per editor view. */
export class TableToolbar {
  readonly handle: HTMLButtonElement;
  readonly wideToggle: HTMLButtonElement;
  readonly popover: HTMLElement;
  currentTableDOM: HTMLTableElement | null = null;
  currentTablePos: number | null = null;
  popoverOpen = false;
  private hideTimer: ReturnType<typeof setTimeout> | null = null;
  private readonly cleanups: (() => void)[] = [];

  constructor(private readonly view: EditorView) {
    const doc = view.dom.ownerDocument;
    const win = doc.defaultView ?? window;
    this.handle = button(doc, 'table-handle', 'Table actions', EDITOR_GLYPHS.grip);
    this.wideToggle = button(doc, 'table-wide-toggle-btn', 'Toggle wide tables', EDITOR_GLYPHS.expand);
    this.popover = doc.createElement('div');
    this.popover.className = 'table-popover';
    this.popover.setAttribute('role', 'menu');
    for (const action of TABLE_ACTIONS) {
      if (action.separatorBefore) {
        const separator = doc.createElement('div');
        separator.className = 'table-popover-separator';
        this.popover.appendChild(separator);
      }
      const item = doc.createElement('button');
      item.type = 'button';
      item.className = 'table-popover-btn';
      item.title = action.label;
      item.setAttribute('role', 'menuitem');
      const label = doc.createElement('span');
      label.className = 'table-popover-label';
      label.textContent = action.label;
      item.append(glyphElement(action.icon, 16), label);
      item.addEventListener('click', () => this.run(action));
      this.popover.appendChild(item);
    }
    for (const element of [this.handle, this.wideToggle, this.popover]) {
      element.style.display = 'none';
      element.contentEditable = 'false';
      doc.body.appendChild(element);
      this.listen(element, 'mousedown', (event) => event.preventDefault());
      this.listen(element, 'pointerenter', () => this.cancelHide());
      this.listen(element, 'pointerleave', () => this.scheduleHide());
    }
    this.listen(this.handle, 'click', () => this.togglePopover());
    this.listen(this.wideToggle, 'click', () => this.toggleWide());
    this.listen(view.dom, 'pointerover', (event) => this.onPointerOver(event));
    this.listen(view.dom, 'pointerleave', () => this.scheduleHide());
    this.listen(doc, 'mousedown', (event) => this.onPagePress(event), true);
    this.listen(doc, 'keydown', (event) => (event as KeyboardEvent).key === 'Escape' && this.closePopover(), true);
    this.listen(doc, 'scroll', () => this.position(), true);
    this.listen(win, 'resize', () => this.position());
    this.refreshWideIcon();
  }

  /** Called after every editor update: the wide class can also change from the preferences. */
  refreshWideIcon(): void {
    const wide = this.view.dom.classList.contains(TABLES_EXTRAWIDE_CLASS);
    const title = wide ? 'Switch to normal width' : 'Toggle wide tables';
    if (this.wideToggle.title === title && this.wideToggle.firstElementChild) return;
    this.wideToggle.title = title;
    this.wideToggle.setAttribute('aria-label', title);
    this.wideToggle.replaceChildren(glyphElement(wide ? EDITOR_GLYPHS.collapse : EDITOR_GLYPHS.expand, 16));
  }

  destroy(): void {
    this.cancelHide();
    for (const cleanup of this.cleanups.splice(0)) cleanup();
    this.handle.remove();
    this.wideToggle.remove();
    this.popover.remove();
  }

  private listen(target: EventTarget, type: string, handler: (event: Event) => void, capture = false): void {
    target.addEventListener(type, handler, capture);
    this.cleanups.push(() => target.removeEventListener(type, handler, capture));
  }

  private onPointerOver(event: Event): void {
    const target = event.target as Element | null;
    const wrapper = target?.closest?.('.tableWrapper, .table-view-wrapper');
    const table = wrapper?.querySelector('table') ?? null;
    if (!wrapper || !table || !this.view.editable) {
      this.scheduleHide();
      return;
    }
    this.cancelHide();
    if (table === this.currentTableDOM) {
      this.position();
      return;
    }
    this.currentTableDOM = table;
    this.currentTablePos = this.tablePosition(table);
    this.handle.style.display = 'flex';
    this.wideToggle.style.display = 'flex';
    this.position();
  }

  /** The position before the table node that holds the table element's first position. */
  private tablePosition(table: HTMLTableElement): number | null {
    try {
      const inside = this.view.posAtDOM(table, 0);
      const $pos = this.view.state.doc.resolve(inside);
      for (let depth = $pos.depth; depth > 0; depth--) {
        if ($pos.node(depth).type.spec['tableRole'] === 'table') return $pos.before(depth);
      }
      const after = this.view.state.doc.nodeAt(inside);
      return after?.type.spec['tableRole'] === 'table' ? inside : null;
    } catch {
      return null;
    }
  }

  private scheduleHide(): void {
    if (this.popoverOpen) return;
    this.cancelHide();
    this.hideTimer = setTimeout(() => this.hide(), HIDE_DELAY_MS);
  }

  private cancelHide(): void {
    if (this.hideTimer !== null) clearTimeout(this.hideTimer);
    this.hideTimer = null;
  }

  private hide(): void {
    this.hideTimer = null;
    this.currentTableDOM = null;
    this.currentTablePos = null;
    this.handle.style.display = 'none';
    this.wideToggle.style.display = 'none';
    this.closePopover();
  }

  private onPagePress(event: Event): void {
    if (!this.popoverOpen) return;
    const target = event.target as globalThis.Node | null;
    if (target && (this.popover.contains(target) || this.handle.contains(target))) return;
    this.closePopover();
  }

  private togglePopover(): void {
    if (this.popoverOpen) {
      this.closePopover();
      return;
    }
    if (this.currentTablePos === null || !this.view.editable) return;
    this.popoverOpen = true;
    this.popover.style.display = 'flex';
    this.nextFrame(() => this.position());
  }

  private closePopover(): void {
    this.popoverOpen = false;
    this.popover.style.display = 'none';
  }

  private run(action: TableAction): void {
    // Edits elsewhere may have moved the table since the pointer found it.
    if (this.currentTableDOM) this.currentTablePos = this.tablePosition(this.currentTableDOM);
    const pos = this.currentTablePos;
    if (pos === null || !this.view.editable) return;
    // Text cursor at the start of the first cell (table, row, cell, then its content), then the command.
    this.view.dispatch(this.view.state.tr.setSelection(TextSelection.create(this.view.state.doc, pos + 3)));
    action.command(this.view.state, this.view.dispatch);
    this.view.focus();
    this.closePopover();
    this.nextFrame(() => (this.currentTableDOM?.isConnected ? this.position() : this.hide()));
  }

  private toggleWide(): void {
    if (!this.view.editable) return;
    const wide = this.view.dom.classList.toggle(TABLES_EXTRAWIDE_CLASS);
    this.refreshWideIcon();
    this.view.dom.dispatchEvent(new CustomEvent(TABLE_WIDE_EVENT, { bubbles: true, detail: { wideTables: wide } }));
    this.position();
  }

  private position(): void {
    const table = this.currentTableDOM;
    if (!table?.isConnected) return;
    const win = this.view.dom.ownerDocument.defaultView ?? window;
    const box = table.getBoundingClientRect();
    const wrapper = table.closest('.tableWrapper, .table-view-wrapper')?.getBoundingClientRect() ?? box;
    const handleTop = Math.max(8, box.top - 2);
    const handleLeft = Math.max(8, box.left - 28);
    this.handle.style.top = `${handleTop}px`;
    this.handle.style.left = `${handleLeft}px`;
    this.wideToggle.style.top = `${Math.max(8, box.top - 2)}px`;
    this.wideToggle.style.left = `${Math.max(8, Math.min(Math.min(box.right, wrapper.right) - 26, win.innerWidth - 30))}px`;
    if (!this.popoverOpen) return;
    const handleBox = this.handle.getBoundingClientRect();
    const menu = this.popover.getBoundingClientRect();
    let top = handleBox.bottom + 6;
    if (top + menu.height > win.innerHeight - 8) top = handleBox.top - 6 - menu.height;
    this.popover.style.top = `${top}px`;
    this.popover.style.left = `${Math.max(8, Math.min(handleBox.left, win.innerWidth - menu.width - 8))}px`;
  }

  private nextFrame(run: () => void): void {
    const win = this.view.dom.ownerDocument.defaultView ?? window;
    if (typeof win.requestAnimationFrame === 'function') win.requestAnimationFrame(run);
    else setTimeout(run);
  }
}

/** The table toolbar for the editor's tables. */
export function tableMenuPlugin(): Plugin {
  return new Plugin({
    key: tableMenuKey,
    view(view) {
      const toolbar = new TableToolbar(view);
      return {
        update: () => toolbar.refreshWideIcon(),
        destroy: () => toolbar.destroy(),
      };
    },
  });
}
