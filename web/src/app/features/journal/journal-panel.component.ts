import { ChangeDetectionStrategy, Component, computed, effect, inject, type OnDestroy, untracked } from '@angular/core';
import { Router } from '@angular/router';

import { Authz } from '../../auth/authz';
import { I18n } from '../../i18n/i18n';
import { Haptics } from '../../native/haptics';
import { UiStore } from '../../shell/ui.store';
import { NoteStore } from '../../stores/note-store';
import { ProjectStore } from '../../stores/project.store';
import type { NoteSummary } from '../../stores/records';
import { HlmButton } from '../../ui/button.directive';
import { UiIcon } from '../../ui/icon.component';
import { NoteDeletion } from '../workspace/note-deletion';
import { NoteListPanel } from '../workspace/note-list-panel.component';
import { provideWorkspaceIcons } from '../workspace/workspace-icons';
import { type MenuItem, WorkspaceState } from '../workspace/workspace-state';
import { journalGroups } from './journal-groups';

/** The journal: entries by day, week and month, and a new entry in the journal's folder. */
@Component({
  selector: 'app-journal-panel',
  imports: [HlmButton, UiIcon],
  providers: [provideWorkspaceIcons()],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { class: 'relative flex h-full flex-col bg-background' },
  template: `
    <header class="flex items-center gap-2 border-b px-4 py-3">
      @if (mobile()) {
        <button hlmBtn variant="ghost" size="icon" type="button" [attr.aria-label]="t('app.sidebar.openMenu')" (click)="state.sideMenuOpen.set(true)"><ui-icon name="menu" /></button>
        <h1 class="flex-1 text-base font-semibold">{{ t('app.journal.title') }}</h1>
      } @else {
        <span class="flex size-8 items-center justify-center rounded-lg bg-primary/10 text-primary"><ui-icon name="notebook" [size]="16" /></span>
        <div class="min-w-0 flex-1">
          <h1 class="text-base font-semibold leading-tight">{{ t('app.journal.title') }}</h1>
          <p class="truncate text-xs text-muted-foreground">{{ t('app.journal.subtitle') }}</p>
        </div>
        <button hlmBtn size="sm" type="button" data-testid="journal-new" (click)="newEntry()"><ui-icon name="plus" [size]="15" />{{ t('app.journal.newEntry') }}</button>
      }
    </header>
    <div class="note-list-scroll min-h-0 flex-1 overflow-y-auto px-2 py-2" data-testid="journal-panel">
      @for (g of groups(); track g.key) {
        <section class="mb-3">
          <h2 class="sticky top-0 z-[1] bg-background/95 px-2 py-1.5 text-xs font-semibold uppercase tracking-wide text-muted-foreground backdrop-blur">{{ g.label }}</h2>
          @for (e of g.entries; track e.id) {
            <button
              type="button"
              class="flex w-full flex-col gap-0.5 rounded-lg px-3 py-2 text-left hover:bg-accent"
              [class.bg-accent]="e.id === notes.currentNoteId()"
              [attr.aria-current]="e.id === notes.currentNoteId() ? 'true' : null"
              [attr.data-testid]="'journal-entry-' + e.id"
              (click)="open(e)"
              (contextmenu)="openMenu($event, e)"
            >
              <span class="flex items-baseline gap-2">
                <span class="min-w-0 flex-1 truncate text-sm font-medium">{{ e.title || day(e.createdAt) }}</span>
                <span class="shrink-0 text-xs tabular-nums text-muted-foreground">{{ time(e.createdAt) }}</span>
              </span>
              @if (e.preview) { <span class="line-clamp-2 text-xs text-muted-foreground">{{ e.preview }}</span> }
            </button>
          }
        </section>
      } @empty {
        @if (notes.isLoading()) {
          <div class="flex justify-center py-10"><ui-icon name="spinnerGap" class="animate-spin text-muted-foreground" /></div>
        } @else {
          <div class="flex flex-col items-center gap-1 px-6 py-16 text-center">
            <ui-icon name="notebook" [size]="28" class="text-muted-foreground" />
            <p class="mt-2 text-sm font-medium">{{ t('app.journal.emptyTitle') }}</p>
            <p class="text-xs text-muted-foreground">{{ t('app.journal.emptyHint') }}</p>
          </div>
        }
      }
    </div>
    @if (mobile()) {
      <button hlmBtn size="icon" type="button" class="absolute bottom-6 right-5 size-12 rounded-full shadow-lg" data-testid="journal-new" [attr.aria-label]="t('app.journal.newEntry')" (click)="newEntry()"><ui-icon name="plus" [size]="20" /></button>
    }
  `,
})
export class JournalPanel implements OnDestroy {
  protected readonly notes = inject(NoteStore);
  private readonly projects = inject(ProjectStore);
  protected readonly state = inject(WorkspaceState);
  private readonly ui = inject(UiStore);
  private readonly i18n = inject(I18n);
  private readonly haptics = inject(Haptics);
  private readonly router = inject(Router);
  private readonly authz = inject(Authz);
  private readonly deletion = inject(NoteDeletion);
  protected readonly mobile = this.ui.isMobile;
  private journalLoad: Promise<unknown> | null = null;

  protected readonly groups = computed(() =>
    journalGroups(this.notes.journalEntries(), new Date(), this.i18n.locale(), {
      today: this.t('app.journal.groupToday'),
      week: this.t('app.journal.groupWeek'),
    }),
  );

  constructor() {
    effect(() => {
      if (this.projects.activeView() === 'journal') untracked(() => void this.ensureLoaded());
    });
  }

  ngOnDestroy(): void {
    NoteListPanel.resetNavKey();
  }

  protected t(key: string): string {
    return this.i18n.t(key);
  }

  /** One journal set-up at a time: the journal project made sure to exist, then its notes loaded. */
  private ensureLoaded(): Promise<unknown> {
    this.journalLoad ??= (async () => {
      try {
        const project = await this.projects.ensureJournalProject();
        if (project) await this.notes.loadNotesByProject(project.id);
      } finally {
        this.journalLoad = null;
      }
    })();
    return this.journalLoad;
  }

  protected day(iso: string): string {
    return new Date(iso).toLocaleDateString(this.i18n.locale(), { day: 'numeric', month: 'long' });
  }

  protected time(iso: string): string {
    return new Date(iso).toLocaleTimeString(this.i18n.locale(), { hour: '2-digit', minute: '2-digit' });
  }

  protected open(e: NoteSummary): void {
    void this.haptics.select();
    this.notes.clearSelection();
    void this.notes.loadNote(e.id);
    void this.router.navigate([], { queryParams: { noteId: e.id }, queryParamsHandling: 'merge', replaceUrl: true });
    if (this.mobile()) this.ui.setMobilePanel('content');
  }

  protected async newEntry(): Promise<void> {
    const project = await this.projects.ensureJournalProject();
    const folderId = project?.folders[0]?.id ?? this.projects.journalFolderId();
    if (!folderId) return;
    void this.haptics.light();
    const id = await this.notes.createJournalEntry('', folderId);
    if (id) this.open({ id } as NoteSummary);
  }

  protected openMenu(event: MouseEvent, e: NoteSummary): void {
    event.preventDefault();
    const items: MenuItem[] = [];
    if (this.authz.can('wexly:notes.update')) {
      items.push({ label: this.t(e.isPinned ? 'app.noteList.unpinNote' : 'app.noteList.pinNote'), icon: e.isPinned ? 'pinOff' : 'pin', run: () => void this.notes.togglePin(e.id) });
    }
    if (this.authz.can('wexly:notes.create')) {
      items.push({ label: this.t('app.noteList.duplicate'), icon: 'copy', run: () => void this.notes.duplicateNote(e.id) });
    }
    if (this.authz.can('wexly:notes.delete')) {
      items.push({
        label: this.t('app.noteList.delete'),
        icon: 'trash',
        destructive: true,
        separator: items.length > 0,
        run: () => void this.deletion.trashMany([e.id], true),
      });
    }
    this.state.openMenu(event.clientX, event.clientY, items);
  }
}
