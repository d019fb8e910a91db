import {
  ChangeDetectionStrategy,
  Component,
  DestroyRef,
  effect,
  type ElementRef,
  inject,
  input,
  signal,
  untracked,
  viewChild,
} from '@angular/core';
import type { Node } from 'prosemirror-model';
import type { EditorView } from 'prosemirror-view';

import { activeEntryIndex, activeEntryIndexStacked, headingPositions, sameEntries, type TocEntry, tocEntries } from './toc-entries';

const DEBOUNCE_MS = 300;
const POLL_MS = 200;
const SCROLL_LIST_DELAY_MS = 50;
const HEADING_OFFSET_PX = 80;

/** The note's headings as a list to jump to, inline under the note or floating beside it in focus mode. */
@Component({
  selector: 'app-toc',
  changeDetection: ChangeDetectionStrategy.OnPush,
  styles: ':host { display: block; }',
  template: `
    @if (headings().length >= 2) {
      @if (focusMode()) {
        <nav class="toc-float" aria-label="Contents">
          <div class="toc-float-label">Contents</div>
          <ul class="toc-float-list" #floatList>
            @for (entry of headings(); track $index) {
              <li>
                <button type="button" class="toc-float-item" [attr.data-toc-id]="entry.id"
                  [class.toc-float-main]="entry.level <= 2" [class.toc-float-sub]="entry.level > 2"
                  [class.toc-float-active]="entry.id === activeHeadingId()" (click)="choose(entry)">{{ entry.text }}</button>
              </li>
            }
          </ul>
        </nav>
      }
      <nav class="toc-inline" [class.toc-focus-fallback]="focusMode()" aria-label="Table of Contents">
        <hr class="toc-separator" />
        <div class="toc-label">Table of Contents</div>
        <ul class="toc-list" #inlineList>
          @for (entry of headings(); track $index) {
            <li class="toc-item" [class.toc-main]="entry.level <= 2" [class.toc-sub]="entry.level > 2"
              [class.toc-active]="entry.id === activeHeadingId()">
              <button type="button" [attr.data-toc-id]="entry.id" (click)="choose(entry)">{{ entry.text }}</button>
            </li>
          }
        </ul>
      </nav>
    }
  `,
})
export class TocComponent {
  readonly editorView = input<EditorView | null>(null);
  readonly focusMode = input(false);
  readonly doc = input<Node | null>(null);

  // An edit above the headings moves them all; the list items are kept by place and only rewritten where they changed.
  readonly headings = signal<TocEntry[]>([], { equal: sameEntries });
  readonly activeHeadingId = signal<string | null>(null);

  private readonly floatList = viewChild<ElementRef<HTMLElement>>('floatList');
  private readonly inlineList = viewChild<ElementRef<HTMLElement>>('inlineList');
  private debounceTimer: ReturnType<typeof setTimeout> | null = null;
  private pollTimer: ReturnType<typeof setInterval> | null = null;
  private listScrollTimer: ReturnType<typeof setTimeout> | null = null;
  /** Where the headings of the last polled document are. */
  private headingsOf: { doc: Node; positions: number[] } | null = null;

  constructor() {
    effect(() => {
      const doc = this.doc();
      untracked(() => {
        if (this.debounceTimer !== null) clearTimeout(this.debounceTimer);
        this.debounceTimer = setTimeout(() => {
          this.debounceTimer = null;
          this.headings.set(tocEntries(doc));
        }, DEBOUNCE_MS);
      });
    });
    effect(() => {
      const entries = this.headings();
      const view = this.editorView();
      untracked(() => this.restartPoll(entries, view));
    });
    inject(DestroyRef).onDestroy(() => {
      if (this.debounceTimer !== null) clearTimeout(this.debounceTimer);
      if (this.listScrollTimer !== null) clearTimeout(this.listScrollTimer);
      this.stopPoll();
    });
  }

  protected choose(entry: TocEntry): void {
    try {
      const element = this.editorView()?.nodeDOM(entry.pos);
      if (!(element instanceof HTMLElement)) return;
      const container = element.closest('.note-content-scroll');
      if (container) {
        const top = element.getBoundingClientRect().top - container.getBoundingClientRect().top + container.scrollTop;
        container.scrollTo({ top: top - HEADING_OFFSET_PX, behavior: 'smooth' });
      } else {
        element.scrollIntoView({ behavior: 'smooth', block: 'start' });
      }
    } catch {
      // A heading that moved or went away: nothing to scroll to.
    }
  }

  private stopPoll(): void {
    if (this.pollTimer !== null) clearInterval(this.pollTimer);
    this.pollTimer = null;
  }

  private restartPoll(entries: TocEntry[], view: EditorView | null): void {
    this.stopPoll();
    if (entries.length < 2 || !view) return;
    const check = () => this.checkActive(entries, view);
    check();
    this.pollTimer = setInterval(check, POLL_MS);
  }

  private checkActive(entries: TocEntry[], view: EditorView): void {
    if (view.isDestroyed) return;
    const index = this.activeIndex(entries.length, view);
    const id = index >= 0 ? entries[index].id : null;
    if (id === this.activeHeadingId()) return;
    this.activeHeadingId.set(id);
    if (this.listScrollTimer !== null) clearTimeout(this.listScrollTimer);
    this.listScrollTimer = setTimeout(() => this.centreActiveItem(id), SCROLL_LIST_DELAY_MS);
  }

  /**
   * Measuring every heading of a long note each poll would lay out all the blocks the page skips; the headings
   * stand one below the other, so measuring a few of them tells which lie above the line.
   */
  private activeIndex(count: number, view: EditorView): number {
    const { doc } = view.state;
    if (this.headingsOf?.doc !== doc) this.headingsOf = { doc, positions: headingPositions(doc) };
    const { positions } = this.headingsOf;
    let unplaced = false;
    const topAt = (i: number) => {
      const element = view.nodeDOM(positions[i]);
      if (element instanceof Element) return element.getBoundingClientRect().top;
      unplaced = true;
      return Infinity;
    };
    const index = activeEntryIndexStacked(topAt, Math.min(count, positions.length));
    if (!unplaced) return index;
    const tops = Array.from(view.dom.querySelectorAll('h1, h2, h3, h4, h5, h6'), (el) => el.getBoundingClientRect().top);
    return activeEntryIndex(tops, count);
  }

  private centreActiveItem(id: string | null): void {
    this.listScrollTimer = null;
    const list = (this.focusMode() ? this.floatList() : this.inlineList())?.nativeElement;
    if (!list || !id || list.scrollHeight <= list.clientHeight) return;
    const item = list.querySelector<HTMLElement>(`[data-toc-id="${id}"]`);
    if (!item) return;
    const itemTop = item.getBoundingClientRect().top - list.getBoundingClientRect().top + list.scrollTop;
    list.scrollTo({ top: itemTop - (list.clientHeight - item.offsetHeight) / 2 });
  }
}
