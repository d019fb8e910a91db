import { ChangeDetectionStrategy, Component, computed, effect, inject, signal, untracked } from '@angular/core';

import { I18n } from '../../i18n/i18n';
import { Haptics } from '../../native/haptics';
import { NoteStore } from '../../stores/note-store';
import { ProjectStore } from '../../stores/project.store';
import type { Folder, Project } from '../../stores/records';
import { HlmButton } from '../../ui/button.directive';
import { UiIcon } from '../../ui/icon.component';
import { SharingDialogFrame } from '../sharing/dialog-frame.component';
import { effectiveFlags, projectColor } from '../sidebar/project-permissions';
import { provideWorkspaceIcons } from './workspace-icons';
import { WorkspaceState } from './workspace-state';

export interface MoveTarget {
  readonly project: Project;
  readonly folders: readonly Folder[];
}

/**
 * The projects a note can move into, filtered by a project or folder name. A project whose name matches keeps all
 * its folders; otherwise only the matching folders stay. Projects where the user may not add notes are left out:
 * the service refuses such a move.
 */
export function moveTargets(projects: readonly Project[], query: string): MoveTarget[] {
  const q = query.trim().toLowerCase();
  return projects
    .filter((p) => effectiveFlags(p).canCreateNotes)
    .map((p) => {
      const named = !q || p.name.toLowerCase().includes(q);
      return { project: p, folders: named ? p.folders : p.folders.filter((f) => f.name.toLowerCase().includes(q)), named };
    })
    .filter((t) => t.named || t.folders.length > 0)
    .map(({ project, folders }) => ({ project, folders }));
}

/** Moves one or more notes to a folder of a project, or out of every folder ("Unfiled"). */
@Component({
  selector: 'app-move-to-folder-dialog',
  imports: [SharingDialogFrame, HlmButton, UiIcon],
  providers: [provideWorkspaceIcons()],
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `
    @if (visible()) {
      <app-sharing-dialog-frame testId="move-dialog" labelledBy="move-dialog-title" width="sm" sheetHeight="h-[75dvh]" wideHeight="max-h-[70vh]" sheetStops="0 0.75 1" sheetOpenAt="0.75" (dismiss)="requestClose()" (swipedAway)="close()">
        <div class="flex items-center gap-2 px-4 pb-2 pt-3">
          <h2 id="move-dialog-title" class="flex-1 text-base font-semibold">{{ t('app.moveDialog.title') }}</h2>
          <button hlmBtn variant="ghost" size="icon-sm" type="button" [attr.aria-label]="t('app.moveDialog.cancel')" (click)="requestClose()"><ui-icon name="x" /></button>
        </div>
        <div class="px-4 pb-2">
          <div class="flex h-9 items-center gap-2 rounded-md border bg-background px-2.5 focus-within:ring-2 focus-within:ring-ring/40">
            <ui-icon name="magnifyingGlass" [size]="15" class="shrink-0 text-muted-foreground" />
            <input
              #filter
              class="h-full min-w-0 flex-1 bg-transparent text-sm outline-none placeholder:text-muted-foreground"
              data-testid="move-filter"
              [attr.aria-label]="t('app.moveDialog.filterPlaceholder')"
              [placeholder]="t('app.moveDialog.filterPlaceholder')"
              [value]="filterQuery()"
              (input)="filterQuery.set(filter.value)"
            />
          </div>
        </div>
        <div class="min-h-0 flex-1 overflow-y-auto border-y px-2 py-2" data-testid="move-targets">
          <button type="button" [class]="rowClass(unfiledChosen())" data-testid="move-unfiled" [attr.aria-pressed]="unfiledChosen()" (click)="choose(null, null)">
            <ui-icon name="inbox" [size]="16" class="shrink-0 text-muted-foreground" />
            <span class="min-w-0 flex-1 truncate">{{ t('app.moveDialog.unfiled') }}</span>
            @if (unfiledChosen()) { <ui-icon name="check" [size]="16" class="shrink-0 text-primary" /> }
          </button>
          @for (target of targets(); track target.project.id) {
            @let p = target.project;
            @let open = isOpen(p.id);
            <button
              type="button"
              class="mt-0.5 flex h-9 w-full items-center gap-2 rounded-md px-2 text-left text-sm font-medium hover:bg-accent"
              data-testid="move-project"
              [attr.data-project-id]="p.id"
              [attr.aria-expanded]="open"
              (click)="toggle(p.id)"
            >
              <ui-icon name="caretRight" [size]="14" class="shrink-0 text-muted-foreground transition-transform" [class.rotate-90]="open" />
              <span class="size-2.5 shrink-0 rounded-full" [style.background-color]="colorOf(p)" aria-hidden="true"></span>
              <span class="min-w-0 flex-1 truncate">{{ p.name }}</span>
              <span class="shrink-0 rounded-full bg-muted px-1.5 text-xs font-normal tabular-nums text-muted-foreground" data-testid="move-folder-count">{{ p.folders.length }}</span>
            </button>
            @if (open) {
              @for (f of target.folders; track f.id) {
                <button type="button" [class]="rowClass(isChosen(f.id)) + ' pl-9'" data-testid="move-folder" [attr.data-folder-id]="f.id" [attr.aria-pressed]="isChosen(f.id)" (click)="choose(f.id, p.id)">
                  <ui-icon name="folder" [size]="16" class="shrink-0 text-muted-foreground" />
                  <span class="min-w-0 flex-1 truncate">{{ f.name }}</span>
                  @if (isChosen(f.id)) { <ui-icon name="check" [size]="16" class="shrink-0 text-primary" /> }
                </button>
              } @empty {
                <p class="py-1.5 pl-9 pr-2 text-sm text-muted-foreground">{{ t('app.moveDialog.noFolders') }}</p>
              }
            }
          } @empty {
            <p class="px-2 py-6 text-center text-sm text-muted-foreground" data-testid="move-no-projects">{{ t('app.moveDialog.noProjectsFound') }}</p>
          }
        </div>
        <div class="flex justify-end gap-2 px-4 py-3 pb-[max(0.75rem,env(safe-area-inset-bottom))]">
          <button hlmBtn variant="outline" size="sm" type="button" data-testid="move-cancel" (click)="requestClose()">{{ t('app.moveDialog.cancel') }}</button>
          <button hlmBtn size="sm" type="button" data-testid="move-confirm" [disabled]="moving()" (click)="move()">{{ t('app.moveDialog.move') }}</button>
        </div>
      </app-sharing-dialog-frame>
    }
  `,
})
export class MoveToFolderDialog {
  private readonly state = inject(WorkspaceState);
  private readonly notes = inject(NoteStore);
  private readonly projects = inject(ProjectStore);
  private readonly i18n = inject(I18n);
  private readonly haptics = inject(Haptics);

  readonly visible = signal(false);
  private readonly noteIds = signal<readonly string[]>([]);
  protected readonly filterQuery = signal('');
  protected readonly selectedFolderId = signal<string | null>(null);
  protected readonly selectedProjectId = signal<string | null>(null);
  private readonly expanded = signal<ReadonlySet<string>>(new Set());
  protected readonly moving = signal(false);

  protected readonly targets = computed(() => moveTargets(this.projects.projects(), this.filterQuery()));
  protected readonly unfiledChosen = computed(() => this.selectedFolderId() === null && this.selectedProjectId() === null);

  constructor() {
    // The workspace asks through its state, so any list, menu or sheet can open the one dialog.
    effect(() => {
      const ids = this.state.moveRequest();
      untracked(() => {
        if (ids && !this.visible()) this.open(ids);
        else if (!ids && this.visible()) this.close();
      });
    });
  }

  protected t(key: string): string {
    return this.i18n.t(key);
  }

  open(noteIds: readonly string[]): void {
    this.noteIds.set([...noteIds]);
    this.filterQuery.set('');
    this.selectedFolderId.set(null);
    this.selectedProjectId.set(null);
    this.expanded.set(new Set());
    this.visible.set(true);
    void this.haptics.light();
  }

  close(): void {
    this.visible.set(false);
    this.noteIds.set([]);
    if (this.state.moveRequest()) this.state.moveRequest.set(null);
  }

  requestClose(): void {
    void this.haptics.light();
    this.close();
  }

  protected isOpen(projectId: string): boolean {
    return this.filterQuery().trim() !== '' || this.expanded().has(projectId);
  }

  protected isChosen(folderId: string): boolean {
    return this.selectedFolderId() === folderId;
  }

  protected toggle(projectId: string): void {
    void this.haptics.light();
    const next = new Set(this.expanded());
    if (!next.delete(projectId)) next.add(projectId);
    this.expanded.set(next);
  }

  protected choose(folderId: string | null, projectId: string | null): void {
    this.selectedFolderId.set(folderId);
    this.selectedProjectId.set(projectId);
  }

  protected async move(): Promise<void> {
    const ids = this.noteIds();
    if (this.moving()) return;
    if (ids.length) {
      this.moving.set(true);
      try {
        await this.notes.batchMoveNotes(ids, this.selectedFolderId(), this.selectedProjectId());
      } finally {
        this.moving.set(false);
      }
    }
    this.close();
  }

  protected colorOf(p: Project): string {
    return projectColor(p.color);
  }

  protected rowClass(chosen: boolean): string {
    return `flex h-9 w-full items-center gap-2 rounded-md px-2 text-left text-sm ${chosen ? 'bg-accent font-medium text-accent-foreground' : 'hover:bg-accent/60'}`;
  }
}
