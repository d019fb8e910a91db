import { ChangeDetectionStrategy, Component, computed, inject } from '@angular/core';

import { I18n } from '../../i18n/i18n';
import { UiStore } from '../../shell/ui.store';
import { ProjectStore, type ProjectView } from '../../stores/project.store';
import { UiIcon } from '../../ui/icon.component';
import { provideWorkspaceIcons } from './workspace-icons';
import { WorkspaceState } from './workspace-state';

const VIEWS: readonly { view: ProjectView; label: string; icon: string }[] = [
  { view: 'inbox', label: 'app.sidebar.inbox', icon: 'inbox' },
  { view: 'all', label: 'app.sidebar.allNotes', icon: 'fileText' },
  { view: 'shared', label: 'app.sidebar.sharedWithMe', icon: 'users' },
  { view: 'trash', label: 'app.sidebar.trash', icon: 'trash' },
];

/**
 * The workspace's first column: the views and the projects' folders, in the place the sidebar takes.
 */
@Component({
  selector: 'app-sidebar-slot',
  imports: [UiIcon],
  providers: [provideWorkspaceIcons()],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { class: 'flex h-full flex-col overflow-y-auto bg-sidebar px-2 py-3 text-sidebar-foreground', 'data-testid': 'sidebar' },
  template: `
    <div class="mb-3 flex items-center gap-2 px-2 pt-1">
      <span class="flex size-7 items-center justify-center rounded-lg bg-primary text-sm font-bold text-primary-foreground">W</span>
      <span class="text-[15px] font-semibold tracking-tight">Wexly</span>
    </div>
    <nav class="flex flex-col gap-0.5">
      @for (v of views; track v.view) {
        <button type="button" [class]="rowClass(isActive(v.view))" [attr.data-view]="v.view" [attr.aria-current]="isActive(v.view) ? 'page' : null" (click)="select(v.view)">
          <ui-icon [name]="v.icon" [size]="16" class="opacity-70" /><span class="truncate">{{ t(v.label) }}</span>
        </button>
      }
    </nav>
    @if (projects().length) {
      <p class="mb-1 mt-5 px-2.5 text-[11px] font-semibold uppercase tracking-wider text-muted-foreground">{{ t('app.sidebar.projects') }}</p>
      @for (p of projects(); track p.id) {
        <button type="button" [class]="rowClass(store.activeView() === 'project' && store.selectedProjectId() === p.id)" data-testid="sidebar-project" (click)="store.selectProject(p.id); done()">
          <span class="size-2.5 shrink-0 rounded-full" [style.background]="p.color || 'var(--color-primary)'"></span><span class="truncate">{{ p.name }}</span>
        </button>
        @for (f of p.folders; track f.id) {
          <button type="button" [class]="rowClass(store.activeView() === 'folder' && store.selectedFolderId() === f.id) + ' pl-7'" data-testid="sidebar-folder" [attr.data-folder-id]="f.id" (click)="store.selectFolder(f.id); done()">
            <ui-icon name="folder" [size]="15" class="opacity-60" /><span class="truncate">{{ f.name }}</span>
          </button>
        }
      }
    }
    <div class="mt-auto flex flex-col gap-0.5 pt-4">
      <button type="button" [class]="rowClass(false)" data-testid="open-preferences" (click)="ui.openPreferences(); done()">
        <ui-icon name="settings" [size]="16" class="opacity-70" /><span class="truncate">{{ t('app.preferences.title') }}</span>
      </button>
    </div>
  `,
})
export class SidebarSlot {
  protected readonly store = inject(ProjectStore);
  protected readonly ui = inject(UiStore);
  private readonly state = inject(WorkspaceState);
  private readonly i18n = inject(I18n);
  protected readonly views = VIEWS;
  protected readonly projects = computed(() => this.store.sidebarProjects());

  protected t(key: string): string {
    return this.i18n.t(key);
  }

  protected isActive(view: ProjectView): boolean {
    return this.store.activeView() === view;
  }

  protected rowClass(active: boolean): string {
    return (
      'flex h-8 w-full items-center gap-2.5 rounded-md px-2.5 text-left text-sm transition-colors ' +
      (active ? 'bg-sidebar-accent font-medium text-sidebar-accent-foreground' : 'text-sidebar-foreground/80 hover:bg-sidebar-accent/60')
    );
  }

  protected select(view: ProjectView): void {
    this.store.selectView(view);
    this.done();
  }

  protected done(): void {
    this.state.sideMenuOpen.set(false);
  }
}
