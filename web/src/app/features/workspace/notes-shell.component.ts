import { afterEveryRender, ChangeDetectionStrategy, Component, computed, DestroyRef, effect, inject, signal, untracked, viewChild } from '@angular/core';
import { RouterLink } from '@angular/router';

import { Outbox } from '../../data/sync/outbox';
import { I18n } from '../../i18n/i18n';
import { NetworkService } from '../../native/network.service';
import { isDesktopRuntime } from '../../native/runtime';
import { ToastService } from '../../shell/toast.service';
import { UiStore } from '../../shell/ui.store';
import { NoteStore } from '../../stores/note-store';
import { ProjectStore } from '../../stores/project.store';
import { UiIcon } from '../../ui/icon.component';
import { UiSheetHandle } from '../../ui/sheet-handle.component';
import { UiSheet } from '../../ui/sheet.directive';
import { CommandPalette } from './command-palette.component';
import { closeHistory, HistoryPanel } from './history-panel.component';
import { ImportDialog } from './import-dialog.component';
import { KeyboardShortcutsDialog } from './keyboard-shortcuts-dialog.component';
import { importableFiles, MAX_IMPORT_FILES } from './list-rules';
import { MoveToFolderDialog } from './move-to-folder-dialog.component';
import { NoteInfoPanel } from './note-info-panel.component';
import { NoteListPanel } from './note-list-panel.component';
import { readImportFiles } from './read-files';
import { SidebarPanel } from '../sidebar/sidebar-panel.component';
import { NoteContentPanel } from '../note/note-content-panel.component';
import { JournalPanel } from '../journal/journal-panel.component';
import { clampColumnWidth, registerWorkspaceShortcuts } from './workspace-shortcuts';
import { provideWorkspaceIcons } from './workspace-icons';
import { WorkspaceMenu } from './workspace-menu.component';
import { WorkspaceState } from './workspace-state';

const IMPORT_TOAST_MS = 3000;
const WIDTH_KEYS = { sidebar: 'wexly:sidebarWidth', noteList: 'wexly:noteListWidth' } as const;

type Column = keyof typeof WIDTH_KEYS;

/** The notes workspace: sidebar, note list and the open note, with its shortcuts, drops and overlays. */
@Component({
  selector: 'app-notes-shell',
  imports: [
    RouterLink, UiIcon, SidebarPanel, NoteListPanel, NoteContentPanel, HistoryPanel, NoteInfoPanel, CommandPalette, ImportDialog,
    KeyboardShortcutsDialog, WorkspaceMenu, MoveToFolderDialog, JournalPanel, UiSheet, UiSheetHandle,
  ],
  providers: [provideWorkspaceIcons()],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { class: 'block h-full w-full' },
  template: `
    @if (!mobile()) {
      <div class="flex h-full w-full overflow-hidden bg-background text-foreground" [class.focus-mode]="ui.focusMode()" data-testid="workspace">
        <div
          data-vt-shell="rail"
          class="desktop-sidebar-wrapper h-full shrink-0 overflow-hidden bg-sidebar transition-[width,opacity] duration-300"
          [class.transition-none]="resizing()"
          [style.width.px]="ui.sidebarVisible() ? ui.sidebarWidth() : 0"
          [style.opacity]="ui.sidebarVisible() ? 1 : 0"
        >
          <div class="m-1.5 h-[calc(100%-12px)] w-[calc(100%-12px)] overflow-hidden rounded-xl">
            <app-sidebar-panel (dismissed)="state.sideMenuOpen.set(false)" />
          </div>
        </div>
        @if (ui.sidebarVisible()) {
          <div class="w-px shrink-0 cursor-col-resize bg-border transition-colors hover:bg-primary/50" role="separator" aria-orientation="vertical" data-testid="resize-sidebar" (pointerdown)="startResize($event, 'sidebar')"></div>
        }
        <div
          class="h-full shrink-0 overflow-hidden transition-[width,opacity] duration-300"
          [class.transition-none]="resizing()"
          [style.width.px]="ui.noteListVisible() ? ui.noteListWidth() : 0"
          [style.opacity]="ui.noteListVisible() ? 1 : 0"
          [class.border-r]="ui.noteListVisible()"
        >
          <div class="h-full" [style.width.px]="ui.noteListWidth()">@if (journalView()) { <app-journal-panel /> } @else { <app-note-list-panel /> }</div>
        </div>
        @if (ui.noteListVisible()) {
          <div class="-ml-px w-px shrink-0 cursor-col-resize transition-colors hover:bg-primary/50" role="separator" aria-orientation="vertical" data-testid="resize-note-list" (pointerdown)="startResize($event, 'noteList')"></div>
        }
        <main class="relative flex h-full min-w-0 flex-1">
          @if (showPanelsButton()) {
            <button
              type="button"
              class="top-left-floating-action absolute left-3 top-3 z-10 flex size-8 items-center justify-center rounded-lg border bg-background/80 text-muted-foreground shadow-sm backdrop-blur hover:text-foreground"
              data-testid="show-panels"
              [title]="t('app.shell.showPanels')"
              [attr.aria-label]="t('app.shell.showPanels')"
              (click)="ui.showPanels()"
            >
              <ui-icon name="panelLeft" [size]="16" />
            </button>
          }
          <div class="min-w-0 flex-1"><app-note-content-panel /></div>
          @if (ui.historyPanelOpen()) {
            <aside class="wexly-slide-in h-full w-[320px] shrink-0 border-l bg-background"><app-history-panel /></aside>
          }
          @if (ui.infoPanelOpen()) {
            <aside class="wexly-slide-in h-full w-[320px] shrink-0 border-l bg-background"><app-note-info-panel /></aside>
          }
        </main>
      </div>
    } @else {
      <div class="wexly-mobile-shell relative h-full w-full overflow-hidden bg-background text-foreground" data-testid="workspace" id="main-content">
        @if (ui.mobilePanel() === 'content') {
          <app-note-content-panel />
        } @else if (journalView()) {
          <app-journal-panel />
        } @else {
          <app-note-list-panel />
        }
        @if (state.sideMenuOpen()) {
          <div class="fixed inset-0 z-[80] bg-black/40" (click)="state.sideMenuOpen.set(false)"></div>
        }
        <nav
          id="main-sidebar"
          class="fixed inset-y-0 left-0 z-[81] w-[min(85vw,320px)] bg-sidebar transition-transform duration-300"
          [class.shadow-xl]="state.sideMenuOpen()"
          [class.-translate-x-full]="!state.sideMenuOpen()"
          [attr.aria-hidden]="!state.sideMenuOpen()"
          [attr.inert]="state.sideMenuOpen() ? null : ''"
        >
          <app-sidebar-panel (dismissed)="state.sideMenuOpen.set(false)" />
        </nav>
        @if (ui.infoPanelOpen()) {
          <div class="fixed inset-0 z-[85] bg-black/40" (click)="ui.closeInfoPanel()"></div>
          <div class="wexly-sheet fixed inset-x-0 bottom-0 z-[86] flex h-[90dvh] flex-col overflow-hidden rounded-t-2xl border-t bg-background shadow-xl" uiSheet="0 0.5 0.9" sheetOpenAt="0.9" (swipedAway)="ui.closeInfoPanel()">
            <ui-sheet-handle />
            <div class="min-h-0 flex-1"><app-note-info-panel /></div>
          </div>
        }
        @if (ui.historyPanelOpen()) {
          <div class="fixed inset-0 z-[85] bg-black/40" (click)="closeHistory()"></div>
          <div class="wexly-sheet fixed inset-x-0 bottom-0 z-[86] flex h-[90dvh] flex-col overflow-hidden rounded-t-2xl border-t bg-background shadow-xl" uiSheet="0 0.5 0.9" sheetOpenAt="0.9" (swipedAway)="closeHistory()">
            <ui-sheet-handle />
            <div class="min-h-0 flex-1"><app-history-panel /></div>
          </div>
        }
      </div>
    }

    @if (dragOver()) {
      <div class="drop-overlay fixed inset-0 z-[100] flex items-center justify-center bg-background/70 backdrop-blur-md" data-testid="drop-overlay" (dragover)="overlayDragOver($event)" (drop)="overlayDrop($event)">
        <div class="drop-overlay-content pointer-events-none flex flex-col items-center gap-3 rounded-2xl border-2 border-dashed border-primary bg-background/80 px-12 py-10 text-center shadow-xl">
          <span class="flex size-12 items-center justify-center rounded-full bg-primary/10 text-primary"><ui-icon name="uploadFile" [size]="24" /></span>
          <p class="text-base font-semibold">{{ t('app.shell.dropToImport') }}</p>
          <p class="text-sm text-muted-foreground">{{ t('app.shell.dropFilesSubtext') }} {{ maxFiles }})</p>
          <p class="text-sm font-medium text-primary">{{ dropTarget() }}</p>
        </div>
      </div>
    }
    @if (importToast(); as toast) {
      <div
        role="status"
        data-testid="import-toast"
        class="import-toast fixed bottom-6 left-1/2 z-[110] flex -translate-x-1/2 items-center gap-2 rounded-full px-4 py-2 text-sm font-medium shadow-lg"
        [class]="toast.type === 'error' ? 'import-toast-error bg-destructive text-white' : 'bg-foreground text-background'"
      >
        <ui-icon [name]="toast.type === 'error' ? 'warningCircle' : 'checkCircle'" [size]="16" />{{ toast.message }}
      </div>
    }

    <div class="pointer-events-none fixed top-3 z-[60] flex items-center gap-2" [style.right.px]="pillsRight()">
      @if (showOffline()) {
        <span class="pointer-events-auto flex items-center gap-1.5 rounded-full border border-amber-500/40 bg-amber-500/10 px-2.5 py-1 text-xs font-medium text-amber-700 backdrop-blur dark:text-amber-300" data-testid="offline-indicator" [title]="t('app.shell.offline')">
          <ui-icon name="wifiOff" [size]="13" />
        </span>
      }
      @if (outbox.pendingCount() > 0) {
        <a routerLink="/sync" class="pointer-events-auto flex items-center gap-1.5 rounded-full border bg-background/90 px-2.5 py-1 text-xs font-medium text-muted-foreground shadow-sm backdrop-blur hover:text-foreground" data-testid="sync-pill" [title]="t('app.shell.syncBadgeTitle')">
          <ui-icon name="refresh" [size]="13" class="animate-spin" />{{ outbox.pendingCount() }}
        </a>
      }
    </div>

    <app-command-palette (importRequested)="importDialog()?.open()" />
    <app-import-dialog />
    <app-keyboard-shortcuts-dialog />
    <app-workspace-menu />
    <app-move-to-folder-dialog />
  `,
  styles: `
    .wexly-slide-in { animation: wexly-slide-in 200ms cubic-bezier(0.32, 0.72, 0, 1); }
    @keyframes wexly-slide-in { from { transform: translateX(24px); opacity: 0; } }
  `,
})
export class NotesShell {
  protected readonly ui = inject(UiStore);
  protected readonly state = inject(WorkspaceState);
  protected readonly outbox = inject(Outbox);
  private readonly notes = inject(NoteStore);
  private readonly projects = inject(ProjectStore);
  /** The journal shows its own panel in the list's place. */
  protected readonly journalView = computed(() => this.projects.activeView() === 'journal');
  private readonly network = inject(NetworkService);
  private readonly toast = inject(ToastService);
  private readonly i18n = inject(I18n);

  protected readonly importDialog = viewChild(ImportDialog);
  private readonly shortcutsDialog = viewChild(KeyboardShortcutsDialog);

  protected readonly mobile = this.ui.isMobile;
  protected readonly maxFiles = MAX_IMPORT_FILES;
  protected readonly dragOver = signal(false);
  protected readonly resizing = signal(false);
  protected readonly importToast = signal<{ message: string; type: 'success' | 'error' } | null>(null);

  protected readonly showPanelsButton = computed(
    () => !this.ui.sidebarVisible() && !this.ui.noteListVisible() && !this.ui.focusMode() && !this.ui.historyPanelOpen() && !this.ui.infoPanelOpen(),
  );
  /** Where the open note's own header controls begin, measured from the right edge of the window (0: none). */
  private readonly noteHeaderRight = signal(0);
  /** Beside the open note's header controls rather than over them. */
  protected readonly pillsRight = computed(() => (this.mobile() ? 12 : Math.max(12, this.noteHeaderRight())));
  protected readonly showOffline = computed(() => !this.network.isOnline() && (this.mobile() || !this.notes.currentNoteId()));
  protected readonly dropTarget = computed(() => {
    const folder = this.projects.selectedFolder();
    return folder ? `${this.t('app.shell.dropIntoFolder')} ${folder.name}` : this.t('app.shell.dropIntoAllNotes');
  });

  private fileDrags = 0;
  private toastTimer: ReturnType<typeof setTimeout> | null = null;

  constructor() {
    this.ui.initializeFromStorage();
    const destroyRef = inject(DestroyRef);
    registerWorkspaceShortcuts({
      openShortcuts: () => this.shortcutsDialog()?.open(),
      // The desktop window's File menu owns Mod+N there; the page answering it too would make two notes.
      pageCreatesNotes: !isDesktopRuntime(),
    });
    this.listenForFileDrags(destroyRef);
    afterEveryRender({
      read: () => {
        const header = document.querySelector('main [data-testid="save-state"]')?.parentElement;
        const left = header?.getBoundingClientRect().left ?? null;
        const right = left === null ? 0 : Math.round(window.innerWidth - left + 8);
        if (Math.abs(right - this.noteHeaderRight()) > 1) this.noteHeaderRight.set(right);
      },
    });
    this.announceReconnection();
    effect(() => {
      if (this.state.importRequests() > 0) untracked(() => this.importDialog()?.open());
    });
    effect(() => {
      if (this.state.shortcutsRequests() > 0) untracked(() => this.shortcutsDialog()?.open());
    });
    // A phone's history sheet put away over a version leaves that version on screen; once its preview ends as
    // well, the versions are forgotten as a closed history panel's are, so the next opening lists them afresh.
    effect(() => {
      if (this.ui.historyPanelOpen() || this.notes.previewingRevision() || !this.notes.revisionsNoteId()) return;
      untracked(() => this.notes.clearRevisionState());
    });
    destroyRef.onDestroy(() => {
      if (this.toastTimer) clearTimeout(this.toastTimer);
    });
  }

  protected t(key: string): string {
    return this.i18n.t(key);
  }

  protected closeHistory(): void {
    closeHistory(this.ui, this.notes);
  }

  // ---- column resizing -------------------------------------------------------------------------

  protected startResize(event: PointerEvent, column: Column): void {
    event.preventDefault();
    const startX = event.clientX;
    const startWidth = column === 'sidebar' ? this.ui.sidebarWidth() : this.ui.noteListWidth();
    const body = document.body;
    const previous = { cursor: body.style.cursor, select: body.style.userSelect };
    body.style.cursor = 'col-resize';
    body.style.userSelect = 'none';
    this.resizing.set(true);
    let width = startWidth;
    const move = (e: PointerEvent) => {
      width = clampColumnWidth(startWidth + e.clientX - startX);
      if (column === 'sidebar') this.ui.setSidebarWidth(width);
      else this.ui.setNoteListWidth(width);
    };
    const up = () => {
      try {
        localStorage.setItem(WIDTH_KEYS[column], String(width));
      } catch {
        // Storage refused: the width lasts for this page.
      }
      body.style.cursor = previous.cursor;
      body.style.userSelect = previous.select;
      this.resizing.set(false);
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', up);
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', up);
  }

  // ---- file drops from the browser -------------------------------------------------------------

  private listenForFileDrags(destroyRef: DestroyRef): void {
    // The desktop window hands dropped files over itself; the page importing them too would import twice.
    if (isDesktopRuntime()) return;
    const files = (e: DragEvent) => !!e.dataTransfer?.types?.includes('Files');
    const enter = (e: DragEvent) => {
      if (!files(e) || this.importDialogOpen()) return;
      this.fileDrags++;
      if (this.fileDrags === 1) this.dragOver.set(true);
    };
    const leave = (e: DragEvent) => {
      if (!files(e)) return;
      this.fileDrags = Math.max(0, this.fileDrags - 1);
      if (this.fileDrags === 0) this.dragOver.set(false);
    };
    const over = (e: DragEvent) => {
      if (files(e)) e.preventDefault();
    };
    const drop = (e: DragEvent) => {
      if (files(e)) e.preventDefault();
      this.fileDrags = 0;
      this.dragOver.set(false);
    };
    window.addEventListener('dragenter', enter);
    window.addEventListener('dragleave', leave);
    window.addEventListener('dragover', over);
    window.addEventListener('drop', drop);
    destroyRef.onDestroy(() => {
      window.removeEventListener('dragenter', enter);
      window.removeEventListener('dragleave', leave);
      window.removeEventListener('dragover', over);
      window.removeEventListener('drop', drop);
    });
  }

  private importDialogOpen(): boolean {
    return this.importDialog()?.isOpen() ?? false;
  }

  protected overlayDragOver(event: DragEvent): void {
    event.preventDefault();
    if (event.dataTransfer) event.dataTransfer.dropEffect = 'copy';
  }

  protected async overlayDrop(event: DragEvent): Promise<void> {
    event.preventDefault();
    event.stopPropagation();
    this.fileDrags = 0;
    this.dragOver.set(false);
    const { files, supported } = importableFiles(Array.from(event.dataTransfer?.files ?? []));
    if (!files.length) {
      this.showImportToast(this.t('app.shell.noSupportedFiles'), 'error');
      return;
    }
    if (supported > MAX_IMPORT_FILES) {
      this.showImportToast(`${this.t('app.shell.onlyFirstFiles')} ${MAX_IMPORT_FILES} ${this.t('app.shell.importedNotes')}`, 'error');
    }
    try {
      const count = await this.notes.importFiles(await readImportFiles(files), this.projects.selectedFolderId());
      const noun = count === 1 ? this.t('app.shell.importedNote') : this.t('app.shell.importedNotes');
      this.showImportToast(`${count} ${noun} ${this.t('app.shell.importedSuccessfully')}`, 'success');
    } catch {
      this.showImportToast(this.t('app.shell.importFailed'), 'error');
    }
  }

  private showImportToast(message: string, type: 'success' | 'error'): void {
    if (this.toastTimer) clearTimeout(this.toastTimer);
    this.importToast.set({ message, type });
    this.toastTimer = setTimeout(() => {
      this.toastTimer = null;
      this.importToast.set(null);
    }, IMPORT_TOAST_MS);
  }

  // ---- reconnection ----------------------------------------------------------------------------

  /** Back online, the changes kept while offline are pushed; the notice says how many went, once they have. */
  private announceReconnection(): void {
    let wasOnline: boolean | null = null;
    effect(() => {
      const online = this.network.isOnline();
      untracked(() => {
        if (wasOnline === false && online) void this.reportPush();
        wasOnline = online;
      });
    });
  }

  private async reportPush(): Promise<void> {
    await this.outbox.refreshCounts();
    const before = this.outbox.pendingCount();
    if (before <= 0) return;
    await this.outbox.drainAll();
    await this.outbox.refreshCounts();
    const pushed = before - this.outbox.pendingCount();
    if (pushed > 0) this.toast.success(this.i18n.t('app.shell.reconnectedSynced', { n: pushed }));
  }
}
