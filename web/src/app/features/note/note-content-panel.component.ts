import { NgTemplateOutlet } from '@angular/common';
import {
  ChangeDetectionStrategy,
  Component,
  computed,
  DestroyRef,
  effect,
  ElementRef,
  inject,
  signal,
  untracked,
  viewChild,
} from '@angular/core';
import { ArrowLeft, Download, FileText, History, Info, Link, Mail, MailOpen, Maximize2, Minimize2, Share2, Sparkles, Trash2, WifiOff } from 'lucide';

import { Authz } from '../../auth/authz';
import { FormatBarComponent } from '../../editor/format-bar.component';
import { ProsemirrorEditorComponent } from '../../editor/prosemirror-editor.component';
import { TocComponent } from '../../editor/toc.component';
import { I18n } from '../../i18n/i18n';
import { Haptics } from '../../native/haptics';
import { NetworkService } from '../../native/network.service';
import { isMacPlatform, runtimeKind } from '../../native/runtime';
import { ToastService } from '../../shell/toast.service';
import { UiStore } from '../../shell/ui.store';
import { AuthStore } from '../../stores/auth.store';
import { NoteStore } from '../../stores/note-store';
import { PreferencesStore } from '../../stores/preferences.store';
import type { Revision } from '../../stores/records';
import { HlmButton } from '../../ui/button.directive';
import { UiIcon } from '../../ui/icon.component';
import { outlineGlyph, provideChildIcons } from '../../ui/icons';
import { EngagementTracker } from './engagement-tracker';
import { NOTE_LINK_ORIGIN, noteLink, SHARE_DIALOG } from './note-actions';
import { downloadInBrowser, saveWithDesktopDialog } from './note-files';
import { markdownFileName, relativeTime } from './note-text';
import { PdfExport } from './pdf-export';
import { RevisionCompare } from './revision-compare.component';
import { RevisionPreviewBanner } from './revision-preview-banner.component';

const LINK_COPIED_MS = 1_500;
const RESTORE_TOAST_MS = 3_000;
const CLOCK_TICK_MS = 30_000;

const NOTE_ICONS = Object.freeze({
  back: outlineGlyph(ArrowLeft),
  download: outlineGlyph(Download),
  filePdf: outlineGlyph(FileText),
  history: outlineGlyph(History),
  infoCircle: outlineGlyph(Info),
  link: outlineGlyph(Link),
  mail: outlineGlyph(Mail),
  mailOpen: outlineGlyph(MailOpen),
  focusOn: outlineGlyph(Maximize2),
  focusOff: outlineGlyph(Minimize2),
  share: outlineGlyph(Share2),
  sparkles: outlineGlyph(Sparkles),
  trash: outlineGlyph(Trash2),
  wifiOff: outlineGlyph(WifiOff),
});

/**
 * The open note: its title, text and footer, its action menu, and a revision picked in the history panel shown
 * in its place (read-only) or beside it.
 */
@Component({
  selector: 'app-note-content-panel',
  imports: [NgTemplateOutlet, HlmButton, UiIcon, FormatBarComponent, ProsemirrorEditorComponent, TocComponent, RevisionPreviewBanner, RevisionCompare],
  providers: [provideChildIcons(NOTE_ICONS)],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { class: 'relative flex h-full min-w-0 flex-col bg-background', '(document:click)': 'closeMenu()' },
  styles: `
    .menu-item { display: flex; width: 100%; align-items: center; gap: 0.625rem; border-radius: 0.375rem; padding: 0.4rem 0.6rem; text-align: left; font-size: 0.875rem; }
    .menu-item:hover:not(:disabled) { background: var(--accent); color: var(--accent-foreground); }
    .menu-item:disabled { opacity: 0.6; cursor: default; }
    .skeleton { border-radius: 0.375rem; background: color-mix(in oklab, var(--muted-foreground) 14%, transparent); animation: pulse 1.6s ease-in-out infinite; }
    @keyframes pulse { 50% { opacity: 0.55; } }
  `,
  template: `
    @if (ui.focusMode() && !previewing() && !compareMode()) {
      <button hlmBtn variant="outline" size="icon-sm" type="button" class="absolute left-3 top-3 z-20 bg-background/80 backdrop-blur" data-testid="exit-focus-mode"
        [title]="t('app.editor.exitFocusMode')" [attr.aria-label]="t('app.editor.exitFocusMode')" (click)="ui.toggleFocusMode()">
        <ui-icon name="focusOff" [size]="16" />
      </button>
    }
    @if (note(); as n) {
      @if (!previewing() && !compareMode()) {
        @if (mobile()) {
          <header class="flex h-12 shrink-0 items-center gap-1 border-b px-2" #header>
            <button hlmBtn variant="ghost" size="icon" type="button" data-testid="back-to-list" [attr.aria-label]="t('app.revisionBanner.back')" (click)="backToList()">
              <ui-icon name="back" />
            </button>
            <span class="min-w-0 flex-1 truncate text-sm font-semibold transition-opacity" [class.opacity-0]="!showMiniTitle()" data-testid="mini-title">{{ n.title || t('app.editor.untitled') }}</span>
            @if (saveState(); as s) { <span class="text-xs text-muted-foreground" data-testid="save-state">{{ s }}</span> }
            <ng-container *ngTemplateOutlet="menuButton" />
          </header>
        } @else {
          <div class="absolute right-3 z-20 flex items-center gap-0.5 rounded-lg bg-background/80 px-1 py-0.5 backdrop-blur" [class.top-2]="!readOnly()" [class.top-9]="readOnly()" #header>
            @if (saveState(); as s) { <span class="px-2 text-xs text-muted-foreground" data-testid="save-state">{{ s }}</span> }
            @if (!network.isOnline()) {
              <span class="flex size-8 items-center justify-center text-amber-600 dark:text-amber-400" data-testid="offline-indicator-inline" [title]="t('app.shell.offline')" [attr.aria-label]="t('app.shell.offline')" role="img">
                <ui-icon name="wifiOff" [size]="15" />
              </span>
            }
            <button hlmBtn variant="ghost" size="icon-sm" type="button" data-testid="focus-mode" [title]="t('app.editor.focusMode')" [attr.aria-label]="t('app.editor.focusMode')" (click)="ui.toggleFocusMode()">
              <ui-icon name="focusOn" [size]="15" />
            </button>
            <button hlmBtn variant="ghost" size="icon-sm" type="button" data-testid="open-info" [class.bg-accent]="ui.infoPanelOpen()" [attr.aria-pressed]="ui.infoPanelOpen()"
              [title]="t('app.editor.noteInfo')" [attr.aria-label]="t('app.editor.noteInfo')" (click)="ui.toggleInfoPanel()">
              <ui-icon name="infoCircle" [size]="15" />
            </button>
            <ng-container *ngTemplateOutlet="menuButton" />
          </div>
        }
      }

      @if (compareMode() && previewedRevision(); as rev) {
        <app-revision-compare [before]="rev.content ?? ''" [after]="stash() ?? n.content" [isMobile]="mobile()" (restore)="restore()" (back)="compareMode.set(false)" />
      } @else {
        @if (previewedRevision(); as rev) {
          <app-revision-preview-banner data-testid="revision-preview" [revision]="rev" (restore)="restore()" (compare)="compareMode.set(true)" (back)="leavePreview()" />
        }
        @if (readOnly()) {
          <div class="shrink-0 border-b bg-muted/60 px-4 py-1.5 text-center text-xs text-muted-foreground" data-testid="read-only-bar">{{ t('app.editor.readOnly') }}</div>
        }
        <div class="note-content-scroll min-h-0 flex-1 overflow-y-auto" #scroller (scroll)="scrolled()">
          <article class="mx-auto flex min-h-full w-full flex-col pb-10 pt-12" [style.max-width]="prefs.contentMaxWidth()">
            <!-- The editor insets its own text; the title lines up with it. -->
            <div class="px-4 sm:px-8 lg:px-10" #titleArea>
              <textarea
                #title
                rows="1"
                spellcheck="false"
                data-testid="note-title-input"
                class="block w-full resize-none overflow-hidden bg-transparent text-3xl font-bold leading-tight tracking-tight outline-none placeholder:text-muted-foreground/50"
                [placeholder]="t('app.editor.untitled')"
                [value]="n.title"
                [readOnly]="readOnly() || previewing()"
                (input)="titleInput(n.id, title)"
                (keydown.enter)="titleEnter($event)"
              ></textarea>
              @if (n.isCompiledTruth) {
                <span class="mt-2 inline-flex items-center gap-1 rounded-full bg-primary/10 px-2.5 py-0.5 text-xs font-medium text-primary" data-testid="living-document" [title]="t('app.editor.livingDocumentTooltip')">
                  <ui-icon name="sparkles" [size]="12" /> {{ t('app.editor.livingDocument') }}
                </span>
              }
            </div>
            <app-toc class="mt-2 px-4 sm:px-8 lg:px-10" [editorView]="editor()?.getView() ?? null" [doc]="editor()?.editorState()?.doc ?? null" [focusMode]="ui.focusMode()" />
            <!-- One editor per note: a fresh state, so undo never reaches into another note. -->
            @for (open of [n.id]; track open) {
              <app-prosemirror-editor
                data-testid="note-body"
                class="block flex-1"
                [noteId]="open"
                [content]="editorContent()"
                [readonly]="editorLocked()"
                (contentChange)="edited(open, $event)"
              />
            }
          </article>
        </div>
        <footer class="shrink-0 border-t bg-background">
          @if (ui.formatBarVisible() && !readOnly() && !previewing()) {
            <app-format-bar [editorState]="editor()?.editorState() ?? null" [view]="editor()?.getView() ?? null" />
          }
          <div class="flex items-center gap-3 px-4 py-1.5 text-xs text-muted-foreground" data-testid="note-footer">
            <span data-testid="word-count">{{ wordCountText() }}</span>
            <span class="min-w-0 flex-1 truncate" data-testid="attribution">{{ attribution() }}</span>
            @if (n.editSource === 'mcp') {
              <span class="rounded-full border px-2 py-0.5 text-[10px] font-medium uppercase tracking-wide" data-testid="via-mcp">{{ t('app.editor.viaMcp') }}</span>
            }
          </div>
        </footer>
      }

      @if (restoreToast()) {
        <div class="pointer-events-none absolute inset-x-0 bottom-14 z-30 flex justify-center" role="status">
          <span class="rounded-full bg-foreground px-4 py-1.5 text-sm font-medium text-background shadow-lg" data-testid="version-restored">{{ t('app.editor.versionRestored') }}</span>
        </div>
      }

      <ng-template #menuButton>
        <div class="relative">
          <button hlmBtn variant="ghost" size="icon-sm" type="button" data-testid="note-menu" aria-haspopup="menu" [attr.aria-expanded]="menuOpen()"
            [title]="t('app.editor.noteActions')" [attr.aria-label]="t('app.editor.noteActions')" (click)="toggleMenu($event)">
            <ui-icon name="dotsThree" [size]="16" />
          </button>
          @if (menuOpen()) {
            <div class="absolute right-0 top-9 z-40 w-60 rounded-lg border bg-popover p-1 text-popover-foreground shadow-lg" role="menu" data-testid="note-menu-list" (click)="$event.stopPropagation()">
              <button type="button" role="menuitem" class="menu-item" data-testid="menu-download-md" (click)="downloadMarkdown()">
                <ui-icon name="download" [size]="15" /> {{ t('app.editor.downloadMd') }}
              </button>
              <button type="button" role="menuitem" class="menu-item" data-testid="menu-export-pdf" [disabled]="isExportingPdf()" (click)="exportPdf()">
                @if (isExportingPdf()) {
                  <ui-icon name="spinnerGap" [size]="15" class="animate-spin" /> {{ t('app.editor.exportingPdf') }}
                } @else {
                  <ui-icon name="filePdf" [size]="15" /> {{ t('app.editor.exportPdf') }}
                }
              </button>
              @if (canShare()) {
                <button type="button" role="menuitem" class="menu-item" data-testid="menu-share" (click)="share()">
                  <ui-icon name="share" [size]="15" /> {{ t('app.editor.share') }}
                </button>
              }
              <button type="button" role="menuitem" class="menu-item" data-testid="menu-copy-link" (click)="copyLink()">
                <ui-icon [name]="linkCopied() ? 'check' : 'link'" [size]="15" /> {{ linkCopied() ? t('app.editor.copied') : t('app.editor.copyLink') }}
              </button>
              <button type="button" role="menuitem" class="menu-item" data-testid="menu-version-history" (click)="openHistory()">
                <ui-icon name="history" [size]="15" /> {{ t('app.editor.versionHistory') }}
              </button>
              <button type="button" role="menuitem" class="menu-item" data-testid="menu-note-info" (click)="ui.toggleInfoPanel(); closeMenu()">
                <ui-icon name="infoCircle" [size]="15" /> {{ t('app.editor.noteInfo') }}
              </button>
              <button type="button" role="menuitem" class="menu-item" data-testid="menu-read-state" (click)="toggleReadState()">
                <ui-icon [name]="isRead() ? 'mail' : 'mailOpen'" [size]="15" /> {{ isRead() ? t('app.editor.markAsUnread') : t('app.editor.markAsRead') }}
              </button>
              @if (canUpdate()) {
                <button type="button" role="menuitem" class="menu-item" data-testid="menu-living-document" (click)="toggleLivingDocument()">
                  <ui-icon name="sparkles" [size]="15" /> {{ n.isCompiledTruth ? t('app.editor.unmarkLivingDocument') : t('app.editor.markAsLivingDocument') }}
                </button>
              }
              @if (canDelete()) {
                <div class="-mx-1 my-1 h-px bg-border" role="separator"></div>
                <button type="button" role="menuitem" class="menu-item text-destructive" data-testid="menu-delete" (click)="deleteNote()">
                  <ui-icon name="trash" [size]="15" /> {{ confirmingDelete() ? t('app.editor.confirmDelete') : t('app.editor.delete') }}
                </button>
              }
            </div>
          }
        </div>
      </ng-template>
    } @else if (notes.isLoadingNote()) {
      <div class="mx-auto w-full max-w-3xl px-10 pt-14" data-testid="note-skeleton" aria-busy="true">
        <div class="skeleton h-8" style="width: 70%"></div>
        @for (group of skeletonGroups; track $index) {
          <div class="mt-8 space-y-3">
            @for (w of group; track $index) { <div class="skeleton h-3.5" [style.width.%]="w"></div> }
          </div>
        }
      </div>
    } @else {
      <div class="flex h-full flex-col items-center justify-center gap-3 px-8 text-center" data-testid="note-empty">
        @if (mobile()) {
          <button hlmBtn variant="ghost" size="icon" type="button" class="absolute left-2 top-2" [attr.aria-label]="t('app.revisionBanner.back')" (click)="ui.setMobilePanel('list')">
            <ui-icon name="back" />
          </button>
        }
        <svg width="120" height="96" viewBox="0 0 120 96" fill="none" aria-hidden="true" class="text-muted-foreground/40">
          <rect x="22" y="10" width="64" height="80" rx="8" stroke="currentColor" stroke-width="2" />
          <rect x="34" y="6" width="64" height="80" rx="8" class="fill-background" stroke="currentColor" stroke-width="2" />
          <path d="M46 28h40M46 40h32M46 52h36M46 64h20" stroke="currentColor" stroke-width="2" stroke-linecap="round" />
          <circle cx="98" cy="74" r="10" class="fill-primary/15" stroke="currentColor" stroke-width="2" />
        </svg>
        <p class="text-lg font-semibold tracking-tight">{{ t('app.editor.emptyTitle') }}</p>
        <p class="text-sm text-muted-foreground">
          {{ t('app.editor.emptySubtitle') }} <kbd class="rounded border bg-muted px-1.5 py-0.5 font-mono text-xs">{{ modKey }}N</kbd>
        </p>
        <p class="text-xs text-muted-foreground/80">
          <kbd class="rounded border bg-muted px-1 py-0.5 font-mono">{{ modKey }}K</kbd> {{ t('app.editor.search') }} ·
          <kbd class="rounded border bg-muted px-1 py-0.5 font-mono">{{ modKey }}{{ shiftKey }}F</kbd> {{ t('app.editor.focus') }}
        </p>
      </div>
    }
  `,
})
export class NoteContentPanel {
  protected readonly notes = inject(NoteStore);
  protected readonly ui = inject(UiStore);
  protected readonly prefs = inject(PreferencesStore);
  protected readonly network = inject(NetworkService);
  private readonly authz = inject(Authz);
  private readonly authStore = inject(AuthStore);
  private readonly i18n = inject(I18n);
  private readonly toast = inject(ToastService);
  private readonly haptics = inject(Haptics);
  private readonly pdf = inject(PdfExport);
  private readonly tracker = inject(EngagementTracker);
  private readonly shareDialog = inject(SHARE_DIALOG);
  private readonly linkOrigin = inject(NOTE_LINK_ORIGIN);

  protected readonly editor = viewChild(ProsemirrorEditorComponent);
  private readonly titleField = viewChild<ElementRef<HTMLTextAreaElement>>('title');
  private readonly scroller = viewChild<ElementRef<HTMLElement>>('scroller');
  private readonly titleArea = viewChild<ElementRef<HTMLElement>>('titleArea');
  private readonly header = viewChild<ElementRef<HTMLElement>>('header');

  protected readonly note = this.notes.currentNote;
  protected readonly mobile = this.ui.isMobile;
  protected readonly mac = isMacPlatform(typeof navigator === 'undefined' ? undefined : navigator);
  protected readonly modKey = this.mac ? '⌘' : 'Ctrl+';
  protected readonly shiftKey = this.mac ? '⇧' : 'Shift+';
  protected readonly skeletonGroups = [[95, 88, 92, 60], [98, 84, 90, 55], [93, 75]];

  protected readonly menuOpen = signal(false);
  protected readonly confirmingDelete = signal(false);
  protected readonly linkCopied = signal(false);
  protected readonly isExportingPdf = signal(false);
  protected readonly showMiniTitle = signal(false);
  protected readonly compareMode = signal(false);
  protected readonly restoreToast = signal(false);
  /** A revision is shown in the editor in place of the note. */
  protected readonly previewing = signal(false);
  /** The note's own text while a revision is shown; put back when the preview ends or a restore fails. */
  protected readonly stash = signal<string | null>(null);
  /** The revision restore under way: the editor stays locked until the service has answered. */
  private readonly restoring = signal(false);
  /** What the editor is given: the note as opened, later changes that did not come from it, or a revision. */
  protected readonly editorContent = signal('');
  private readonly clock = signal(Date.now());

  protected readonly canUpdate = this.authz.canSignal('wexly:notes.update');
  protected readonly canDelete = this.authz.canSignal('wexly:notes.delete');
  private readonly canManageShares = this.authz.canSignal('wexly:shares.manage');
  protected readonly canShare = computed(() => this.shareDialog !== null && this.canManageShares());
  protected readonly readOnly = computed(() => this.note()?.sharedPermission === 'view' || !this.canUpdate());
  protected readonly editorLocked = computed(() => this.readOnly() || this.previewing() || this.restoring());
  protected readonly isRead = computed(() => (this.note()?.readState ?? 'read') === 'read');
  protected readonly previewedRevision = computed<Revision | null>(() => (this.previewing() ? this.notes.previewingRevision() : null));

  protected readonly saveState = computed(() => {
    if (this.notes.isAutoSaving()) return this.t('app.editor.saving');
    if (this.notes.hasUnsavedChanges()) return this.t('app.editor.unsaved');
    return !this.mobile() && this.note()?.content ? this.t('app.editor.saved') : '';
  });

  protected readonly wordCountText = computed(() => {
    const n = this.note()?.wordCount ?? 0;
    return `${n} ${n === 1 ? this.t('app.editor.word') : this.t('app.editor.words')}`;
  });

  protected readonly attribution = computed(() => {
    const note = this.note();
    if (!note) return '';
    const time = relativeTime(note.updatedAt, this.clock(), (k, p) => this.i18n.t(k, p));
    const me = this.authStore.user()?.id;
    if (!note.lastEditedByUserId || note.lastEditedByUserId === me) return this.i18n.t('app.editor.savedAgo', { time });
    return this.i18n.t('app.editor.editedByAgo', { name: note.lastEditedByName || this.t('app.infoPanel.unknown'), time });
  });

  private shownId: string | null = null;
  private lastEmitted: string | null = null;
  private linkTimer: ReturnType<typeof setTimeout> | null = null;
  private restoreTimer: ReturnType<typeof setTimeout> | null = null;
  private scrollFrame = 0;

  constructor() {
    this.followNote();
    this.followPreview();
    this.followFocusRequest();

    // The engagement tracker follows the open note; every switch sends the previous note's last report.
    effect(() => {
      const id = this.notes.currentNoteId();
      untracked(() => {
        if (id) this.tracker.startTracking(id, this.note()?.wordCount ?? 0);
        else this.tracker.stopTracking();
      });
    });
    // The title grows to its text whenever another note comes in.
    effect(() => {
      this.notes.currentNoteId();
      const field = this.titleField();
      if (field) requestAnimationFrame(() => growToContent(field.nativeElement));
    });

    const onResize = () => this.scrolled();
    window.addEventListener('resize', onResize);
    const tick = setInterval(() => this.clock.set(Date.now()), CLOCK_TICK_MS);
    inject(DestroyRef).onDestroy(() => {
      window.removeEventListener('resize', onResize);
      clearInterval(tick);
      cancelAnimationFrame(this.scrollFrame);
      for (const timer of [this.linkTimer, this.restoreTimer]) if (timer) clearTimeout(timer);
      this.tracker.stopTracking();
    });
  }

  protected t(key: string): string {
    return this.i18n.t(key);
  }

  // ---- the note and its text ------------------------------------------------------------------

  private followNote(): void {
    effect(() => {
      const note = this.note();
      untracked(() => {
        const id = note?.id ?? null;
        const content = note?.content ?? '';
        if (id !== this.shownId) {
          const left = this.shownId;
          this.shownId = id;
          this.lastEmitted = null;
          this.resetPreviewState();
          if (left) {
            // The note being left is saved at once rather than after the pause, and its revision is put away.
            this.notes.flushPendingSave();
            if (this.notes.previewingRevision()) this.notes.clearPreview();
          }
          this.editorContent.set(content);
          this.menuOpen.set(false);
          this.confirmingDelete.set(false);
          this.showMiniTitle.set(false);
        } else if (this.previewing() || this.restoring()) {
          // A change of the note arriving during a preview is what the preview will return to.
          this.stash.set(content);
        } else if (content !== this.lastEmitted && content !== this.editorContent()) {
          this.editorContent.set(content);
        }
      });
    });
  }

  protected edited(noteId: string, markdown: string): void {
    if (this.previewing() || this.restoring() || this.readOnly()) return;
    if (noteId !== this.note()?.id) return;
    this.lastEmitted = markdown;
    this.notes.updateNote(noteId, { content: markdown });
  }

  protected titleInput(noteId: string, field: HTMLTextAreaElement): void {
    growToContent(field);
    if (this.readOnly() || this.previewing()) return;
    this.notes.updateNote(noteId, { title: field.value });
  }

  protected titleEnter(event: Event): void {
    if ((event as KeyboardEvent).shiftKey) return;
    event.preventDefault();
    this.editor()?.focus();
  }

  private followFocusRequest(): void {
    effect(() => {
      const id = this.notes.pendingFocusNoteId();
      const note = this.note();
      if (!id || note?.id !== id) return;
      untracked(() => {
        if (this.readOnly()) {
          this.notes.consumePendingFocus(id);
          return;
        }
        requestAnimationFrame(() => {
          if (this.notes.pendingFocusNoteId() !== id) return;
          const field = this.titleField()?.nativeElement;
          if (field) {
            field.focus({ preventScroll: true });
            field.setSelectionRange(0, 0);
          }
          this.notes.consumePendingFocus(id);
        });
      });
    });
  }

  // ---- revisions ------------------------------------------------------------------------------

  private followPreview(): void {
    effect(() => {
      const rev = this.notes.previewingRevision();
      untracked(() => {
        if (this.restoring()) return;
        if (rev) {
          if (!this.previewing()) {
            this.stash.set(this.note()?.content ?? '');
            this.previewing.set(true);
          }
          this.editorContent.set(rev.content ?? '');
        } else if (this.previewing()) {
          this.endPreview();
        }
      });
    });
  }

  /** The note's own text back in the editor, editable again. */
  private endPreview(): void {
    const own = this.stash() ?? this.note()?.content ?? '';
    this.resetPreviewState();
    this.editorContent.set(own);
  }

  private resetPreviewState(): void {
    this.previewing.set(false);
    this.stash.set(null);
    this.compareMode.set(false);
  }

  protected leavePreview(): void {
    this.endPreview();
    this.notes.clearPreview();
  }

  /**
   * Restores the previewed revision. The editor stays locked on the revision until the service answers: on
   * success it shows the restored note, on failure the note's own text again, so the revision's text can never
   * become an edit of the note by accident.
   */
  protected async restore(): Promise<void> {
    const note = this.note();
    const rev = this.notes.previewingRevision();
    if (!note || !rev || this.restoring()) return;
    this.compareMode.set(false);
    this.restoring.set(true);
    let ok = false;
    try {
      ok = await this.notes.restoreRevision(note.id, rev.content ?? '', rev.title ?? note.title);
    } finally {
      this.restoring.set(false);
    }
    if (this.note()?.id !== note.id) return;
    if (!ok) {
      this.leavePreview();
      this.toast.error(this.t('app.editor.restoreFailed'));
      return;
    }
    this.resetPreviewState();
    this.lastEmitted = null;
    this.editorContent.set(this.note()?.content ?? rev.content ?? '');
    this.ui.closeHistoryPanel();
    this.restoreToast.set(true);
    if (this.restoreTimer) clearTimeout(this.restoreTimer);
    this.restoreTimer = setTimeout(() => this.restoreToast.set(false), RESTORE_TOAST_MS);
  }

  // ---- the menu -------------------------------------------------------------------------------

  protected toggleMenu(event: Event): void {
    event.stopPropagation();
    if (this.menuOpen()) {
      this.closeMenu();
      return;
    }
    void this.haptics.light();
    this.menuOpen.set(true);
  }

  protected closeMenu(): void {
    this.menuOpen.set(false);
    this.confirmingDelete.set(false);
  }

  protected async downloadMarkdown(): Promise<void> {
    const note = this.note();
    this.closeMenu();
    if (!note) return;
    try {
      if (runtimeKind() === 'desktop') {
        await saveWithDesktopDialog(markdownFileName(note.title, true), { name: 'Markdown', extension: 'md' }, note.content);
      } else {
        downloadInBrowser(new Blob([note.content], { type: 'text/markdown' }), markdownFileName(note.title));
      }
    } catch (e) {
      console.error('[wexly] Markdown download failed', e);
      this.toast.error(this.t('app.editor.downloadMdFailed'));
    }
  }

  protected async exportPdf(): Promise<void> {
    const note = this.note();
    if (!note || this.isExportingPdf()) return;
    this.isExportingPdf.set(true);
    try {
      await this.pdf.exportNoteToPdf(note.id, note.title);
    } finally {
      this.isExportingPdf.set(false);
      this.closeMenu();
    }
  }

  protected share(): void {
    const note = this.note();
    this.closeMenu();
    if (note) this.shareDialog?.open(note.id);
  }

  protected async copyLink(): Promise<void> {
    const note = this.note();
    this.closeMenu();
    if (!note) return;
    const link = noteLink(note.id, this.linkOrigin, window.location.origin);
    try {
      await navigator.clipboard.writeText(link);
      console.info('[wexly] note link copied', link);
      void this.haptics.success();
      this.linkCopied.set(true);
      if (this.linkTimer) clearTimeout(this.linkTimer);
      this.linkTimer = setTimeout(() => this.linkCopied.set(false), LINK_COPIED_MS);
      this.toast.success(this.t('app.editor.linkCopiedToClipboard'));
    } catch (e) {
      console.error('[wexly] could not copy the note link', e);
      this.toast.error(this.t('app.editor.copyLinkFailed'));
    }
  }

  protected openHistory(): void {
    const note = this.note();
    this.closeMenu();
    if (!note) return;
    void this.notes.loadRevisions(note.id);
    this.ui.openHistoryPanel();
  }

  protected toggleReadState(): void {
    const note = this.note();
    this.closeMenu();
    if (note) void this.notes.updateReadState(note.id, this.isRead() ? 'unread' : 'read');
  }

  protected toggleLivingDocument(): void {
    const note = this.note();
    this.closeMenu();
    if (note) void this.notes.toggleCompiledTruth(note.id);
  }

  protected deleteNote(): void {
    const note = this.note();
    if (!note) return;
    if (!this.confirmingDelete()) {
      this.confirmingDelete.set(true);
      return;
    }
    this.closeMenu();
    void this.notes.deleteNote(note.id);
  }

  // ---- narrow screens and scrolling -----------------------------------------------------------

  protected backToList(): void {
    this.notes.flushPendingSave();
    this.ui.setMobilePanel('list');
  }

  protected scrolled(): void {
    const scroller = this.scroller()?.nativeElement;
    if (!scroller) return;
    const range = scroller.scrollHeight - scroller.clientHeight;
    if (range > 0) this.tracker.reportScrollDepth(scroller.scrollTop / range);
    if (!this.mobile() || this.scrollFrame) return;
    this.scrollFrame = requestAnimationFrame(() => {
      this.scrollFrame = 0;
      const area = this.titleArea()?.nativeElement;
      const header = this.header()?.nativeElement;
      if (!area || !header) return;
      this.showMiniTitle.set(area.getBoundingClientRect().bottom < header.getBoundingClientRect().bottom - 1);
    });
  }
}

function growToContent(field: HTMLTextAreaElement): void {
  field.style.height = 'auto';
  field.style.height = `${field.scrollHeight}px`;
}
