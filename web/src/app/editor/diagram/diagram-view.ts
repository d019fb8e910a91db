// Code blocks in the "mermaid" language drawn as their diagram, with a toolbar (widen, full screen, edit) and the
// editable source behind "Edit".
import type { Node } from 'prosemirror-model';
import { TextSelection } from 'prosemirror-state';
import type { EditorView, NodeView, NodeViewConstructor, ViewMutationRecord } from 'prosemirror-view';

import { diagramIcon } from './diagram-icons';
import { renderDiagram } from './diagram-render';
import { diagramText } from './diagram-texts';
import { DiagramViewer } from './diagram-viewer';

export const DIAGRAM_LANGUAGE = 'mermaid';
export const RENDER_DELAY_MS = 150;
const EDIT_LOCK_MS = 100;
const MARKS = '__mermaidEditing';

/** The table of edit marks kept on the editor's root element, across re-creations of a diagram's view. */
function editMarks(view: EditorView): Record<string, true> {
  const root = view.dom as HTMLElement & { [MARKS]?: Record<string, true> };
  root[MARKS] ??= {};
  return root[MARKS];
}

const markKey = (pos: number | undefined) => `mermaid-editing-${pos ?? -1}`;

function fontFamilyFor(view: EditorView): string {
  const dom = view.dom as HTMLElement;
  const host = dom.closest<HTMLElement>('[style*="--pm-font-family"]') ?? dom;
  const fromHost = getComputedStyle(host).getPropertyValue('--pm-font-family').trim();
  if (fromHost) return fromHost;
  return getComputedStyle(dom).fontFamily || getComputedStyle(dom.ownerDocument.body).fontFamily || 'sans-serif';
}

export class DiagramView implements NodeView {
  readonly dom: HTMLElement;
  readonly contentDOM: HTMLElement;
  private readonly preview: HTMLElement;
  private readonly picture: HTMLElement;
  private readonly toolbar: HTMLElement;
  private readonly wideButton: HTMLButtonElement;
  private readonly fullscreenButton: HTMLButtonElement;
  private readonly editButton: HTMLButtonElement;
  private readonly source: HTMLElement;
  private readonly doneButton: HTMLButtonElement;
  private editing = false;
  private editLock = false;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private readonly observer: MutationObserver;
  private viewer: DiagramViewer | null = null;
  private destroyed = false;

  constructor(
    private node: Node,
    private readonly view: EditorView,
    private readonly getPos: () => number | undefined,
  ) {
    const doc = view.dom.ownerDocument;
    const el = <K extends keyof HTMLElementTagNameMap>(tag: K, className: string) => {
      const e = doc.createElement(tag);
      e.className = className;
      return e;
    };
    this.dom = el('div', 'mermaid-nodeview');
    this.preview = el('div', 'mermaid-preview');
    this.picture = el('div', 'mermaid-svg-container');
    this.picture.contentEditable = 'false';
    const loading = el('div', 'mermaid-preview-loading');
    loading.textContent = diagramText('loading', doc);
    this.picture.append(loading);
    this.toolbar = el('div', 'mermaid-toolbar');
    this.toolbar.contentEditable = 'false';
    this.wideButton = el('button', 'mermaid-tool-btn mermaid-wide-btn');
    this.fullscreenButton = el('button', 'mermaid-tool-btn mermaid-fullscreen-btn');
    this.editButton = el('button', 'mermaid-edit-btn');
    for (const b of [this.wideButton, this.fullscreenButton, this.editButton]) b.type = 'button';
    this.fullscreenButton.title = diagramText('fullscreen', doc);
    this.fullscreenButton.setAttribute('aria-label', diagramText('fullscreen', doc));
    this.fullscreenButton.append(diagramIcon('fullscreen', doc));
    this.editButton.textContent = diagramText('edit', doc);
    this.toolbar.append(this.wideButton, this.fullscreenButton);
    this.preview.append(this.picture, this.toolbar, this.editButton);
    this.setWide(false);

    this.source = el('div', 'mermaid-code-container');
    const pre = el('pre', 'code-block-wrapper language-mermaid');
    this.contentDOM = el('code', 'language-mermaid');
    pre.append(this.contentDOM);
    this.doneButton = el('button', 'mermaid-done-btn');
    this.doneButton.type = 'button';
    this.doneButton.contentEditable = 'false';
    this.doneButton.textContent = diagramText('done', doc);
    this.source.append(pre, this.doneButton);
    this.source.hidden = true;
    this.dom.append(this.preview, this.source);

    this.wideButton.addEventListener('click', () => this.setWide(!this.dom.classList.contains('is-wide')));
    this.fullscreenButton.addEventListener('click', () => this.openViewer());
    this.editButton.addEventListener('mousedown', (e) => this.startEditing(e));
    this.doneButton.addEventListener('mousedown', (e) => this.finishEditing(e));

    const marks = editMarks(view);
    const key = markKey(getPos());
    if (marks[key]) {
      delete marks[key];
      this.editing = true;
      this.editLock = true;
      this.showSource(true);
      setTimeout(() => (this.editLock = false), EDIT_LOCK_MS);
    } else {
      this.scheduleRender();
    }

    // A theme switch changes the page root's classes: draw again in the other palette.
    this.observer = new MutationObserver(() => {
      if (!this.editing) this.scheduleRender();
    });
    this.observer.observe(doc.documentElement, { attributes: true, attributeFilter: ['class'] });
  }

  get isEditing(): boolean {
    return this.editing;
  }

  update(node: Node): boolean {
    if (node.type !== this.node.type || node.attrs['language'] !== DIAGRAM_LANGUAGE) return false;
    this.node = node;
    if (!this.editing) this.scheduleRender();
    return true;
  }

  ignoreMutation(m: ViewMutationRecord): boolean {
    if (m.type === 'selection') return false;
    // Showing and hiding the parts is ours, not a document edit.
    if (m.type === 'attributes' && (m.target === this.dom || m.target === this.source)) return true;
    const target = m.target as globalThis.Node;
    return this.preview.contains(target) || this.doneButton.contains(target) || this.editButton.contains(target);
  }

  stopEvent(e: Event): boolean {
    const target = e.target as globalThis.Node | null;
    if (!target) return false;
    return this.toolbar.contains(target) || this.doneButton.contains(target) || this.preview.contains(target);
  }

  destroy(): void {
    this.destroyed = true;
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
    this.observer.disconnect();
    this.viewer?.close();
    // A mark left by this view is dropped, unless a view that replaces this one takes it at once.
    const marks = editMarks(this.view);
    const key = markKey(this.getPos());
    setTimeout(() => delete marks[key], 0);
  }

  private scheduleRender(): void {
    if (this.editing || this.editLock) return;
    if (this.timer) clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = null;
      if (!this.editing && !this.destroyed) void this.render();
    }, RENDER_DELAY_MS);
  }

  private setMessage(className: string, text: string): void {
    const doc = this.dom.ownerDocument;
    const msg = doc.createElement('div');
    msg.className = className;
    msg.textContent = text;
    this.picture.replaceChildren(msg);
    this.toolbar.hidden = true;
  }

  private async render(): Promise<void> {
    const doc = this.dom.ownerDocument;
    const text = this.node.textContent.trim();
    if (!text) {
      this.setMessage('mermaid-preview-loading', diagramText('empty', doc));
      return;
    }
    const stale = () => this.editing || this.destroyed;
    try {
      if (await renderDiagram(text, this.picture, fontFamilyFor(this.view), stale)) this.toolbar.hidden = false;
    } catch (e) {
      if (stale()) return;
      const message = e instanceof Error && e.message ? e.message : typeof e === 'string' && e ? e : diagramText('failed', doc);
      this.setMessage('mermaid-preview-error', message);
    }
  }

  private setWide(wide: boolean): void {
    const doc = this.dom.ownerDocument;
    this.dom.classList.toggle('is-wide', wide);
    const label = diagramText(wide ? 'narrow' : 'widen', doc);
    this.wideButton.title = label;
    this.wideButton.setAttribute('aria-label', label);
    this.wideButton.setAttribute('aria-pressed', String(wide));
    this.wideButton.replaceChildren(diagramIcon(wide ? 'collapse' : 'expand', doc));
  }

  private openViewer(): void {
    const svg = this.picture.querySelector('svg');
    if (!svg) return;
    this.viewer = DiagramViewer.open(svg as SVGSVGElement, this.fullscreenButton);
  }

  private showSource(show: boolean): void {
    this.source.hidden = !show;
    this.preview.hidden = show;
    this.editButton.hidden = show;
  }

  private startEditing(e: MouseEvent): void {
    e.preventDefault();
    if (!this.view.editable) return;
    editMarks(this.view)[markKey(this.getPos())] = true;
    this.editing = true;
    this.editLock = true;
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
    setTimeout(() => {
      if (this.destroyed) return;
      this.showSource(true);
      requestAnimationFrame(() => {
        const pos = this.getPos();
        try {
          if (pos === undefined) throw new Error('gone');
          this.view.dispatch(this.view.state.tr.setSelection(TextSelection.create(this.view.state.doc, pos + 1)));
        } catch {
          // Focus without moving the cursor.
        }
        this.view.focus();
        setTimeout(() => (this.editLock = false), EDIT_LOCK_MS);
      });
    }, 0);
  }

  private finishEditing(e: MouseEvent): void {
    e.preventDefault();
    setTimeout(() => {
      if (this.destroyed) return;
      delete editMarks(this.view)[markKey(this.getPos())];
      this.editing = false;
      this.editLock = false;
      this.showSource(false);
      this.scheduleRender();
    }, 0);
  }
}

export const diagramNodeView: NodeViewConstructor = (node, view, getPos) => new DiagramView(node, view, getPos);
