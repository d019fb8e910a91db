import { A11yModule } from '@angular/cdk/a11y';
import { ChangeDetectionStrategy, Component, computed, inject, signal } from '@angular/core';

import { I18n } from '../../i18n/i18n';
import { UiStore } from '../../shell/ui.store';
import { NoteStore } from '../../stores/note-store';
import { ProjectStore } from '../../stores/project.store';
import { HlmButton } from '../../ui/button.directive';
import { UiIcon } from '../../ui/icon.component';
import { provideWorkspaceIcons } from './workspace-icons';
import { WorkspaceState } from './workspace-state';

/** Picks the folder that notes move to: "Unfiled" or a project's folder, filtered by name. */
@Component({
  selector: 'app-move-picker',
  imports: [A11yModule, HlmButton, UiIcon],
  providers: [provideWorkspaceIcons()],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { '(document:keydown.escape)': 'onEscape()' },
  template: `
    @if (state.moveRequest(); as ids) {
      <div class="fixed inset-0 z-[100] bg-black/40 backdrop-blur-sm" (click)="close()"></div>
      <div
        role="dialog"
        aria-modal="true"
        cdkTrapFocus
        [cdkTrapFocusAutoCapture]="true"
        data-testid="move-picker"
        [class]="
          mobile()
            ? 'fixed inset-x-0 bottom-0 z-[101] flex max-h-[85vh] flex-col rounded-t-2xl border-t bg-popover text-popover-foreground shadow-xl'
            : 'fixed left-1/2 top-[15%] z-[101] flex max-h-[70vh] w-[calc(100%-2rem)] max-w-md -translate-x-1/2 flex-col rounded-xl border bg-popover text-popover-foreground shadow-xl'
        "
      >
        <div class="flex items-center gap-2 border-b px-4 py-3">
          <h2 class="flex-1 text-base font-semibold">{{ t('app.moveDialog.title') }}</h2>
          <button hlmBtn variant="ghost" size="icon-sm" type="button" [attr.aria-label]="t('app.moveDialog.cancel')" (click)="close()"><ui-icon name="x" /></button>
        </div>
        <div class="px-4 pt-3">
          <input #filter class="h-9 w-full rounded-md border bg-background px-3 text-sm outline-none focus:ring-2 focus:ring-ring/40" [placeholder]="t('app.moveDialog.filterPlaceholder')" (input)="query.set(filter.value)" />
        </div>
        <div class="min-h-0 flex-1 overflow-y-auto p-2">
          <button type="button" class="flex h-9 w-full items-center gap-2 rounded-md px-2 text-sm hover:bg-accent" data-testid="move-unfiled" (click)="move(ids, null, null)">
            <ui-icon name="inbox" [size]="16" class="text-muted-foreground" />{{ t('app.moveDialog.unfiled') }}
          </button>
          @for (p of shown(); track p.id) {
            <div class="mt-2 px-2 text-xs font-semibold uppercase tracking-wide text-muted-foreground">{{ p.name }}</div>
            @for (f of p.folders; track f.id) {
              <button type="button" class="flex h-9 w-full items-center gap-2 rounded-md px-2 pl-4 text-sm hover:bg-accent" data-testid="move-folder" [attr.data-folder-id]="f.id" (click)="move(ids, f.id, p.id)">
                <ui-icon name="folder" [size]="16" class="text-muted-foreground" />{{ f.name }}
              </button>
            } @empty {
              <p class="px-4 py-1 text-sm text-muted-foreground">{{ t('app.moveDialog.noFolders') }}</p>
            }
          } @empty {
            @if (query()) {
              <p class="px-2 py-3 text-sm text-muted-foreground">{{ t('app.moveDialog.noProjectsFound') }}</p>
            }
          }
        </div>
      </div>
    }
  `,
})
export class MovePicker {
  protected readonly state = inject(WorkspaceState);
  private readonly notes = inject(NoteStore);
  private readonly projects = inject(ProjectStore);
  private readonly i18n = inject(I18n);
  protected readonly mobile = inject(UiStore).isMobile;
  protected readonly query = signal('');

  protected readonly shown = computed(() => {
    const q = this.query().trim().toLowerCase();
    return this.projects
      .sidebarProjects()
      .map((p) => (!q || p.name.toLowerCase().includes(q) ? p : { ...p, folders: p.folders.filter((f) => f.name.toLowerCase().includes(q)) }))
      .filter((p) => !q || p.folders.length > 0 || p.name.toLowerCase().includes(q));
  });

  protected t(key: string): string {
    return this.i18n.t(key);
  }

  protected async move(ids: readonly string[], folderId: string | null, projectId: string | null): Promise<void> {
    this.close();
    await this.notes.batchMoveNotes(ids, folderId, projectId);
  }

  protected close(): void {
    this.query.set('');
    this.state.moveRequest.set(null);
  }

  protected onEscape(): void {
    if (this.state.moveRequest()) this.close();
  }
}
