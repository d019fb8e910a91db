import { NgTemplateOutlet } from '@angular/common';
import { ChangeDetectionStrategy, Component, computed, inject, output, signal, viewChild } from '@angular/core';
import { Router } from '@angular/router';

import { AppCanDirective, AppCanOrDisableDirective } from '../../auth/app-can.directive';
import { Authz } from '../../auth/authz';
import { I18n } from '../../i18n/i18n';
import { Haptics } from '../../native/haptics';
import { DialogService } from '../../shell/dialog.service';
import { HELP_WIDGET_STATE } from '../../shell/ports';
import { ToastService } from '../../shell/toast.service';
import { UiStore } from '../../shell/ui.store';
import { AuthStore, displayNameOf } from '../../stores/auth.store';
import { NoteStore } from '../../stores/note-store';
import { NotificationStore } from '../../stores/notification.store';
import { ProjectStore, type ProjectView } from '../../stores/project.store';
import type { Folder, Project } from '../../stores/records';
import { UiIcon } from '../../ui/icon.component';
import { UiSheetHandle } from '../../ui/sheet-handle.component';
import { UiSheet } from '../../ui/sheet.directive';
import { SidebarAccountMenu } from './account-menu.component';
import { type ContextMenuItem, ContextMenu } from './context-menu.component';
import { CreateProjectDialog } from './create-project-dialog.component';
import { AppLauncher } from './launcher/app-launcher.component';
import { NotificationCenter } from './notification-center.component';
import { ownsProject, projectColor, sharedRoleOf } from './project-permissions';
import { provideSidebarIcons } from './sidebar-icons';
import {
  badgeText,
  folderMenuEntries,
  importableOnRow,
  needsWorkspaceNavigation,
  NOTE_DRAG_TYPE,
  noteDropTarget,
  parseNoteDrag,
  projectExtras,
  projectMenuEntries,
  renamedTo,
  userInitials,
} from './sidebar-rules';
import { InterimScreens, PROJECT_SETTINGS_SCREEN, PROJECT_SHARE_SCREEN } from './sidebar-screens';
import { WexlyLogo } from './wexly-logo.component';
import { SidebarAiGauge } from '../voice/sidebar-ai-gauge.component';

type RowView = ProjectView | 'voice';

const VIEWS: readonly { view: RowView; key: string; icon: string }[] = [
  { view: 'inbox', key: 'app.sidebar.inbox', icon: 'sbInbox' },
  { view: 'journal', key: 'app.sidebar.journal', icon: 'sbJournal' },
  { view: 'all', key: 'app.sidebar.allNotes', icon: 'sbFile' },
  { view: 'shared', key: 'app.sidebar.sharedWithMe', icon: 'sbUsers' },
  { view: 'analytics', key: 'app.sidebar.analytics', icon: 'sbAnalytics' },
  { view: 'voice', key: 'app.voiceNotes.modeNote', icon: 'sbMic' },
  { view: 'trash', key: 'app.sidebar.trash', icon: 'sbTrash' },
];


/** Width of the option a slid project row reveals, and the travel before a press counts as a slide. */
const SLIDE_OPTION_PX = 80;
const SLIDE_START_PX = 8;

type DropMark = { kind: 'project' | 'folder'; id: string } | null;

/**
 * The workspace's left column: the app launcher, the views, the projects with their folders and the account
 * menu. Projects and folders are made, renamed, deleted and opened here; notes and files dropped on a row move
 * or import into it.
 */
@Component({
  selector: 'app-sidebar-panel',
  imports: [
    NgTemplateOutlet, UiIcon, AppCanDirective, AppCanOrDisableDirective, ContextMenu, CreateProjectDialog, NotificationCenter,
    AppLauncher, SidebarAccountMenu, WexlyLogo, SidebarAiGauge, UiSheet, UiSheetHandle,
  ],
  providers: [provideSidebarIcons()],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: {
    class: 'flex h-full min-h-0 flex-col bg-sidebar text-sidebar-foreground',
    'data-testid': 'sidebar',
    '(document:click)': 'closePopovers($event)',
    '(document:keydown.escape)': 'closePopovers(null)',
    '(dragenter)': 'keepFileDrag($event)',
    '(dragleave)': 'keepFileDrag($event)',
  },
  styles: `
    :host .sidebar-drop-target-active { background: hsl(var(--sidebar-primary) / 0.18); box-shadow: inset 0 0 0 1px hsl(var(--sidebar-primary) / 0.7); }
  `,
  template: `
    <!-- header -->
    <div class="sidebar-header-block relative flex items-center gap-1 px-3 pb-2 pt-3">
      <button
        type="button"
        class="flex min-w-0 flex-1 items-center gap-2 rounded-lg px-1.5 py-1 text-left hover:bg-sidebar-accent"
        aria-label="Open app launcher"
        [attr.aria-expanded]="launcherOpen()"
        data-testid="open-app-launcher"
        (click)="toggleLauncher($event)"
      >
        <app-wexly-logo [size]="28" />
        <span class="truncate text-[15px] font-semibold tracking-tight">Wexly</span>
        <ui-icon name="sbChevronDown" [size]="14" class="opacity-60" />
      </button>
      @if (ui.isMobile()) {
        <button type="button" class="flex size-8 items-center justify-center rounded-md hover:bg-sidebar-accent" data-testid="sidebar-close" [attr.aria-label]="t('app.sidebar.closeMenu')" (click)="dismiss()">
          <ui-icon name="sbClose" [size]="16" />
        </button>
      }
      @if (launcherOpen()) {
        <div class="sidebar-popover-dark absolute left-3 top-full z-[70] w-72 rounded-lg border p-1 shadow-xl" data-testid="sidebar-launcher" (click)="launcherClick($event)">
          <ng-container *ngTemplateOutlet="launcher.panel()" />
        </div>
      }
    </div>
    <auth-app-launcher #launcher currentAppId="wexly" popoverClass="sidebar-popover-dark" [headless]="true" [lang]="lang()" />

    <div class="min-h-0 flex-1 overflow-y-auto px-2 pb-2">
      <!-- views -->
      <nav class="flex flex-col gap-0.5" [attr.aria-label]="t('app.sidebar.dashboard')">
        @for (v of views; track v.view) {
          <button type="button" [class]="rowClass(isActive(v.view))" [attr.data-view]="v.view" [attr.aria-current]="isActive(v.view) ? 'page' : null" (click)="selectView(v.view)">
            <ui-icon [name]="v.icon" [size]="16" class="opacity-70" />
            <span class="min-w-0 flex-1 truncate">{{ t(v.key) }}</span>
            @if (v.view === 'inbox' && notes.inboxCount() > 0) { <span class="text-[11px] tabular-nums opacity-60" data-testid="inbox-count">{{ notes.inboxCount() }}</span> }
            @if (v.view === 'all' && notes.unreadCount() > 0) { <span class="text-[11px] tabular-nums opacity-60" data-testid="unread-count">{{ notes.unreadCount() }}</span> }
            @if (v.view === 'shared' && notifications.hasUnread()) { <span class="size-2 rounded-full bg-sidebar-primary" data-testid="shared-dot"></span> }
          </button>
        }
      </nav>

      <!-- projects -->
      <div class="mb-1 mt-5 flex items-center px-2.5">
        <p class="flex-1 text-[11px] font-semibold uppercase tracking-wider opacity-60">{{ t('app.sidebar.projects') }}</p>
        <button *appCan="'wexly:folders.create'" type="button" class="flex size-6 items-center justify-center rounded-md opacity-70 hover:bg-sidebar-accent hover:opacity-100" data-testid="add-project" [title]="t('app.sidebar.addProject')" [attr.aria-label]="t('app.sidebar.addProject')" (click)="createProject()">
          <ui-icon name="sbPlus" [size]="14" />
        </button>
      </div>
      @for (p of projects.sidebarProjects(); track p.id) {
        <div class="relative overflow-hidden rounded-md" data-testid="project-slide">
          @if (offset(p.id) < 0) {
            <button
              type="button"
              data-testid="project-swipe-more"
              class="absolute inset-y-0 right-0 flex items-center justify-center bg-sidebar-primary text-xs font-medium text-sidebar-primary-foreground"
              [style.width.px]="-offset(p.id)"
              (click)="swipe.set(null); openProjectMenu($event, p)"
            >{{ t('app.noteList.swipeMore') }}</button>
          }
          <div
            role="button"
            tabindex="0"
            data-testid="sidebar-project"
            [attr.data-project-id]="p.id"
            [attr.aria-expanded]="expanded().has(p.id)"
            [class]="rowClass(projects.activeView() === 'project' && projects.selectedProjectId() === p.id) + ' group relative cursor-pointer touch-pan-y'"
            [class.sidebar-drop-target-active]="dropMark()?.kind === 'project' && dropMark()?.id === p.id"
            [style.transform]="offset(p.id) < 0 ? 'translateX(' + offset(p.id) + 'px)' : null"
            (click)="rowClick(p.id)"
            (keydown.enter)="toggle(p.id)"
            (contextmenu)="openProjectMenu($event, p)"
            (pointerdown)="slideStart($event, p.id)"
            (pointermove)="slideMove($event)"
            (pointerup)="slideEnd()"
            (pointercancel)="slideEnd()"
            (dragover)="dragOver($event, { kind: 'project', id: p.id })"
            (dragleave)="dragLeave($event, { kind: 'project', id: p.id })"
            (drop)="dropOnProject($event, p)"
          >
            <ui-icon [name]="expanded().has(p.id) ? 'sbChevronDown' : 'sbChevronRight'" [size]="13" class="opacity-50" />
            @if (owns(p)) {
              <span class="size-2.5 shrink-0 rounded-full" [style.background]="color(p)" data-testid="project-dot"></span>
            } @else {
              <span class="flex size-4 shrink-0 items-center justify-center rounded text-[9px] font-bold text-white" [style.background]="color(p)" [title]="t('app.sidebar.sharedAs', { role: role(p) })" data-testid="shared-badge">P</span>
            }
            <span class="min-w-0 flex-1 truncate hover:underline" data-testid="project-name" (click)="$event.stopPropagation(); nameClick(p)">{{ p.name }}</span>
            @if (!ui.isMobile()) {
              <button
                type="button"
                data-testid="project-more"
                [class]="moreClass()"
                [title]="t('app.sidebar.moreActions')"
                [attr.aria-label]="t('app.sidebar.moreActions')"
                (click)="openProjectMenu($event, p)"
              >
                <ui-icon name="sbMore" [size]="14" />
              </button>
            }
          </div>
        </div>
        @if (expanded().has(p.id)) {
          <div class="mb-1 ml-3 flex flex-col gap-0.5 border-l border-sidebar-border pl-2" data-testid="project-children" [attr.data-project-id]="p.id">
            @for (f of p.folders; track f.id) {
              <div
                role="button"
                tabindex="0"
                data-testid="sidebar-folder"
                [attr.data-folder-id]="f.id"
                [class]="rowClass(isFolderSelected(f)) + ' group cursor-pointer'"
                [class.border-l-2]="isFolderSelected(f)"
                [class.border-sidebar-primary]="isFolderSelected(f)"
                [class.sidebar-drop-target-active]="dropMark()?.kind === 'folder' && dropMark()?.id === f.id"
                (click)="selectFolder(f)"
                (keydown.enter)="selectFolder(f)"
                (contextmenu)="openFolderMenu($event, f, p)"
                (dragover)="dragOver($event, { kind: 'folder', id: f.id })"
                (dragleave)="dragLeave($event, { kind: 'folder', id: f.id })"
                (drop)="dropOnFolder($event, f, p)"
              >
                <ui-icon name="sbFile" [size]="14" class="opacity-60" />
                <span class="min-w-0 flex-1 truncate">{{ f.name }}</span>
                <button type="button" data-testid="folder-more" [class]="moreClass()" [title]="t('app.sidebar.moreActions')" [attr.aria-label]="t('app.sidebar.moreActions')" (click)="openFolderMenu($event, f, p)">
                  <ui-icon name="sbMore" [size]="14" />
                </button>
              </div>
            } @empty {
              <p class="px-2.5 py-1 text-xs opacity-50">{{ t('app.sidebar.noFolders') }}</p>
            }
            @if (extras(p).trash) {
              <button type="button" data-testid="project-trash" [class]="rowClass(projects.activeView() === 'project-trash' && projects.selectedProjectId() === p.id)" (click)="selectProjectTrash(p)">
                <ui-icon name="sbTrash" [size]="14" class="opacity-60" /><span class="truncate">{{ t('app.sidebar.trash') }}</span>
              </button>
            }
            @if (extras(p).settings) {
              <button type="button" data-testid="project-settings" [class]="rowClass(false)" appCanOrDisable="wexly:settings.manage" (click)="openSettings(p)">
                <ui-icon name="sbSettings" [size]="14" class="opacity-60" /><span class="truncate">{{ t('app.sidebar.settings') }}</span>
              </button>
            }
          </div>
        }
      } @empty {
        <div class="mx-1 mt-1 flex flex-col items-center gap-1 rounded-lg border border-dashed border-sidebar-border px-3 py-5 text-center" data-testid="projects-empty">
          <ui-icon name="sbFolder" [size]="20" class="opacity-50" />
          <p class="text-sm font-medium">{{ t('app.sidebar.noProjectsYet') }}</p>
          <p class="text-xs opacity-60">{{ t('app.sidebar.organizeNotes') }}</p>
          <button *appCan="'wexly:folders.create'" type="button" class="mt-2 rounded-md bg-sidebar-primary px-3 py-1.5 text-xs font-medium text-sidebar-primary-foreground" (click)="createProject()">
            {{ t('app.sidebar.createFirstProject') }}
          </button>
        </div>
      }
    </div>

    <!-- footer -->
    <div class="relative border-t border-sidebar-border p-2">
      <app-sidebar-ai-gauge (open)="openVoiceNotes()" />
      <button type="button" class="flex w-full items-center gap-2.5 rounded-lg px-2 py-1.5 text-left hover:bg-sidebar-accent" data-testid="account-button" [attr.aria-expanded]="accountOpen()" (click)="toggleAccount($event)">
        <span class="relative flex size-8 shrink-0 items-center justify-center rounded-full bg-sidebar-primary text-xs font-semibold text-sidebar-primary-foreground">
          @if (avatar(); as src) { <img [src]="src" alt="" class="size-full rounded-full object-cover" referrerpolicy="no-referrer" /> } @else { {{ initials() }} }
          @if (helpUnread() > 0) {
            <span class="absolute -right-1 -top-1 min-w-4 rounded-full bg-destructive px-1 text-center text-[10px] leading-4 text-white" aria-hidden="true" data-testid="help-badge">{{ badge(helpUnread()) }}</span>
          }
        </span>
        <span class="min-w-0 flex-1">
          <span class="block truncate text-[13px] font-medium">{{ displayName() }}</span>
          <span class="block truncate text-[11px] opacity-60">{{ auth.user()?.email }}</span>
        </span>
        <ui-icon name="caretUpDown" [size]="14" class="opacity-50" />
      </button>
      @if (accountOpen() && !ui.isMobile()) {
        <div class="sidebar-popover-dark absolute bottom-full left-2 right-2 z-[70] mb-1 max-h-[80vh] overflow-y-auto rounded-lg border p-1 shadow-xl" data-testid="account-menu" role="menu" (click)="$event.stopPropagation()">
          <ng-container *ngTemplateOutlet="accountMenu" />
        </div>
      }
    </div>
    @if (accountOpen() && ui.isMobile()) {
      <div class="fixed inset-0 z-[90] bg-black/40" (click)="accountOpen.set(false)"></div>
      <div class="wexly-sheet fixed inset-x-0 bottom-0 z-[91] flex h-[75dvh] flex-col rounded-t-2xl border-t bg-popover text-popover-foreground shadow-xl" role="dialog" aria-labelledby="account-sheet-title" data-testid="account-sheet" uiSheet="0 0.75 1" sheetOpenAt="0.75" (click)="$event.stopPropagation()" (swipedAway)="accountOpen.set(false)">
        <ui-sheet-handle />
        <div class="flex items-center justify-between px-4 pb-1">
          <h2 id="account-sheet-title" class="text-base font-semibold">{{ t('app.sidebar.accounts') }}</h2>
          <button type="button" class="flex size-8 items-center justify-center rounded-md" [attr.aria-label]="t('app.sidebar.closeMenu')" (click)="accountOpen.set(false)"><ui-icon name="sbClose" [size]="16" /></button>
        </div>
        <div class="min-h-0 flex-1 overflow-y-auto p-2"><ng-container *ngTemplateOutlet="accountMenu" /></div>
      </div>
    }

    <ng-template #accountMenu>
      <app-sidebar-account-menu (chosen)="accountOpen.set(false)" (notificationsRequested)="openNotifications()" />
    </ng-template>

    <app-context-menu [items]="menuItems()" />
    <app-create-project-dialog />
    <app-notification-center />
    @if (interim.shown(); as screen) {
      <div class="fixed inset-0 z-[95] bg-black/40 backdrop-blur-sm" (click)="interim.close()"></div>
      <div role="dialog" aria-modal="true" aria-labelledby="interim-title" data-testid="interim-screen" class="fixed left-1/2 top-1/2 z-[96] w-[calc(100%-2rem)] max-w-sm -translate-x-1/2 -translate-y-1/2 rounded-xl border bg-popover p-5 text-popover-foreground shadow-xl">
        <h2 id="interim-title" class="text-base font-semibold">{{ t(screen.titleKey) }}</h2>
        @if (screen.subtitle) { <p class="mt-0.5 text-sm text-muted-foreground">{{ screen.subtitle }}</p> }
        <p class="mt-3 text-sm text-muted-foreground">{{ t('app.sidebar.screenComingSoon') }}</p>
        <div class="mt-4 flex justify-end"><button type="button" class="h-9 rounded-md bg-primary px-4 text-sm font-medium text-primary-foreground" (click)="interim.close()">{{ t('app.prompt.ok') }}</button></div>
      </div>
    }
  `,
})
export class SidebarPanel {
  protected readonly ui = inject(UiStore);
  protected readonly projects = inject(ProjectStore);
  protected readonly notes = inject(NoteStore);
  protected readonly notifications = inject(NotificationStore);
  protected readonly auth = inject(AuthStore);
  protected readonly interim = inject(InterimScreens);
  private readonly help = inject(HELP_WIDGET_STATE);
  private readonly authz = inject(Authz);
  private readonly dialogs = inject(DialogService);
  private readonly toast = inject(ToastService);
  private readonly router = inject(Router);
  private readonly i18n = inject(I18n);
  private readonly haptics = inject(Haptics);
  private readonly screens = {
    share: inject(PROJECT_SHARE_SCREEN),
    settings: inject(PROJECT_SETTINGS_SCREEN),
  };

  private readonly contextMenu = viewChild.required(ContextMenu);
  private readonly projectDialog = viewChild.required(CreateProjectDialog);
  private readonly notificationCenter = viewChild.required(NotificationCenter);

  /** On narrow screens, a choice was made: the host closes its side menu ("main-sidebar"). */
  readonly dismissed = output<void>();

  protected readonly views = VIEWS;

  protected readonly expanded = signal<ReadonlySet<string>>(new Set());
  protected readonly dropMark = signal<DropMark>(null);
  protected readonly menuItems = signal<readonly ContextMenuItem[]>([]);
  protected readonly accountOpen = signal(false);
  protected readonly launcherOpen = signal(false);
  /** The project row slid open on a narrow screen, and how far. */
  protected readonly swipe = signal<{ id: string; offset: number } | null>(null);
  private slide: { id: string; x: number; y: number; base: number; moved: boolean } | null = null;
  private swallowClick = false;

  protected readonly lang = computed(() => (this.i18n.locale() === 'en' ? 'en' : 'fr'));
  protected readonly displayName = computed(() => displayNameOf(this.auth.user()));
  protected readonly initials = computed(() => userInitials(this.auth.user()));
  protected readonly avatar = computed(() => {
    const url = this.auth.user()?.avatarUrl;
    return url && /^https?:\/\//i.test(url) ? url : null;
  });
  protected readonly helpUnread = computed(() => this.help.unreadCount());

  protected t(key: string, params?: Record<string, string | number>): string {
    return this.i18n.t(key, params);
  }

  protected badge(n: number): string {
    return badgeText(n);
  }

  protected rowClass(active: boolean): string {
    return (
      'flex h-8 w-full items-center gap-2 rounded-md px-2.5 text-left text-[13px] transition-colors disabled:cursor-not-allowed disabled:opacity-50 ' +
      (active ? 'bg-sidebar-accent font-medium text-sidebar-accent-foreground' : 'text-sidebar-foreground/85 hover:bg-sidebar-accent/70')
    );
  }

  protected moreClass(): string {
    const base = 'flex h-6 w-6 shrink-0 items-center justify-center rounded-md hover:bg-sidebar-accent ';
    return base + (this.ui.isMobile() ? 'opacity-70' : 'opacity-0 focus-visible:opacity-100 group-hover:opacity-70');
  }

  // ---- sliding project rows (narrow screens) ----------------------------------------------------

  protected offset(projectId: string): number {
    const s = this.swipe();
    return s?.id === projectId ? s.offset : 0;
  }

  protected slideStart(event: PointerEvent, projectId: string): void {
    if (!this.ui.isMobile() || event.button !== 0) return;
    this.slide = { id: projectId, x: event.clientX, y: event.clientY, base: this.offset(projectId), moved: false };
  }

  protected slideMove(event: PointerEvent): void {
    const s = this.slide;
    if (!s) return;
    const dx = event.clientX - s.x;
    const dy = event.clientY - s.y;
    if (!s.moved) {
      if (Math.abs(dx) < SLIDE_START_PX && Math.abs(dy) < SLIDE_START_PX) return;
      if (Math.abs(dy) > Math.abs(dx)) {
        this.slide = null;
        return;
      }
      s.moved = true;
    }
    this.swipe.set({ id: s.id, offset: Math.max(-SLIDE_OPTION_PX, Math.min(0, s.base + dx)) });
  }

  protected slideEnd(): void {
    const s = this.slide;
    this.slide = null;
    if (!s?.moved) return;
    this.swallowClick = true;
    const offset = this.offset(s.id);
    this.swipe.set(offset < -SLIDE_OPTION_PX / 2 ? { id: s.id, offset: -SLIDE_OPTION_PX } : null);
  }

  /** A click that ends a slide, or taps a row that shows its option, only closes the option. */
  private consumeSlide(): boolean {
    if (this.swallowClick) {
      this.swallowClick = false;
      return true;
    }
    if (this.swipe()) {
      this.swipe.set(null);
      return true;
    }
    return false;
  }

  protected rowClick(projectId: string): void {
    if (!this.consumeSlide()) this.toggle(projectId);
  }

  protected nameClick(p: Project): void {
    if (!this.consumeSlide()) this.selectProject(p);
  }

  protected isActive(view: RowView): boolean {
    return view !== 'voice' && this.projects.activeView() === view;
  }

  protected isFolderSelected(f: Folder): boolean {
    return this.projects.activeView() === 'folder' && this.projects.selectedFolderId() === f.id;
  }

  protected owns(p: Project): boolean {
    return ownsProject(p);
  }

  protected role(p: Project): string {
    return sharedRoleOf(p);
  }

  protected color(p: Project): string {
    return projectColor(p.color);
  }

  protected extras(p: Project) {
    return projectExtras(p);
  }

  // ---- selection -------------------------------------------------------------------------------

  protected selectView(view: RowView): void {
    if (view === 'voice') {
      this.go('/voice-notes');
      return;
    }
    this.projects.selectView(view);
    if (view === 'analytics') {
      this.go('/analytics');
      return;
    }
    this.backToWorkspace();
  }

  protected selectProject(p: Project): void {
    this.projects.selectProject(p.id);
    this.backToWorkspace();
  }

  protected selectFolder(f: Folder): void {
    this.projects.selectFolder(f.id);
    this.backToWorkspace();
  }

  protected selectProjectTrash(p: Project): void {
    this.projects.selectProjectTrash(p.id);
    this.backToWorkspace();
  }

  protected toggle(projectId: string): void {
    void this.haptics.light();
    this.expanded.update((set) => {
      const next = new Set(set);
      if (next.has(projectId)) next.delete(projectId);
      else next.add(projectId);
      return next;
    });
  }

  private expand(projectId: string): void {
    this.expanded.update((set) => (set.has(projectId) ? set : new Set([...set, projectId])));
  }

  private backToWorkspace(): void {
    if (needsWorkspaceNavigation(this.router.url)) void this.router.navigateByUrl('/dashboard');
    this.dismiss();
  }

  protected openVoiceNotes(): void {
    this.go('/voice-notes');
  }

  private go(path: string): void {
    void this.router.navigateByUrl(path);
    this.dismiss();
  }

  protected dismiss(): void {
    if (!this.ui.isMobile()) return;
    this.ui.setMobilePanel('list');
    this.dismissed.emit();
  }

  // ---- projects and folders --------------------------------------------------------------------

  protected createProject(): void {
    this.projectDialog().open((id) => this.expand(id));
  }

  protected openSettings(p: Project): void {
    if (!this.authz.can('wexly:settings.manage')) return;
    this.screens.settings.open({ id: p.id, name: p.name });
  }

  protected openProjectMenu(event: MouseEvent, p: Project): void {
    const can = (perm: string) => this.authz.can(perm);
    const items = projectMenuEntries(p, can).map<ContextMenuItem>((entry) => {
      switch (entry) {
        case 'add-folder':
          return { id: entry, label: this.t('app.sidebar.addFolder'), icon: 'sbPlus', action: () => void this.addFolder(p) };
        case 'share':
          return { id: entry, label: this.t('app.sidebar.shareProject'), icon: 'sbShare', action: () => this.screens.share.open({ id: p.id, name: p.name }) };
        case 'settings':
          return { id: entry, label: this.t('app.sidebar.projectSettings'), icon: 'sbSettings', action: () => this.projectDialog().openEdit(p) };
        case 'separator':
          return { label: '', separator: true };
        case 'delete':
          return { id: entry, label: this.t('app.sidebar.deleteProject'), icon: 'sbTrash', destructive: true, action: () => void this.deleteProject(p) };
      }
    });
    this.showMenu(event, items);
  }

  protected openFolderMenu(event: MouseEvent, f: Folder, holder: Project): void {
    const items = folderMenuEntries(holder, (perm) => this.authz.can(perm)).map<ContextMenuItem>((entry) => {
      switch (entry) {
        case 'rename':
          return { id: entry, label: this.t('app.sidebar.rename'), icon: 'sbRename', action: () => void this.renameFolder(f) };
        case 'separator':
          return { label: '', separator: true };
        case 'delete':
          return { id: entry, label: this.t('app.sidebar.deleteFolder'), icon: 'sbTrash', destructive: true, action: () => void this.deleteFolder(f) };
      }
    });
    this.showMenu(event, items);
  }

  private showMenu(event: MouseEvent, items: ContextMenuItem[]): void {
    event.preventDefault();
    event.stopPropagation();
    if (!items.length) return;
    this.accountOpen.set(false);
    this.launcherOpen.set(false);
    this.menuItems.set(items);
    this.contextMenu().open(event, items.length);
  }

  private async addFolder(p: Project): Promise<void> {
    const answer = await this.dialogs.prompt<string>({
      title: this.t('app.sidebar.newFolderTitle'),
      placeholder: this.t('app.sidebar.newFolderPlaceholder'),
    });
    const name = answer?.trim();
    if (!name) return;
    if (await this.projects.createFolder(p.id, name)) this.expand(p.id);
  }

  private async renameFolder(f: Folder): Promise<void> {
    const answer = await this.dialogs.prompt<string>({ title: this.t('app.sidebar.renameFolderTitle'), defaultValue: f.name });
    const name = renamedTo(answer, f.name);
    if (name) await this.projects.updateFolder(f.id, { name });
  }

  private async deleteProject(p: Project): Promise<void> {
    if (await this.confirmDelete('Project', p.name)) await this.projects.deleteProject(p.id);
  }

  private async deleteFolder(f: Folder): Promise<void> {
    if (await this.confirmDelete('Folder', f.name)) await this.projects.deleteFolder(f.id);
  }

  private confirmDelete(what: 'Project' | 'Folder', name: string): Promise<boolean> {
    const key = `app.sidebar.delete${what}Confirm`;
    return this.dialogs.confirm({
      title: this.t(`${key}Title`),
      message: this.t(`${key}Message`, { name }),
      confirmText: this.t(`${key}Button`),
      variant: 'destructive',
    });
  }

  // ---- drops -----------------------------------------------------------------------------------

  /**
   * A file drag that comes in over the sidebar stays the sidebar's: the page-wide import overlay, which would
   * cover the rows, does not hear of it, so the file can land on a folder.
   */
  protected keepFileDrag(event: DragEvent): void {
    if (Array.from(event.dataTransfer?.types ?? []).includes('Files')) event.stopPropagation();
  }

  protected dragOver(event: DragEvent, mark: NonNullable<DropMark>): void {
    const types = Array.from(event.dataTransfer?.types ?? []);
    if (!types.includes(NOTE_DRAG_TYPE) && !types.includes('Files')) return;
    event.preventDefault();
    event.stopPropagation();
    if (event.dataTransfer) event.dataTransfer.dropEffect = 'move';
    const current = this.dropMark();
    if (current?.kind !== mark.kind || current.id !== mark.id) this.dropMark.set(mark);
  }

  protected dragLeave(event: DragEvent, mark: NonNullable<DropMark>): void {
    const to = event.relatedTarget as Node | null;
    if (to && (event.currentTarget as HTMLElement).contains(to)) return;
    const current = this.dropMark();
    if (current?.kind === mark.kind && current.id === mark.id) this.dropMark.set(null);
  }

  protected dropOnProject(event: DragEvent, p: Project): void {
    void this.drop(event, { kind: 'project', project: p });
  }

  protected dropOnFolder(event: DragEvent, f: Folder, holder: Project): void {
    void this.drop(event, { kind: 'folder', folder: f, holder });
  }

  private async drop(
    event: DragEvent,
    target: { kind: 'folder'; folder: Folder; holder: Project | null } | { kind: 'project'; project: Project },
  ): Promise<void> {
    event.preventDefault();
    event.stopPropagation();
    this.dropMark.set(null);
    const data = event.dataTransfer;
    if (!data) return;
    const { folderId, projectId } = noteDropTarget(target);
    const noteData = data.getData(NOTE_DRAG_TYPE);
    if (noteData || Array.from(data.types ?? []).includes(NOTE_DRAG_TYPE)) {
      const ids = parseNoteDrag(noteData);
      if (ids) await this.notes.batchMoveNotes(ids, folderId, projectId);
      return;
    }
    const files = importableOnRow(Array.from(data.files ?? []));
    if (!files.length) return;
    try {
      const read = await Promise.all(files.map(async (f) => ({ filename: f.name, content: await f.text() })));
      await this.notes.importFiles(read, folderId);
    } catch {
      this.toast.error(this.t('app.shell.importFailed'));
    }
  }

  // ---- account menu ----------------------------------------------------------------------------

  protected toggleAccount(event: MouseEvent): void {
    event.stopPropagation();
    this.launcherOpen.set(false);
    this.accountOpen.update((v) => !v);
  }

  protected toggleLauncher(event: MouseEvent): void {
    event.stopPropagation();
    this.accountOpen.set(false);
    this.launcherOpen.update((v) => !v);
  }

  /** Choosing an application closes the list; other clicks inside it keep it open. */
  protected launcherClick(event: MouseEvent): void {
    event.stopPropagation();
    if ((event.target as Element | null)?.closest?.('a[data-app-id]')) this.launcherOpen.set(false);
  }

  protected closePopovers(event: Event | null): void {
    if (event && (event as MouseEvent).button !== undefined && (event as MouseEvent).button !== 0) return;
    if (!event) this.interim.close();
    this.accountOpen.set(false);
    this.launcherOpen.set(false);
  }

  protected openNotifications(): void {
    this.notificationCenter().open();
  }
}
