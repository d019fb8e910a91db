import type { Node } from 'prosemirror-model';
import type { EditorView, NodeView, NodeViewConstructor } from 'prosemirror-view';

import { noteSchema } from './note-schema';

/**
 * Views that draw code blocks of one language in their own way, by language (a diagram view under
 * "mermaid", for example). A code block whose language has a view here is drawn by that view; every other
 * one by the code view below. A language view must decline `update` once its node's language changes.
 */
export type CodeLanguageViews = Readonly<Record<string, NodeViewConstructor>>;

/** A class token for a language; a language with spaces still makes one valid token. */
export function languageClass(language: string): string | null {
  const token = language.trim().replace(/\s+/g, '-');
  return token ? `language-${token}` : null;
}

/** The line-number column's text: 1 to N, one per line, N being the line breaks in `text` plus one. */
export function lineNumbersText(text: string): string {
  const count = text.split('\n').length;
  return Array.from({ length: count }, (_, i) => String(i + 1)).join('\n');
}

function setClasses(element: Element, base: readonly string[], language: string): void {
  const classes = [...base];
  const lang = languageClass(language);
  if (lang) classes.push(lang);
  element.setAttribute('class', classes.join(' '));
}

/** A code block with an editable language label and a line-number column; no syntax colouring. */
export class CodeBlockView implements NodeView {
  readonly dom: HTMLElement;
  readonly contentDOM: HTMLElement;
  private readonly label: HTMLElement;
  private readonly lineNumbers: HTMLElement;
  private input: HTMLInputElement | null = null;

  constructor(
    private node: Node,
    private readonly view: EditorView,
    private readonly getPos: () => number | undefined,
    private readonly languageViews: CodeLanguageViews,
  ) {
    const doc = view.dom.ownerDocument;
    this.dom = doc.createElement('pre');
    this.label = doc.createElement('span');
    this.label.contentEditable = 'false';
    // The press would move the editor's selection; the field inside the label still takes its presses.
    this.label.addEventListener('mousedown', (event) => event.target !== this.input && event.preventDefault());
    this.label.addEventListener('click', (event) => this.onLabelClick(event));
    this.lineNumbers = doc.createElement('div');
    this.lineNumbers.className = 'code-block-line-numbers';
    this.lineNumbers.contentEditable = 'false';
    this.lineNumbers.setAttribute('aria-hidden', 'true');
    this.contentDOM = doc.createElement('code');
    this.dom.append(this.label, this.lineNumbers, this.contentDOM);
    this.render();
  }

  update(node: Node): boolean {
    if (node.type !== noteSchema.nodes['code_block']) return false;
    if (Object.hasOwn(this.languageViews, node.attrs['language'] as string)) return false;
    this.node = node;
    this.render();
    return true;
  }

  ignoreMutation(mutation: MutationRecord | { type: 'selection'; target: globalThis.Node }): boolean {
    if (mutation.type === 'selection') return false;
    return !this.contentDOM.contains(mutation.target);
  }

  stopEvent(event: Event): boolean {
    const target = event.target as globalThis.Node | null;
    return !!target && (this.label.contains(target) || this.lineNumbers.contains(target));
  }

  destroy(): void {
    this.input = null;
  }

  private get language(): string {
    return this.node.attrs['language'] as string;
  }

  private render(): void {
    setClasses(this.dom, ['code-block-wrapper'], this.language);
    setClasses(this.contentDOM, [], this.language);
    if (!this.contentDOM.getAttribute('class')) this.contentDOM.removeAttribute('class');
    if (!this.input) this.showLabel(this.language);
    this.label.className = 'code-block-lang';
    this.lineNumbers.textContent = lineNumbersText(this.node.textContent);
  }

  private showLabel(language: string): void {
    this.label.textContent = language || 'plain';
  }

  private onLabelClick(event: MouseEvent): void {
    if (event.target === this.input) return;
    event.preventDefault();
    event.stopPropagation();
    if (this.input || !this.view.editable) return;
    const input = this.view.dom.ownerDocument.createElement('input');
    input.type = 'text';
    input.className = 'code-block-lang-input';
    input.setAttribute('aria-label', 'Code language');
    input.value = this.language;
    input.addEventListener('keydown', (e) => {
      if (e.key === 'Enter') {
        e.preventDefault();
        e.stopPropagation();
        this.commit();
      } else if (e.key === 'Escape') {
        e.preventDefault();
        e.stopPropagation();
        this.closeInput(this.language);
      }
    });
    input.addEventListener('blur', () => {
      if (this.input === input) this.commit();
    });
    this.input = input;
    this.label.replaceChildren(input);
    input.focus();
    input.select();
  }

  private closeInput(shown: string): void {
    this.input = null;
    this.showLabel(shown);
  }

  private commit(): void {
    if (!this.input) return;
    const language = this.input.value.trim();
    this.closeInput(language);
    const pos = this.getPos();
    if (pos === undefined || !this.view.editable || language === this.language) return;
    this.view.dispatch(this.view.state.tr.setNodeMarkup(pos, undefined, { ...this.node.attrs, language }));
    this.view.focus();
  }
}

/**
 * The one node-view constructor for `code_block`: a block whose language has a view in `languageViews` is
 * drawn by it, every other one by the code view.
 */
export function codeBlockNodeView(languageViews: CodeLanguageViews = {}): NodeViewConstructor {
  return (node, view, getPos, decorations, innerDecorations) => {
    const language = node.attrs['language'] as string;
    if (Object.hasOwn(languageViews, language)) return languageViews[language](node, view, getPos, decorations, innerDecorations);
    return new CodeBlockView(node, view, getPos, languageViews);
  };
}
