import { ScrollingModule } from '@angular/cdk/scrolling';
import { NgTemplateOutlet } from '@angular/common';
import { ChangeDetectionStrategy, Component, computed, effect, inject, signal, untracked, viewChild } from '@angular/core';
import { Router } from '@angular/router';

import { AppCanDirective } from '../../auth/app-can.directive';
import { AuthService } from '../../auth/auth.service';
import { Authz } from '../../auth/authz';
import { I18n } from '../../i18n/i18n';
import { Haptics } from '../../native/haptics';
import { isDesktopRuntime, isMacPlatform } from '../../native/runtime';
import { DialogService } from '../../shell/dialog.service';
import { ToastService } from '../../shell/toast.service';
import { UiStore } from '../../shell/ui.store';
import { NoteStore, type NoteFilter } from '../../stores/note-store';
import { ProjectStore } from '../../stores/project.store';
import type { NoteSummary } from '../../stores/records';
import { HlmButton } from '../../ui/button.directive';
import { UiIcon } from '../../ui/icon.component';
import { SHARE_DIALOG } from '../note/note-actions';
import {
  emptyState, importableFiles, initialsOf, isTrashView, noteMenu, ownerDisplayName, placeholderPreview,
  placeholderTitle, pullOffset, readingMinutes, sharingSegments, type NoteMenuAction,
} from './list-rules';
import { LongPressPreview, type LongPressAction } from './long-press-preview.component';
import { SearchResults } from './search-results.component';
import { NoteListLoader } from './note-list-loader';
import { NoteDeletion } from './note-deletion';
import { readImportFiles } from './read-files';
import { provideWorkspaceIcons } from './workspace-icons';
import { WorkspaceState, type MenuItem } from './workspace-state';

export const ROW_HEIGHT = 84;
export const NOTE_DRAG_TYPE = 'application/x-wexly-note';
const LONG_PRESS_MS = 500;
const LONG_PRESS_SLOP = 10;
const PULL_THRESHOLD = 60;
const PULL_SLOT = 56;
const PULL_ANIMATION_MS = 260;
const SWIPE_WIDTH = 192;

const TABS: readonly { filter: NoteFilter; label: string }[] = [
  { filter: 'all', label: 'app.noteList.filterAll' },
  { filter: 'mine', label: 'app.noteList.filterMine' },
  { filter: 'shared', label: 'app.noteList.filterShared' },
  { filter: 'unread', label: 'app.noteList.filterUnread' },
];

const MENU_ICONS: Readonly<Record<NoteMenuAction, string>> = {
  restore: 'undo', destroy: 'trash', 'batch-pin': 'pin', 'batch-move': 'folderMove', 'batch-delete': 'trash', pin: 'pin',
  'read-state': 'mailOpen', duplicate: 'copy', move: 'folderMove', 'curation-restore': 'undo', keep: 'bookmark',
  archive: 'archive', obsolete: 'history', delete: 'trash',
};

const EMPTY_ICONS = { search: 'magnifyingGlass', trash: 'trash', unread: 'checkAll', shared: 'users', inbox: 'inbox', none: 'notebook' } as const;

interface Row {
  readonly note: NoteSummary;
  readonly title: string;
  readonly untitled: boolean;
  readonly preview: string;
  readonly placeholderPreview: boolean;
  readonly meta: string;
  readonly pill: string[];
  readonly owner: { name: string; initials: string; avatar: string | null } | null;
  readonly dimmed: boolean;
}

/** The middle column: the notes of the current view with filters, selection, batch actions and menus. */
@Component({
  selector: 'app-note-list-panel',
  imports: [NgTemplateOutlet, ScrollingModule, HlmButton, UiIcon, AppCanDirective, LongPressPreview, SearchResults],
  providers: [provideWorkspaceIcons()],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { class: 'relative flex h-full min-h-0 flex-col bg-background' },
  template: `
    @if (mobile()) {
      <header class="flex h-14 shrink-0 items-center gap-1 border-b px-2">
        <button hlmBtn variant="ghost" size="icon" type="button" [attr.aria-label]="t('app.sidebar.openMenu')" (click)="openSideMenu()">
          <ui-icon name="menu" />
        </button>
        @if (searchExpanded()) {
          <ng-container *ngTemplateOutlet="searchField" />
        } @else {
          <h1 class="min-w-0 flex-1 truncate px-1 text-lg font-semibold" data-testid="list-title">{{ viewTitle() }}</h1>
          <button hlmBtn variant="ghost" size="icon" type="button" [attr.aria-label]="t('app.noteList.searchPlaceholder')" (click)="openSearch()">
            <ui-icon name="magnifyingGlass" />
          </button>
        }
      </header>
    }

    @if (!mobile() || (filter() === 'unread' && !searchExpanded())) {
      <div class="flex h-12 shrink-0 items-center gap-1 px-3" [class.border-b]="mobile()">
        @if (!mobile()) {
          @if (searchExpanded()) {
            <ng-container *ngTemplateOutlet="searchField" />
          } @else {
            <h1 class="min-w-0 flex-1 truncate text-[15px] font-semibold tracking-tight" data-testid="list-title">{{ viewTitle() }}</h1>
            <button hlmBtn variant="ghost" size="icon-sm" type="button" data-testid="search-button" [attr.aria-label]="t('app.noteList.searchPlaceholder')" [title]="t('app.noteList.searchPlaceholder')" (click)="openSearch()">
              <ui-icon name="magnifyingGlass" [size]="16" />
            </button>
          }
        } @else {
          <span class="flex-1"></span>
        }
        @if (filter() === 'unread' && !searchExpanded()) {
          <button hlmBtn variant="ghost" size="sm" type="button" data-testid="mark-all-read" (click)="markAllRead()">
            <ui-icon name="checkAll" [size]="15" />{{ t('app.noteList.markAllRead') }}
          </button>
        }
        @if (!mobile()) {
          <button *appCan="'wexly:notes.create'" hlmBtn variant="ghost" size="icon-sm" type="button" data-testid="new-note" [attr.aria-label]="t('app.noteList.newNote')" [title]="t('app.noteList.newNote') + ' (' + modKey + 'N)'" (click)="newNote()">
            <ui-icon name="filePlus" [size]="16" />
          </button>
        }
      </div>
    }

    <ng-template #searchField>
      <label class="flex h-9 min-w-0 flex-1 items-center gap-2 rounded-lg border bg-muted/40 px-2.5 focus-within:border-ring focus-within:ring-2 focus-within:ring-ring/30">
        <ui-icon name="magnifyingGlass" [size]="15" class="shrink-0 text-muted-foreground" />
        <input
          #search
          data-testid="list-search"
          class="min-w-0 flex-1 bg-transparent text-sm outline-none placeholder:text-muted-foreground"
          [placeholder]="t('app.noteList.searchPlaceholder')"
          [value]="query()"
          (input)="notes.setSearchQuery(search.value)"
          (keydown.escape)="closeSearch()"
          (blur)="searchBlurred()"
        />
        <button type="button" class="rounded p-0.5 text-muted-foreground hover:text-foreground" [attr.aria-label]="t('app.moveDialog.cancel')" (mousedown)="$event.preventDefault()" (click)="closeSearch()">
          <ui-icon name="x" [size]="14" />
        </button>
      </label>
    </ng-template>

    @if (view() === 'all' && !searchExpanded()) {
      <div class="flex shrink-0 items-center gap-1 overflow-x-auto px-3 pb-2" role="tablist" [class.pt-2]="mobile()">
        @for (tab of tabs; track tab.filter) {
          <button
            type="button"
            role="tab"
            [attr.aria-selected]="filter() === tab.filter"
            [attr.data-filter]="tab.filter"
            class="inline-flex h-7 shrink-0 items-center gap-1.5 rounded-full px-3 text-xs font-medium transition-colors"
            [class]="filter() === tab.filter ? 'bg-foreground text-background' : 'text-muted-foreground hover:bg-accent hover:text-foreground'"
            (click)="setFilter(tab.filter)"
          >
            {{ t(tab.label) }}
            @if (tab.filter === 'unread' && notes.unreadCount() > 0) {
              <span class="min-w-4 rounded-full bg-primary px-1 text-[10px] leading-4 text-primary-foreground">{{ notes.unreadCount() }}</span>
            }
          </button>
        }
      </div>
      @if (notes.archivedCount() > 0) {
        <button type="button" class="mx-3 mb-2 self-start text-xs text-muted-foreground hover:text-foreground" data-testid="toggle-archived" (click)="notes.toggleShowArchived()">
          {{ notes.showArchived() ? t('app.noteList.hideArchived') : t('app.noteList.showArchived') + ' (' + notes.archivedCount() + ')' }}
        </button>
      }
    }

    @if (selectionCount() > 1) {
      <div class="mx-3 mb-2 flex shrink-0 items-center gap-1 rounded-lg border bg-muted/60 px-2 py-1.5 text-sm" data-testid="selection-bar">
        <span class="flex-1 truncate pl-1 font-medium">{{ selectionCount() }} {{ t('app.noteList.selected') }}</span>
        @if (inTrash()) {
          <button *appCan="'wexly:notes.delete'" hlmBtn variant="ghost" size="sm" type="button" data-testid="batch-restore" (click)="restoreSelection()">
            <ui-icon name="undo" [size]="15" />{{ t('app.noteList.restore') }}
          </button>
          <button *appCan="'wexly:notes.purge'" hlmBtn variant="ghost" size="sm" type="button" class="text-destructive" data-testid="batch-destroy" (click)="deletion.destroyMany(selectedIds())">
            <ui-icon name="trash" [size]="15" />{{ t('app.noteList.deletePermanently') }}
          </button>
        } @else {
          <button *appCan="'wexly:notes.update'" hlmBtn variant="ghost" size="icon-sm" type="button" data-testid="batch-move" [attr.aria-label]="t('app.noteList.moveToFolder')" [title]="t('app.noteList.moveToFolder')" (click)="state.requestMove(selectedIds())">
            <ui-icon name="folderMove" [size]="16" />
          </button>
          <button *appCan="'wexly:notes.update'" hlmBtn variant="ghost" size="icon-sm" type="button" data-testid="batch-pin" [attr.aria-label]="t('app.noteList.pin')" [title]="t('app.noteList.pin')" (click)="pinSelection()">
            <ui-icon [name]="anySelectedUnpinned() ? 'pin' : 'pinOff'" [size]="16" />
          </button>
          <button *appCan="'wexly:notes.delete'" hlmBtn variant="ghost" size="icon-sm" type="button" class="text-destructive" data-testid="batch-delete" [attr.aria-label]="t('app.noteList.delete')" [title]="t('app.noteList.delete')" (click)="deletion.trashMany(selectedIds(), true)">
            <ui-icon name="trash" [size]="16" />
          </button>
        }
        <button hlmBtn variant="ghost" size="icon-sm" type="button" [attr.aria-label]="t('app.keyboardShortcuts.clearSelection')" (click)="notes.clearSelection()">
          <ui-icon name="x" [size]="15" />
        </button>
      </div>
    }

    <div
      class="relative min-h-0 flex-1"
      (dragenter)="fileDragEnter($event)"
      (dragover)="fileDragOver($event)"
      (dragleave)="fileDragLeave($event)"
      (drop)="fileDrop($event)"
    >
      @if (mobile()) {
        <div class="pointer-events-none absolute inset-x-0 top-0 z-10 flex justify-center" [style.height.px]="ptrShown()" [class.transition-all]="ptrAnimating()" [style.transition-duration]="'220ms'" [style.transition-timing-function]="'cubic-bezier(0.32, 0.72, 0, 1)'">
          <span class="mt-3 flex size-8 items-center justify-center rounded-full border bg-background shadow-sm" [style.opacity]="ptrOpacity()" [style.transform]="'translateY(' + ptrSlide() + '%) rotate(' + ptrShown() * 4 + 'deg)'">
            <ui-icon name="refresh" [size]="16" [class.animate-spin]="ptrRefreshing()" />
          </span>
        </div>
      }
      @if (notes.isSearchActive()) {
        <app-search-results (opened)="open($any($event))" />
      } @else if (notes.isLoading() && shown().length === 0) {
        <div class="flex flex-col gap-1 px-2 pt-1" aria-busy="true" data-testid="list-skeleton">
          @for (i of skeletonRows; track i) {
            <div class="flex flex-col gap-2 rounded-lg px-3 py-3">
              <span class="wexly-skeleton h-[18px] w-[70%]"></span>
              <span class="wexly-skeleton h-[14px] w-[95%]"></span>
              <span class="wexly-skeleton h-[14px] w-[85%]"></span>
              <span class="wexly-skeleton h-[11px] w-[30%]"></span>
            </div>
          }
        </div>
      } @else if (shown().length === 0) {
        <div class="flex h-full flex-col items-center justify-center gap-2 px-8 pb-16 text-center" data-testid="list-empty" [attr.data-kind]="empty().kind">
          <span class="mb-2 flex size-14 items-center justify-center rounded-2xl bg-muted text-muted-foreground">
            <ui-icon [name]="emptyIcon()" [size]="26" />
          </span>
          <p class="text-[15px] font-semibold">{{ t(empty().title) }}</p>
          <p class="text-sm text-muted-foreground">
            @if (empty().kind === 'none') {
              {{ t('app.noteList.press') }} <kbd class="rounded border bg-muted px-1.5 py-0.5 font-mono text-xs">{{ modKey }}N</kbd> {{ t(empty().hint) }}
            } @else {
              {{ t(empty().hint) }}
            }
          </p>
        </div>
      } @else {
        <cdk-virtual-scroll-viewport
          class="note-list-scroll h-full overflow-x-hidden [&>.cdk-virtual-scroll-content-wrapper]:w-full"
          data-testid="note-list"
          role="listbox"
          aria-multiselectable="true"
          [itemSize]="rowHeight"
          [style.transform]="ptrShown() ? 'translateY(' + ptrShown() + 'px)' : null"
          [class.transition-transform]="ptrAnimating()"
          (touchstart)="touchStart($event, null)"
          (touchmove)="touchMove($event)"
          (touchend)="touchEnd()"
          (touchcancel)="touchEnd()"
        >
          <div
            *cdkVirtualFor="let note of shown(); trackBy: trackNote"
            class="relative w-full overflow-hidden px-2 py-0.5 [contain:strict]"
            [style.height.px]="rowHeight"
          >
            @let row = rowOf(note);
            @if (swipe()?.id === row.note.id) {
              <div class="absolute inset-y-0.5 right-2 flex overflow-hidden rounded-lg" [style.width.px]="swipeWidth" data-testid="swipe-actions">
                <button type="button" class="flex flex-1 flex-col items-center justify-center gap-1 bg-muted text-[11px] font-medium" (click)="swipeMore($event, row.note)">
                  <ui-icon name="dotsThree" [size]="18" />{{ t('app.noteList.swipeMore') }}
                </button>
                <button *appCan="'wexly:notes.update'" type="button" class="flex flex-1 flex-col items-center justify-center gap-1 bg-amber-500 text-[11px] font-medium text-white" (click)="swipePin(row.note)">
                  <ui-icon [name]="row.note.isPinned ? 'pinOff' : 'pin'" [size]="18" />{{ t(row.note.isPinned ? 'app.noteList.swipeUnpin' : 'app.noteList.swipePin') }}
                </button>
                <button *appCan="'wexly:notes.delete'" type="button" class="flex flex-1 flex-col items-center justify-center gap-1 bg-destructive text-[11px] font-medium text-white" (click)="swipeDelete(row.note)">
                  <ui-icon name="trash" [size]="18" />{{ t('app.noteList.swipeDelete') }}
                </button>
              </div>
            }
            <div
              role="option"
              data-testid="note-row"
              [attr.data-note-id]="row.note.id"
              [attr.aria-selected]="isSelected(row.note.id)"
              [attr.aria-current]="row.note.id === notes.currentNoteId() ? 'true' : null"
              class="group relative flex h-full min-w-0 cursor-pointer select-none flex-col justify-center gap-0.5 rounded-lg px-3 outline-none transition-colors focus-visible:ring-2 focus-visible:ring-ring/50"
              [class]="rowClass(row.note.id)"
              [style.transform]="swipe()?.id === row.note.id ? 'translateX(' + swipe()!.x + 'px)' : null"
              [class.transition-transform]="!swipeDragging()"
              [attr.draggable]="!mobile()"
              tabindex="0"
              (click)="rowClick($event, row.note)"
              (dblclick)="rowDoubleClick(row.note)"
              (keydown.enter)="open(row.note)"
              (contextmenu)="openMenu($event, row.note)"
              (dragstart)="noteDragStart($event, row.note)"
              (dragend)="draggingIds.set([])"
              (touchstart)="touchStart($event, row.note)"
            >
              <div class="flex min-w-0 items-center gap-1.5" [class.opacity-50]="row.dimmed">
                @if (row.note.isPinned) {
                  <ui-icon name="pin" [size]="13" class="shrink-0 rotate-45 text-primary" data-testid="pin-mark" />
                }
                @if (row.note.readState === 'unread') {
                  <span class="size-2 shrink-0 rounded-full bg-primary" [title]="t('app.infoPanel.unread')" data-testid="unread-dot"></span>
                } @else if (row.note.readState === 'skimmed') {
                  <span class="size-2 shrink-0 rounded-full border-2 border-amber-500" [title]="t('app.infoPanel.skimmed')"></span>
                }
                @if (row.note.isCompiledTruth) {
                  <ui-icon name="sparkles" [size]="13" class="shrink-0 text-amber-500" [label]="t('app.noteList.livingDocument')" />
                }
                @if (row.note.docType) {
                  <ui-icon name="fileText" [size]="13" class="shrink-0 text-muted-foreground" [label]="docTypeLabel(row.note.docType)" />
                }
                @if (row.note.curationStatus === 'reference') {
                  <ui-icon name="bookmark" [size]="13" class="shrink-0 text-emerald-500" [label]="t('app.noteList.curationReference')" />
                } @else if (row.note.curationStatus === 'obsolete') {
                  <ui-icon name="history" [size]="13" class="shrink-0 text-amber-600" [label]="t('app.noteList.curationObsolete')" />
                }
                <span
                  class="min-w-0 flex-1 truncate text-sm"
                  data-testid="note-title"
                  [class.font-semibold]="row.note.readState === 'unread'"
                  [class.font-medium]="row.note.readState !== 'unread' && row.note.readState !== 'read'"
                  [class.text-muted-foreground]="row.note.readState === 'read' || !row.note.readState"
                  [class.italic]="row.untitled"
                  [class.opacity-70]="row.untitled"
                >{{ row.title }}</span>
                @if (row.owner; as o) {
                  <span class="flex size-5 shrink-0 items-center justify-center overflow-hidden rounded-full bg-secondary text-[9px] font-semibold" [title]="t('app.noteList.sharedByOwner', { name: o.name })">
                    @if (o.avatar) {
                      <img [src]="o.avatar" alt="" class="size-full object-cover" />
                    } @else {
                      {{ o.initials }}
                    }
                  </span>
                }
                @if (!mobile()) {
                  <button
                    type="button"
                    class="-mr-1 hidden size-6 shrink-0 items-center justify-center rounded-md text-muted-foreground hover:bg-background hover:text-foreground group-hover:flex group-focus-within:flex"
                    [attr.aria-label]="t('app.noteList.moreActions')"
                    data-testid="row-more"
                    (click)="$event.stopPropagation(); openMenu($event, row.note)"
                  >
                    <ui-icon name="dotsThree" [size]="16" />
                  </button>
                }
              </div>
              <p class="truncate text-[13px] text-muted-foreground" [class.italic]="row.placeholderPreview" [class.opacity-50]="row.dimmed">{{ row.preview }}</p>
              <p class="flex min-w-0 items-center gap-1 truncate text-[11px] text-muted-foreground/80" [class.opacity-50]="row.dimmed">
                <span>{{ row.meta }}</span>
                @for (seg of row.pill; track $index) {
                  <span class="opacity-50">·</span><span class="truncate">{{ seg }}</span>
                }
              </p>
            </div>
          </div>
        </cdk-virtual-scroll-viewport>
      }
      @if (listDragOver()) {
        <div class="pointer-events-none absolute inset-2 z-20 flex items-center justify-center rounded-xl border-2 border-dashed border-primary bg-primary/5 text-sm font-medium text-primary" data-testid="list-drop-overlay">
          <ui-icon name="uploadFile" [size]="18" class="mr-2" />{{ t('app.noteList.dropFilesHere') }}
        </div>
      }
    </div>

    @if (mobile()) {
      <button
        *appCan="'wexly:notes.create'"
        type="button"
        data-testid="new-note-fab"
        class="absolute bottom-[max(1.25rem,env(safe-area-inset-bottom))] right-5 z-20 flex size-14 items-center justify-center rounded-full bg-primary text-primary-foreground shadow-lg active:scale-95"
        [attr.aria-label]="t('app.noteList.newNote')"
        (click)="newNote()"
      >
        <ui-icon name="plus" [size]="24" />
      </button>
    }
    <app-long-press-preview [canShare]="canShare()" (action)="previewAction($event)" />
  `,
  styles: `
    .wexly-skeleton {
      display: block;
      border-radius: 6px;
      background: linear-gradient(90deg, var(--color-muted) 25%, color-mix(in oklab, var(--color-muted), var(--color-foreground) 6%) 50%, var(--color-muted) 75%);
      background-size: 200% 100%;
      animation: wexly-shimmer 1.4s linear infinite;
    }
    @keyframes wexly-shimmer {
      from { background-position: 200% 0; }
      to { background-position: -200% 0; }
    }
    @media (prefers-reduced-motion: reduce) {
      .wexly-skeleton { animation: none; opacity: 0.5; }
    }
  `,
})
export class NoteListPanel {
  protected readonly notes = inject(NoteStore);
  protected readonly projects = inject(ProjectStore);
  protected readonly state = inject(WorkspaceState);
  protected readonly deletion = inject(NoteDeletion);
  private readonly loader = inject(NoteListLoader);
  private readonly ui = inject(UiStore);
  private readonly i18n = inject(I18n);
  private readonly auth = inject(AuthService);
  private readonly authz = inject(Authz);
  private readonly router = inject(Router);
  private readonly haptics = inject(Haptics);
  private readonly dialogs = inject(DialogService);
  private readonly toast = inject(ToastService);
  private readonly shareDialog = inject(SHARE_DIALOG);
  private readonly canManageShares = this.authz.canSignal('wexly:shares.manage');
  protected readonly canShare = computed(() => this.shareDialog !== null && this.canManageShares());

  protected readonly tabs = TABS;
  protected readonly rowHeight = ROW_HEIGHT;
  protected readonly skeletonRows = [0, 1, 2, 3, 4, 5, 6, 7];
  protected readonly modKey = isMacPlatform(typeof navigator === 'undefined' ? undefined : navigator) ? '⌘' : 'Ctrl+';
  protected readonly mobile = this.ui.isMobile;
  protected readonly view = this.projects.activeView;
  protected readonly filter = this.notes.noteFilter;
  protected readonly inTrash = computed(() => isTrashView(this.view()));

  protected readonly searchExpanded = signal(false);
  /** The search box's text is the note store's query: two characters or more search, one filters the list. */
  protected readonly query = this.notes.searchQuery;
  protected readonly listDragOver = signal(false);
  protected readonly draggingIds = signal<readonly string[]>([]);
  protected readonly ptrOffset = signal(0);
  protected readonly ptrRefreshing = signal(false);
  protected readonly ptrAnimating = signal(false);

  protected readonly selectedIds = computed(() => this.notes.selectedNoteIds());
  protected readonly selectionCount = computed(() => this.selectedIds().length);
  private readonly selectedSet = computed(() => new Set(this.selectedIds()));
  private readonly draggingSet = computed(() => new Set(this.draggingIds()));
  protected readonly anySelectedUnpinned = computed(() => {
    const sel = this.selectedSet();
    return this.notes.notes().some((n) => sel.has(n.id) && !n.isPinned);
  });

  protected readonly shown = computed(() => this.notes.filteredNotes());

  /** What a row's texts depend on besides its note; a new one starts a new set of rows. */
  private readonly rowFormat = computed(() => ({
    locale: this.i18n.locale(),
    view: this.view(),
    me: this.auth.user()?.id ?? null,
    dates: new Intl.DateTimeFormat(this.i18n.locale(), { month: 'short', day: 'numeric' }),
    rows: new WeakMap<NoteSummary, Row>(),
  }));

  /**
   * A note's row, built when it first scrolls into view and kept for its note record, so that a list of thousands
   * costs only the rows on screen and a filter or a sort only reorders them.
   */
  protected rowOf(note: NoteSummary): Row {
    const format = this.rowFormat();
    let row = format.rows.get(note);
    if (!row) {
      row = this.buildRow(note, format.locale, format.view, format.me, format.dates);
      format.rows.set(note, row);
    }
    return row;
  }

  private buildRow(note: NoteSummary, locale: string, view: string, me: string | null, dates: Intl.DateTimeFormat): Row {
    const untitled = !note.title?.trim();
    const preview = note.preview?.trim() ?? '';
    const ownerName = note.owner && note.ownerUserId && note.ownerUserId !== me ? ownerDisplayName(note.owner) : null;
    const when = Date.parse(note.updatedAt);
    return {
      note,
      untitled,
      title: untitled ? placeholderTitle(note.id, locale) : note.title,
      preview: preview || placeholderPreview(note.id, locale),
      placeholderPreview: !preview,
      meta: `${Number.isFinite(when) ? dates.format(when) : ''} · ${readingMinutes(note.wordCount)} min`,
      pill: sharingSegments(note, view),
      owner: ownerName ? { name: ownerName, initials: initialsOf(ownerName), avatar: note.owner?.avatarUrl ?? null } : null,
      dimmed: note.curationStatus === 'archived' || note.curationStatus === 'obsolete',
    };
  }

  protected readonly empty = computed(() => emptyState(this.query(), this.view(), this.filter()));
  protected readonly emptyIcon = computed(() => EMPTY_ICONS[this.empty().kind]);

  protected readonly viewTitle = computed(() => {
    const view = this.view();
    if (isTrashView(view)) return this.t('app.sidebar.trash');
    if (view === 'shared') return this.t('app.sidebar.sharedWithMe');
    if (view === 'inbox') return this.t('app.sidebar.inbox');
    if (view === 'project') return this.projects.selectedProject()?.name ?? this.t('app.sidebar.allNotes');
    return this.projects.selectedFolder()?.name ?? this.t('app.sidebar.allNotes');
  });

  protected readonly ptrShown = computed(() => (this.ptrRefreshing() ? PULL_SLOT : this.ptrOffset()));
  protected readonly ptrOpacity = computed(() => Math.min(1, this.ptrShown() / PULL_THRESHOLD));
  protected readonly ptrSlide = computed(() => -100 + Math.min(1, this.ptrShown() / PULL_THRESHOLD) * 100);

  private fileDrags = 0;
  private longPressTimer: ReturnType<typeof setTimeout> | null = null;
  private touchOrigin: {
    x: number;
    y: number;
    note: NoteSummary | null;
    pulling: boolean;
    armed: boolean;
    axis?: 'x' | 'y';
  } | null = null;
  protected readonly swipeWidth = SWIPE_WIDTH;
  /** The row slid open (or being slid) to show its actions, and how far. */
  protected readonly swipe = signal<{ id: string; x: number } | null>(null);
  protected readonly swipeDragging = signal(false);
  private longPressFired = false;
  private readonly desktop = isDesktopRuntime();

  /** The next list made loads again, even for the view already shown. */
  static resetNavKey(): void {
    NoteListLoader.resetNavKey();
  }

  constructor() {
    effect(() => {
      this.loader.key();
      untracked(() => void this.loader.sync());
    });
  }

  protected t(key: string, params?: Record<string, string | number>): string {
    return this.i18n.t(key, params);
  }

  protected trackNote = (_: number, note: NoteSummary) => note.id;

  protected isSelected(id: string): boolean {
    return this.selectedSet().has(id);
  }

  protected rowClass(id: string): string {
    const selected = this.selectedSet().has(id);
    const current = id === this.notes.currentNoteId();
    let cls = selected ? 'bg-primary/10 ring-2 ring-inset ring-primary/60' : current ? 'bg-accent' : 'hover:bg-accent/60';
    // Rows slide over their swipe actions, so they must hide them while at rest.
    if (this.mobile() && !selected && !current) cls += ' bg-background';
    if (this.draggingSet().has(id)) cls += ' opacity-40';
    return cls;
  }

  protected docTypeLabel(kind: string): string {
    const text = this.t(`app.noteList.docTypeLabels.${kind}`);
    return text.startsWith('app.') ? kind : text;
  }

  // ---- search (the note list's own filter until the service search is wired here) -------------

  protected openSearch(): void {
    void this.haptics.light();
    this.searchExpanded.set(true);
    setTimeout(() => (document.querySelector('[data-testid="list-search"]') as HTMLInputElement | null)?.focus(), 50);
  }

  protected closeSearch(): void {
    void this.haptics.light();
    this.notes.clearSearch();
    this.searchExpanded.set(false);
  }

  protected searchBlurred(): void {
    setTimeout(() => {
      if (!this.query().trim()) {
        this.notes.clearSearch();
        this.searchExpanded.set(false);
      }
    }, 150);
  }

  // ---- filters and actions ---------------------------------------------------------------------

  protected setFilter(filter: NoteFilter): void {
    if (filter === this.filter()) return;
    void this.haptics.select();
    this.loader.chooseFilter(filter);
  }

  protected markAllRead(): void {
    const ids = this.shown().filter((n) => (n.readState ?? 'read') !== 'read').map((n) => n.id);
    if (!ids.length) return;
    void this.haptics.medium();
    void this.notes.markAllRead(ids);
  }

  protected async newNote(): Promise<void> {
    await this.notes.createNote(this.projects.selectedFolderId());
    if (this.mobile()) this.ui.setMobilePanel('content');
  }

  protected openSideMenu(): void {
    void this.haptics.light();
    this.state.sideMenuOpen.set(true);
  }

  protected pinSelection(): void {
    void this.notes.batchTogglePin(this.selectedIds(), this.anySelectedUnpinned());
  }

  protected async restoreSelection(): Promise<void> {
    for (const id of this.selectedIds()) await this.notes.restoreNote(id);
    this.notes.clearSelection();
  }

  // ---- opening and selecting -------------------------------------------------------------------

  open(note: NoteSummary): void {
    if (note.viaExternalInvite) {
      void this.router.navigate(['/shared'], { queryParams: { noteId: note.id } });
      return;
    }
    void this.haptics.select();
    this.notes.clearSelection();
    void this.notes.loadNote(note.id);
    void this.router.navigate([], { queryParams: { noteId: note.id }, queryParamsHandling: 'merge', replaceUrl: true });
    if (this.mobile()) this.ui.setMobilePanel('content');
  }

  protected rowClick(event: MouseEvent, note: NoteSummary): void {
    if (this.longPressFired) {
      this.longPressFired = false;
      return;
    }
    if (this.swipe()) {
      this.swipe.set(null);
      return;
    }
    if (event.metaKey || event.ctrlKey) this.notes.toggleNoteSelection(note.id);
    else if (event.shiftKey) {
      event.preventDefault();
      this.notes.rangeSelectTo(note.id);
    } else this.open(note);
  }

  protected rowDoubleClick(note: NoteSummary): void {
    this.open(note);
    if (!this.ui.focusMode()) this.ui.toggleFocusMode();
  }

  // ---- context menu ----------------------------------------------------------------------------

  protected openMenu(event: MouseEvent, note: NoteSummary): void {
    event.preventDefault();
    const entries = noteMenu({
      note,
      view: this.view(),
      selected: this.selectedIds(),
      anySelectedUnpinned: this.anySelectedUnpinned(),
      wide: !this.mobile(),
      can: (p) => this.authz.can(p),
    });
    const items: MenuItem[] = entries.map((e) => ({
      label: this.t(e.label) + (e.suffix ?? ''),
      icon: MENU_ICONS[e.action],
      destructive: e.destructive,
      separator: e.separator,
      run: () => this.runMenu(e.action, note),
    }));
    this.state.openMenu(event.clientX, event.clientY, items);
  }

  private runMenu(action: NoteMenuAction, note: NoteSummary): void {
    const id = note.id;
    const sel = this.selectedIds();
    switch (action) {
      case 'restore': return void this.notes.restoreNote(id);
      case 'destroy': return void this.deletion.destroyMany([id]);
      case 'batch-pin': return void this.notes.batchTogglePin(sel, this.anySelectedUnpinned());
      case 'batch-move': return this.state.requestMove(sel);
      case 'batch-delete': return void this.deletion.trashMany(sel, true);
      case 'pin': return void this.notes.togglePin(id);
      case 'read-state': return void this.notes.updateReadState(id, (note.readState ?? 'read') === 'read' ? 'unread' : 'read');
      case 'duplicate': return void this.notes.duplicateNote(id);
      case 'move': return this.state.requestMove([id]);
      case 'curation-restore': return void this.notes.setCurationStatus(id, 'untriaged');
      case 'keep': return void this.notes.setCurationStatus(id, 'reference');
      case 'archive': return void this.notes.setCurationStatus(id, 'archived');
      case 'obsolete': return void this.notes.setCurationStatus(id, 'obsolete');
      case 'delete': return void this.notes.deleteNote(id);
    }
  }

  // ---- long press and pull to refresh (touch screens) ------------------------------------------

  protected touchStart(event: TouchEvent, note: NoteSummary | null): void {
    if (this.ptrRefreshing()) return;
    if (event.touches.length > 1) {
      this.clearLongPress();
      return;
    }
    const t = event.touches[0];
    if (!t) return;
    if (note) {
      // The row's touch arrives first; the list's touch that follows keeps its note.
      this.touchOrigin = { x: t.clientX, y: t.clientY, note, pulling: false, armed: false };
      this.clearLongPress();
      this.longPressTimer = setTimeout(() => this.longPress(), LONG_PRESS_MS);
      return;
    }
    const scroller = event.currentTarget as HTMLElement;
    if (this.touchOrigin?.note) {
      this.touchOrigin.pulling = this.mobile() && scroller.scrollTop <= 0;
    } else {
      this.touchOrigin = { x: t.clientX, y: t.clientY, note: null, pulling: this.mobile() && scroller.scrollTop <= 0, armed: false };
    }
  }

  protected touchMove(event: TouchEvent): void {
    const o = this.touchOrigin;
    const t = event.touches[0];
    if (!o || !t) return;
    const dx = t.clientX - o.x;
    const dy = t.clientY - o.y;
    if (event.touches.length > 1 || Math.hypot(dx, dy) > LONG_PRESS_SLOP) this.clearLongPress();
    if (o.note && this.mobile() && !o.axis && Math.hypot(dx, dy) > LONG_PRESS_SLOP) o.axis = Math.abs(dx) > Math.abs(dy) ? 'x' : 'y';
    if (o.axis === 'x' && o.note) {
      o.pulling = false;
      this.ptrOffset.set(0);
      const open = this.swipe();
      const base = open?.id === o.note.id && open.x <= -SWIPE_WIDTH ? -SWIPE_WIDTH : 0;
      this.swipeDragging.set(true);
      this.swipe.set({ id: o.note.id, x: Math.max(-SWIPE_WIDTH, Math.min(0, base + dx)) });
      return;
    }
    if (!o.pulling) return;
    const scroller = event.currentTarget as HTMLElement;
    if (scroller.scrollTop > 0) {
      o.pulling = false;
      this.ptrOffset.set(0);
      return;
    }
    const offset = pullOffset(t.clientY - o.y);
    this.ptrOffset.set(offset);
    if (offset >= PULL_THRESHOLD && !o.armed) {
      o.armed = true;
      void this.haptics.light();
    } else if (offset < PULL_THRESHOLD) o.armed = false;
  }

  protected touchEnd(): void {
    this.clearLongPress();
    const o = this.touchOrigin;
    this.touchOrigin = null;
    if (o?.axis === 'x') {
      this.swipeDragging.set(false);
      const s = this.swipe();
      this.swipe.set(s && s.x < -SWIPE_WIDTH / 2 ? { id: s.id, x: -SWIPE_WIDTH } : null);
      return;
    }
    if (!o?.pulling) return;
    const offset = this.ptrOffset();
    this.ptrAnimating.set(true);
    this.ptrOffset.set(0);
    if (offset >= PULL_THRESHOLD) {
      this.ptrRefreshing.set(true);
      void this.loader
        .loadView()
        .catch((e) => console.error('[NoteListPanel] pull-to-refresh reload failed', e))
        .finally(() => {
          this.ptrRefreshing.set(false);
          setTimeout(() => this.ptrAnimating.set(false), PULL_ANIMATION_MS);
        });
    } else {
      setTimeout(() => this.ptrAnimating.set(false), PULL_ANIMATION_MS);
    }
  }

  private clearLongPress(): void {
    if (this.longPressTimer) clearTimeout(this.longPressTimer);
    this.longPressTimer = null;
  }

  private readonly previewSheet = viewChild(LongPressPreview);

  private longPress(): void {
    this.longPressTimer = null;
    const note = this.touchOrigin?.note;
    if (!note) return;
    this.longPressFired = true;
    void this.haptics.medium();
    this.previewSheet()?.open(note);
  }

  protected async previewAction(event: LongPressAction): Promise<void> {
    const note = event.note;
    switch (event.action) {
      case 'open':
        this.open(note);
        return;
      case 'move':
        this.state.requestMove([note.id]);
        return;
      case 'share':
        if (this.canShare()) this.shareDialog?.open(note.id);
        return;
      case 'delete':
        await this.deletion.trashMany([note.id], true);
        return;
      case 'rename': {
        const answer = await this.dialogs.prompt<string>({
          title: this.t('app.longPressPreview.rename'),
          confirmText: this.t('app.longPressPreview.rename'),
          defaultValue: note.title,
          placeholder: this.t('app.editor.untitled'),
        });
        const title = answer?.trim();
        if (title && title !== note.title) this.notes.updateNote(note.id, { title });
        return;
      }
      default:
        return;
    }
  }

  protected swipeMore(event: MouseEvent, note: NoteSummary): void {
    event.stopPropagation();
    const { clientX: x, clientY: y } = event;
    this.swipe.set(null);
    setTimeout(() => this.openMenu(new MouseEvent('contextmenu', { clientX: x, clientY: y }), note), 0);
  }

  protected swipePin(note: NoteSummary): void {
    void this.haptics.medium();
    this.swipe.set(null);
    void this.notes.togglePin(note.id);
  }

  protected async swipeDelete(note: NoteSummary): Promise<void> {
    void this.haptics.warning();
    this.swipe.set(null);
    await this.deletion.trashMany([note.id], true);
  }

  // ---- dragging notes out, dropping files in ---------------------------------------------------

  protected noteDragStart(event: DragEvent, note: NoteSummary): void {
    const dt = event.dataTransfer;
    if (!dt) return;
    const sel = this.selectedIds();
    const ids = sel.includes(note.id) ? [...sel] : [note.id];
    this.draggingIds.set(ids);
    dt.effectAllowed = 'move';
    dt.setData(NOTE_DRAG_TYPE, JSON.stringify({ noteIds: ids }));
    const pill = document.createElement('div');
    pill.textContent = ids.length > 1 ? `${ids.length} notes` : (note.title || this.t('app.editor.untitled')).slice(0, 30);
    Object.assign(pill.style, {
      position: 'fixed', top: '-100px', left: '0', padding: '6px 12px', borderRadius: '999px', background: '#e8654a',
      color: '#fff', font: '600 13px system-ui, sans-serif', whiteSpace: 'nowrap',
    });
    document.body.append(pill);
    dt.setDragImage(pill, 12, 12);
    requestAnimationFrame(() => pill.remove());
  }

  private carriesFiles(event: DragEvent): boolean {
    return !this.desktop && !!event.dataTransfer?.types?.includes('Files');
  }

  protected fileDragEnter(event: DragEvent): void {
    if (!this.carriesFiles(event)) return;
    event.preventDefault();
    event.stopPropagation();
    this.fileDrags++;
    this.listDragOver.set(true);
  }

  protected fileDragOver(event: DragEvent): void {
    if (!this.carriesFiles(event)) return;
    event.preventDefault();
    event.stopPropagation();
    if (event.dataTransfer) event.dataTransfer.dropEffect = 'copy';
  }

  protected fileDragLeave(event: DragEvent): void {
    if (!this.carriesFiles(event)) return;
    event.stopPropagation();
    this.fileDrags = Math.max(0, this.fileDrags - 1);
    if (this.fileDrags === 0) this.listDragOver.set(false);
  }

  protected async fileDrop(event: DragEvent): Promise<void> {
    if (!this.carriesFiles(event)) return;
    event.preventDefault();
    event.stopPropagation();
    this.fileDrags = 0;
    this.listDragOver.set(false);
    const { files } = importableFiles(Array.from(event.dataTransfer?.files ?? []));
    if (!files.length) return;
    try {
      await this.notes.importFiles(await readImportFiles(files), this.projects.selectedFolderId());
    } catch {
      this.toast.error(this.t('app.shell.importFailed'));
    }
  }
}
