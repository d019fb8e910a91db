import { ChangeDetectionStrategy, Component, computed, effect, ElementRef, inject, signal, untracked, viewChild } from '@angular/core';

import { I18n } from '../../i18n/i18n';
import { isMacPlatform } from '../../native/runtime';
import { UiStore } from '../../shell/ui.store';
import { NoteStore } from '../../stores/note-store';
import { PreferencesStore } from '../../stores/preferences.store';
import { FormatBarComponent } from '../../editor/format-bar.component';
import { ProsemirrorEditorComponent } from '../../editor/prosemirror-editor.component';
import { HlmButton } from '../../ui/button.directive';
import { UiIcon } from '../../ui/icon.component';
import { provideWorkspaceIcons } from './workspace-icons';

/** The content column: the open note's title and text, or a calm empty page. */
@Component({
  selector: 'app-note-area',
  imports: [HlmButton, UiIcon, FormatBarComponent, ProsemirrorEditorComponent],
  providers: [provideWorkspaceIcons()],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { class: 'flex h-full min-w-0 flex-col bg-background' },
  template: `
    @if (note(); as n) {
      <header class="flex h-12 shrink-0 items-center gap-1 px-3" [class.pl-14]="!mobile() && panelsHidden()">
        @if (mobile()) {
          <button hlmBtn variant="ghost" size="icon" type="button" data-testid="back-to-list" [attr.aria-label]="t('app.revisionBanner.back')" (click)="ui.setMobilePanel('list')">
            <ui-icon name="back" />
          </button>
        }
        <span class="flex-1 truncate text-xs text-muted-foreground" data-testid="save-state">{{ saveState() }}</span>
        <button hlmBtn variant="ghost" size="icon-sm" type="button" data-testid="open-history" [attr.aria-label]="t('app.editor.versionHistory')" [title]="t('app.editor.versionHistory')" (click)="toggleHistory(n.id)">
          <ui-icon name="history" [size]="16" />
        </button>
        <button hlmBtn variant="ghost" size="icon-sm" type="button" data-testid="open-info" [attr.aria-label]="t('app.editor.noteInfo')" [title]="t('app.editor.noteInfo')" (click)="ui.toggleInfoPanel()">
          <ui-icon name="infoCircle" [size]="16" />
        </button>
      </header>
      @if (notes.previewingRevision(); as rev) {
        <div class="mx-3 mb-1 flex items-center gap-2 rounded-lg border border-primary/30 bg-primary/5 px-3 py-2 text-sm" data-testid="revision-preview">
          <ui-icon name="history" [size]="15" class="text-primary" />
          <span class="min-w-0 flex-1 truncate">{{ t('app.revisionBanner.viewing') }} {{ revisionDate(rev.createdAt) }}@if (rev.editedByName) { {{ t('app.revisionBanner.by') }} {{ rev.editedByName }}}</span>
          <button hlmBtn variant="ghost" size="sm" type="button" (click)="notes.clearPreview()">{{ t('app.revisionBanner.back') }}</button>
        </div>
      }
      <div class="note-content-scroll min-h-0 flex-1 overflow-y-auto">
        @if (notes.previewingRevision(); as rev) {
          <article class="mx-auto w-full px-4 pb-24 pt-6 sm:px-8 lg:px-10" [style.max-width]="prefs.contentMaxWidth()">
            <h1 class="text-3xl font-bold tracking-tight">{{ rev.title || n.title }}</h1>
            <div class="mt-4 whitespace-pre-wrap leading-relaxed text-foreground/90" [style.font-size.px]="prefs.editorFontSize()">{{ rev.content }}</div>
          </article>
        } @else {
        <article class="mx-auto flex min-h-full w-full flex-col pt-6" [style.max-width]="prefs.contentMaxWidth()">
          <input
            #title
            data-testid="note-title-input"
            class="w-full bg-transparent px-4 text-3xl font-bold tracking-tight outline-none placeholder:text-muted-foreground/50 sm:px-8 lg:px-10"
            [placeholder]="t('app.editor.untitled')"
            [value]="n.title"
            [readOnly]="n.sharedPermission === 'view'"
            (input)="notes.updateNote(n.id, { title: title.value })"
            (keydown.enter)="$event.preventDefault(); focusEditor()"
          />
          @if (ui.formatBarVisible() && n.sharedPermission !== 'view') {
            <app-format-bar class="sticky top-0 z-10 mt-3" [editorState]="editor()?.editorState() ?? null" [view]="editor()?.getView() ?? null" />
          }
          <!-- One editor per note: a fresh state, so undo never reaches into another note. -->
          @for (open of [n.id]; track open) {
            <app-prosemirror-editor
              data-testid="note-body"
              class="block flex-1"
              [content]="editorContent()"
              [readonly]="n.sharedPermission === 'view'"
              (contentChange)="edited(n.id, $event)"
            />
          }
        </article>
        }
      </div>
    } @else {
      <div class="flex h-full flex-col items-center justify-center gap-3 px-8 text-center" data-testid="note-empty">
        @if (mobile()) {
          <button hlmBtn variant="ghost" size="icon" type="button" class="absolute left-2 top-2" [attr.aria-label]="t('app.revisionBanner.back')" (click)="ui.setMobilePanel('list')">
            <ui-icon name="back" />
          </button>
        }
        <span class="flex size-16 items-center justify-center rounded-2xl bg-muted text-muted-foreground"><ui-icon name="notebook" [size]="30" /></span>
        <p class="text-lg font-semibold tracking-tight">{{ t('app.editor.emptyTitle') }}</p>
        <p class="text-sm text-muted-foreground">
          {{ t('app.editor.emptySubtitle') }} <kbd class="rounded border bg-muted px-1.5 py-0.5 font-mono text-xs">{{ modKey }}N</kbd>
        </p>
      </div>
    }
  `,
})
export class NoteArea {
  protected readonly notes = inject(NoteStore);
  protected readonly ui = inject(UiStore);
  protected readonly prefs = inject(PreferencesStore);
  private readonly i18n = inject(I18n);
  private readonly titleInput = viewChild<ElementRef<HTMLInputElement>>('title');
  protected readonly editor = viewChild(ProsemirrorEditorComponent);
  protected readonly mobile = this.ui.isMobile;
  protected readonly note = this.notes.currentNote;
  protected readonly modKey = isMacPlatform(typeof navigator === 'undefined' ? undefined : navigator) ? '⌘' : 'Ctrl+';
  protected readonly panelsHidden = computed(() => !this.ui.sidebarVisible() && !this.ui.noteListVisible());
  protected readonly saveState = computed(() => {
    if (this.notes.isAutoSaving()) return this.t('app.editor.saving');
    return this.notes.hasUnsavedChanges() ? this.t('app.editor.unsaved') : this.t('app.editor.saved');
  });

  /** What the editor is given: the note as opened, and later changes that did not come from the editor itself. */
  protected readonly editorContent = signal('');
  private shownId: string | null = null;
  private lastEmitted: string | null = null;

  constructor() {
    effect(() => {
      const note = this.note();
      untracked(() => {
        const id = note?.id ?? null;
        const content = note?.content ?? '';
        if (id !== this.shownId) {
          this.shownId = id;
          this.lastEmitted = null;
          this.editorContent.set(content);
        } else if (content !== this.lastEmitted && content !== this.editorContent()) {
          this.editorContent.set(content);
        }
      });
    });
    // A new note takes the focus in its title.
    effect(() => {
      const id = this.notes.pendingFocusNoteId();
      const input = this.titleInput();
      if (!id || !input || this.note()?.id !== id) return;
      untracked(() => {
        input.nativeElement.focus();
        this.notes.consumePendingFocus(id);
      });
    });
    // The note being left is saved at once rather than after the pause.
    let openId: string | null = null;
    effect(() => {
      const id = this.notes.currentNoteId();
      untracked(() => {
        if (openId && openId !== id) this.notes.flushPendingSave();
        openId = id;
      });
    });
  }

  protected t(key: string): string {
    return this.i18n.t(key);
  }

  protected edited(id: string, markdown: string): void {
    this.lastEmitted = markdown;
    this.notes.updateNote(id, { content: markdown });
  }

  protected focusEditor(): void {
    this.editor()?.focus();
  }

  protected revisionDate(at: string): string {
    const ms = Date.parse(at);
    return Number.isFinite(ms) ? new Intl.DateTimeFormat(this.i18n.locale(), { dateStyle: 'medium', timeStyle: 'short' }).format(ms) : '';
  }

  protected toggleHistory(id: string): void {
    if (!this.ui.historyPanelOpen()) void this.notes.loadRevisions(id);
    else this.notes.clearRevisionState();
    this.ui.toggleHistoryPanel();
  }
}
