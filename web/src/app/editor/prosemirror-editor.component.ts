import {
  afterNextRender,
  ChangeDetectionStrategy,
  Component,
  DestroyRef,
  effect,
  ElementRef,
  inject,
  InjectionToken,
  input,
  type OnDestroy,
  output,
  signal,
  untracked,
  viewChild,
} from '@angular/core';
import { toggleMark } from 'prosemirror-commands';
import { EditorState, Plugin, Selection, TextSelection, type Transaction } from 'prosemirror-state';
import { EditorView } from 'prosemirror-view';

import { openExternalLink } from '../native/open-external-link';
import { DialogService } from '../shell/dialog.service';
import { EditorFocus } from '../shell/editor-focus.service';
import { UiStore } from '../shell/ui.store';
import { PreferencesStore } from '../stores/preferences.store';
import { toggleBlockType, toggleList } from './block-commands';
import type { CodeLanguageViews } from './code-block-view';
import { CoalescedEmission } from './coalesced-emission';
import { askForLink } from './link-prompt';
import { DIAGRAM_LANGUAGE, diagramNodeView } from './diagram/diagram-view';
import { toggleLink } from './link-command';
import { parseNoteMarkdown } from './note-markdown-parser';
import { serializeNoteMarkdown } from './note-markdown-serializer';
import { isApplePlatform, noteEditorPlugins, noteNodeViews } from './note-editor-setup';
import { noteSchema } from './note-schema';
import { TABLE_WIDE_EVENT, TABLES_EXTRAWIDE_CLASS } from './table-toolbar';

/**
 * Views for code blocks of particular languages, by language; each replaces the code view for its blocks.
 * Diagrams are drawn by default; provide another value to change the set.
 */
export const CODE_LANGUAGE_VIEWS = new InjectionToken<CodeLanguageViews>('CODE_LANGUAGE_VIEWS', {
  providedIn: 'root',
  factory: () => ({ [DIAGRAM_LANGUAGE]: diagramNodeView }),
});

/** Transactions with this meta come from outside the editor and are not reported back as edits. */
export const EXTERNAL_META = 'external';

const TOOLTIP_HIDE_MS = 200;
// Past this size a note's first serialisation is expected to be slow; see CoalescedEmission.
const LARGE_DOCUMENT = 200_000;

const { nodes, marks } = noteSchema;

function linkAt(target: EventTarget | null, root: HTMLElement): HTMLAnchorElement | null {
  const element = target instanceof Element ? target.closest('a[href]') : null;
  return element instanceof HTMLAnchorElement && root.contains(element) ? element : null;
}

/** ArrowDown at the end of a note that ends in something other than a paragraph: a paragraph below it. */
function arrowDownOutOfLastBlock(view: EditorView): boolean {
  const { state } = view;
  const { $head, empty } = state.selection;
  const { doc } = state;
  const last = doc.lastChild;
  if (!empty || !last || last.type === nodes['paragraph']) return false;
  if (!$head.parent.isTextblock || $head.parentOffset !== $head.parent.content.size) return false;
  if ($head.depth < 1 || $head.index(0) !== doc.childCount - 1) return false;
  const tr = state.tr.insert(doc.content.size, nodes['paragraph'].create());
  view.dispatch(tr.setSelection(TextSelection.create(tr.doc, tr.doc.content.size - 1)).scrollIntoView());
  return true;
}

/**
 * The note editor: turns the note's Markdown into a document, reports every edit back as Markdown, follows
 * the editor preferences and hosts the editor's plugins and node views.
 */
@Component({
  selector: 'app-prosemirror-editor',
  changeDetection: ChangeDetectionStrategy.OnPush,
  styles: ':host { display: block; }',
  template: `
    <div class="prosemirror-host" #host></div>
    <div
      class="link-tooltip"
      #tooltip
      [class.visible]="tooltipHref() !== null"
      (mouseenter)="cancelTooltipHide()"
      (mouseleave)="hideTooltip()"
      (mousedown)="openTooltipLink($event)"
    >
      <div class="link-tooltip-url">{{ tooltipHref() }}</div>
      <div class="link-tooltip-hint">{{ linkHint }}</div>
    </div>
  `,
})
export class ProsemirrorEditorComponent implements OnDestroy {
  private readonly preferences = inject(PreferencesStore);
  private readonly ui = inject(UiStore);
  private readonly editorFocus = inject(EditorFocus);
  private readonly dialogs = inject(DialogService);
  private readonly languageViews = inject(CODE_LANGUAGE_VIEWS);

  /** The note's Markdown. */
  readonly content = input.required<string>();
  readonly readonly = input(false);
  /**
   * The note shown, when the host has one: a new value opens a fresh document even when the text is the same,
   * so undo never brings one note's text into another.
   */
  readonly noteId = input<string | null>(null);
  /** The Markdown after an edit made in the editor (never after a change of `content`). */
  readonly contentChange = output<string>();

  /** The current editor state; null until the view exists. */
  readonly editorState = signal<EditorState | null>(null);

  protected readonly tooltipHref = signal<string | null>(null);
  protected readonly linkHint = isApplePlatform() ? '⌘+click to open' : 'Ctrl+click to open';

  private readonly host = viewChild.required<ElementRef<HTMLElement>>('host');
  private readonly tooltip = viewChild.required<ElementRef<HTMLElement>>('tooltip');
  private view: EditorView | null = null;
  private readonly viewReady = signal(false);
  private plugins: Plugin[] = [];
  /** The content last loaded into the view, and the Markdown last emitted since then. */
  private loadedContent = '';
  private loadedNoteId: string | null = null;
  private lastEmitted: string | null = null;
  private readonly emission = new CoalescedEmission(
    () => this.emit(),
    () => (this.view?.state.doc.content.size ?? 0) > LARGE_DOCUMENT,
  );
  private tooltipTimer: ReturnType<typeof setTimeout> | null = null;

  private readonly accessory = (command: string) => this.runAccessoryCommand(command);

  constructor() {
    afterNextRender(() => this.createView());

    effect(() => {
      const content = this.content();
      const noteId = this.noteId();
      untracked(() => this.applyContent(content, noteId));
    });
    effect(() => {
      const editable = !this.readonly();
      if (this.viewReady()) untracked(() => this.view?.setProps({ editable: () => editable }));
    });
    effect(() => {
      const size = this.preferences.editorFontSize();
      const width = this.preferences.contentMaxWidth();
      const serif = this.preferences.readingFont() === 'serif';
      const lineNumbers = this.preferences.showLineNumbers();
      if (!this.viewReady()) return;
      const style = this.host().nativeElement.style;
      style.setProperty('--pm-font-size', `${size}px`);
      style.setProperty('--pm-max-width', width);
      style.setProperty('--pm-font-family', serif ? "Georgia, 'Times New Roman', serif" : "'Outfit', system-ui, -apple-system, sans-serif");
      this.host().nativeElement.classList.toggle('show-line-numbers', lineNumbers);
    });
    effect(() => {
      const wide = this.preferences.wideTables();
      if (this.viewReady()) this.toggleViewClass(TABLES_EXTRAWIDE_CLASS, wide);
    });
    effect(() => {
      const typewriter = this.ui.typewriterMode();
      if (this.viewReady()) this.toggleViewClass('typewriter-mode', typewriter);
    });

    inject(DestroyRef).onDestroy(() => this.destroyView());
  }

  /** The editor view, or null before it is created. */
  getView(): EditorView | null {
    return this.view;
  }

  focus(): void {
    this.view?.focus();
  }

  protected cancelTooltipHide(): void {
    if (this.tooltipTimer !== null) clearTimeout(this.tooltipTimer);
    this.tooltipTimer = null;
  }

  protected hideTooltip(): void {
    this.cancelTooltipHide();
    this.tooltipHref.set(null);
  }

  protected openTooltipLink(event: MouseEvent): void {
    event.preventDefault();
    const href = this.tooltipHref();
    this.hideTooltip();
    if (href) void openExternalLink(href);
  }

  private createState(markdown: string): EditorState {
    return EditorState.create({ doc: parseNoteMarkdown(markdown), plugins: this.plugins });
  }

  private createView(): void {
    const content = this.content();
    this.plugins = noteEditorPlugins([this.handlersPlugin()]);
    this.loadedContent = content;
    this.loadedNoteId = this.noteId();
    this.lastEmitted = null;
    const view = new EditorView(this.host().nativeElement, {
      state: this.createState(content),
      editable: () => !this.readonly(),
      nodeViews: noteNodeViews(this.languageViews),
      attributes: { class: 'ProseMirror' },
      dispatchTransaction: (tr) => this.dispatch(tr),
    });
    this.view = view;
    view.dom.addEventListener(TABLE_WIDE_EVENT, this.onWideToggle);
    this.editorState.set(view.state);
    this.viewReady.set(true);
  }

  /** The last edit is reported before the outputs go away. */
  ngOnDestroy(): void {
    this.flushEmission();
  }

  private destroyView(): void {
    this.emission.cancel();
    this.cancelTooltipHide();
    this.editorFocus.clearFocus(this.accessory);
    if (!this.view) return;
    this.view.dom.removeEventListener(TABLE_WIDE_EVENT, this.onWideToggle);
    this.view.destroy();
    this.view = null;
  }

  private readonly onWideToggle = (event: Event) => {
    const wide = (event as CustomEvent<{ wideTables?: unknown }>).detail?.wideTables;
    if (typeof wide === 'boolean') this.preferences.setWideTables(wide);
  };

  private toggleViewClass(name: string, on: boolean): void {
    const view = this.view;
    if (!view) return;
    view.dom.classList.toggle(name, on);
    // The table toolbar reads the wide class after each update.
    view.updateState(view.state);
  }

  private dispatch(tr: Transaction): void {
    const view = this.view;
    if (!view) return;
    const external = tr.getMeta(EXTERNAL_META) === true;
    // Read-only: whatever asks for an edit (a node view, a toolbar, a shortcut), the document stays.
    if (tr.docChanged && !external && !view.editable) return;
    const state = view.state.apply(tr);
    view.updateState(state);
    this.editorState.set(state);
    if (tr.docChanged && !external) this.scheduleEmission();
  }

  private scheduleEmission(): void {
    this.emission.schedule();
  }

  /** Serialises and reports a pending edit now. */
  private flushEmission(): void {
    this.emission.flush();
  }

  private emit(): void {
    if (!this.view) return;
    const markdown = serializeNoteMarkdown(this.view.state.doc);
    this.lastEmitted = markdown;
    this.contentChange.emit(markdown);
  }

  /**
   * A new `content` or note: the editor's own Markdown coming back, or text written the same as the document,
   * leaves the view alone. Anything else, and any other note, gets a fresh state, so that undo never reaches
   * into another text; an edit not yet reported is dropped then, as the host has moved on from that text.
   */
  private applyContent(content: string, noteId: string | null): void {
    const view = this.view;
    if (!view) return;
    if (noteId === this.loadedNoteId) {
      if (content === this.lastEmitted) return;
      if (this.lastEmitted === null && !this.emission.pending && content === this.loadedContent) return;
      if (serializeNoteMarkdown(view.state.doc) === content) return;
    }
    this.emission.cancel();
    const sameNote = noteId === this.loadedNoteId;
    const state = this.createState(content);
    const head = sameNote ? Math.min(view.state.selection.head, state.doc.content.size) : 0;
    const selection = Selection.near(state.doc.resolve(head));
    this.loadedContent = content;
    this.loadedNoteId = noteId;
    this.lastEmitted = null;
    const next = state.apply(state.tr.setSelection(selection).setMeta(EXTERNAL_META, true).setMeta('addToHistory', false));
    view.updateState(next);
    this.editorState.set(next);
  }

  private handlersPlugin(): Plugin {
    return new Plugin({
      props: {
        handleKeyDown: (view, event) => {
          if (event.metaKey || event.ctrlKey) view.dom.classList.add('cmd-held');
          return event.key === 'ArrowDown' && !event.shiftKey && !event.altKey && !event.metaKey && !event.ctrlKey
            ? arrowDownOutOfLastBlock(view)
            : false;
        },
        handleClick: (view, _pos, event) => {
          if (!(event.metaKey || event.ctrlKey)) return false;
          const link = linkAt(event.target, view.dom);
          const href = link?.getAttribute('href');
          if (!href) return false;
          event.preventDefault();
          void openExternalLink(href);
          return true;
        },
        handleDOMEvents: {
          keyup: (view, event) => {
            if (!event.metaKey && !event.ctrlKey) view.dom.classList.remove('cmd-held');
            return false;
          },
          mouseover: (view, event) => {
            const link = linkAt(event.target, view.dom);
            if (link) this.showTooltip(link);
            return false;
          },
          mouseout: (view, event) => {
            if (linkAt(event.target, view.dom)) this.scheduleTooltipHide();
            return false;
          },
          focus: () => {
            this.editorFocus.setFocused(this.accessory);
            return false;
          },
          blur: (view) => {
            view.dom.classList.remove('cmd-held');
            this.editorFocus.clearFocus(this.accessory);
            this.flushEmission();
            return false;
          },
        },
      },
    });
  }

  private showTooltip(link: HTMLAnchorElement): void {
    this.cancelTooltipHide();
    const href = link.getAttribute('href') ?? '';
    this.tooltipHref.set(href);
    const box = link.getBoundingClientRect();
    const tooltip = this.tooltip().nativeElement;
    tooltip.style.left = `${Math.max(8, box.left)}px`;
    tooltip.style.top = `${box.bottom + 6}px`;
  }

  private scheduleTooltipHide(): void {
    this.cancelTooltipHide();
    this.tooltipTimer = setTimeout(() => this.hideTooltip(), TOOLTIP_HIDE_MS);
  }

  private runAccessoryCommand(command: string): void {
    const view = this.view;
    if (!view) return;
    const run = (cmd: (state: EditorState, dispatch: (tr: Transaction) => void) => boolean) => {
      cmd(view.state, view.dispatch);
      view.focus();
    };
    switch (command) {
      case 'bold':
        return run(toggleMark(marks['strong']));
      case 'italic':
        return run(toggleMark(marks['em']));
      case 'underline':
        return view.focus();
      case 'heading1':
      case 'heading2':
      case 'heading3':
        return run(toggleBlockType(nodes['heading'], { level: Number(command.slice(-1)) }));
      case 'bulletList':
        return run(toggleList(nodes['bullet_list'], nodes['list_item']));
      case 'orderedList':
        return run(toggleList(nodes['ordered_list'], nodes['list_item']));
      case 'link':
        void toggleLink(view, askForLink(this.dialogs));
        return;
      case 'dismiss':
        (view.dom as HTMLElement).blur();
        this.editorFocus.clearFocus(this.accessory);
        return;
      default:
        return;
    }
  }
}
