import { computed, effect, inject, Injectable, signal, untracked } from '@angular/core';

import { AuthService } from '../auth/auth.service';
import type { Folder, Project } from './records';
import { ServiceApi } from './service-api';

/** The icon value that marks the journal project. */
export const JOURNAL_ICON = '__journal__';
export const JOURNAL_NAME = 'Journal';

export type ProjectView = 'inbox' | 'all' | 'folder' | 'project' | 'project-trash' | 'journal' | 'trash' | 'shared' | 'analytics';

export interface FolderListEntry {
  readonly id: string;
  readonly name: string;
  readonly projectName: string;
}

export interface NewProject {
  name: string;
  color?: string | null;
  description?: string | null;
  template?: string | null;
}

const id = (value: string) => encodeURIComponent(value);

/** The user's projects with their folders, what the sidebar has selected, and the journal project. */
@Injectable({ providedIn: 'root' })
export class ProjectStore {
  private readonly api = inject(ServiceApi);
  private readonly auth = inject(AuthService);

  private readonly projectsState = signal<Project[]>([]);
  readonly projects = this.projectsState.asReadonly();
  private readonly selectedProjectIdState = signal<string | null>(null);
  readonly selectedProjectId = this.selectedProjectIdState.asReadonly();
  private readonly selectedFolderIdState = signal<string | null>(null);
  readonly selectedFolderId = this.selectedFolderIdState.asReadonly();
  private readonly activeViewState = signal<ProjectView>('inbox');
  readonly activeView = this.activeViewState.asReadonly();
  private readonly isLoadingState = signal(false);
  readonly isLoading = this.isLoadingState.asReadonly();

  readonly selectedProject = computed(() => this.projects().find((p) => p.id === this.selectedProjectId()) ?? null);
  readonly selectedFolder = computed(() => {
    const wanted = this.selectedFolderId();
    for (const p of this.projects()) {
      const f = p.folders.find((x) => x.id === wanted);
      if (f) return f;
    }
    return null;
  });
  readonly flatFolderList = computed<FolderListEntry[]>(() =>
    this.projects().flatMap((p) => p.folders.map((f) => ({ id: f.id, name: f.name, projectName: p.name }))),
  );
  readonly journalProject = computed(() => this.projects().find((p) => p.icon === JOURNAL_ICON) ?? null);
  readonly journalProjectId = computed(() => this.journalProject()?.id ?? null);
  readonly journalFolderId = computed(() => this.journalProject()?.folders[0]?.id ?? null);
  readonly journalFolderIds = computed(() => new Set((this.journalProject()?.folders ?? []).map((f) => f.id)));
  readonly sidebarProjects = computed(() => this.projects().filter((p) => p.icon !== JOURNAL_ICON));

  private loadedFor: string | null = null;
  private provisioning: Promise<Project | null> | null = null;

  constructor() {
    // The list follows the signed-in user: a different user online loads again; signed out or offline forgets.
    effect(() => {
      const user = this.auth.user();
      const offline = this.auth.offlineMode();
      if (!user || offline) {
        this.loadedFor = null;
        return;
      }
      if (user.id === this.loadedFor) return;
      this.loadedFor = user.id;
      untracked(() => void this.loadProjects());
    });
  }

  async loadProjects(): Promise<boolean> {
    this.isLoadingState.set(true);
    try {
      this.projectsState.set(await this.api.get<Project[]>('/projects'));
      return true;
    } catch (e) {
      this.api.report('Failed to load projects', e);
      return false;
    } finally {
      this.isLoadingState.set(false);
    }
  }

  /** Answers the new project, or null when the service refused (the caller keeps its dialog open). */
  async createProject(input: NewProject): Promise<Project | null> {
    try {
      const project = await this.api.post<Project>('/projects', {
        name: input.name,
        color: input.color ?? null,
        description: input.description ?? null,
        template: input.template ?? null,
      });
      const added = { ...project, folders: project.folders ?? [] };
      this.projectsState.update((list) => [...list, added]);
      return added;
    } catch (e) {
      this.api.report('Failed to create project', e);
      return null;
    }
  }

  async updateProject(projectId: string, patch: Partial<Omit<Project, 'id' | 'folders'>>): Promise<boolean> {
    try {
      const answer = await this.api.put<Project>(`/projects/${id(projectId)}`, patch);
      this.projectsState.update((list) => list.map((p) => (p.id === projectId ? { ...p, ...answer, folders: p.folders } : p)));
      return true;
    } catch (e) {
      this.api.report('Failed to update project', e);
      return false;
    }
  }

  async deleteProject(projectId: string): Promise<boolean> {
    const before = this.projects();
    this.projectsState.set(before.filter((p) => p.id !== projectId));
    if (this.selectedProjectId() === projectId) {
      this.selectedProjectIdState.set(null);
      this.selectedFolderIdState.set(null);
      this.activeViewState.set('all');
    }
    try {
      await this.api.delete(`/projects/${id(projectId)}`);
      return true;
    } catch (e) {
      this.api.report('Failed to delete project', e);
      this.projectsState.set(before);
      return false;
    }
  }

  async createFolder(projectId: string, name: string): Promise<Folder | null> {
    try {
      const folder = await this.api.post<Folder>('/folders', { projectId, name });
      this.projectsState.update((list) => list.map((p) => (p.id === projectId ? { ...p, folders: [...p.folders, folder] } : p)));
      return folder;
    } catch (e) {
      this.api.report('Failed to create folder', e);
      return null;
    }
  }

  /** The answered folder lands in the project its `projectId` names, so a folder can move between projects. */
  async updateFolder(folderId: string, patch: Partial<Omit<Folder, 'id'>>): Promise<boolean> {
    try {
      const folder = await this.api.put<Folder>(`/folders/${id(folderId)}`, patch);
      this.projectsState.update((list) =>
        list.map((p) => {
          const folders = p.folders.filter((f) => f.id !== folderId);
          if (p.id === folder.projectId) folders.push(folder);
          return { ...p, folders };
        }),
      );
      return true;
    } catch (e) {
      this.api.report('Failed to update folder', e);
      return false;
    }
  }

  async deleteFolder(folderId: string): Promise<boolean> {
    const before = this.projects();
    this.projectsState.set(before.map((p) => ({ ...p, folders: p.folders.filter((f) => f.id !== folderId) })));
    try {
      await this.api.delete(`/folders/${id(folderId)}`);
      if (this.selectedFolderId() === folderId) {
        this.selectedFolderIdState.set(null);
        this.activeViewState.set('all');
      }
      return true;
    } catch (e) {
      this.api.report('Failed to delete folder', e);
      this.projectsState.set(before);
      return false;
    }
  }

  selectFolder(folderId: string): void {
    const owner = this.projects().find((p) => p.folders.some((f) => f.id === folderId));
    if (!owner) return;
    this.selectedProjectIdState.set(owner.id);
    this.selectedFolderIdState.set(folderId);
    this.activeViewState.set('folder');
  }

  selectProject(projectId: string): void {
    this.selectedProjectIdState.set(projectId);
    this.selectedFolderIdState.set(null);
    this.activeViewState.set('project');
  }

  selectProjectTrash(projectId: string): void {
    this.selectedProjectIdState.set(projectId);
    this.selectedFolderIdState.set(null);
    this.activeViewState.set('project-trash');
  }

  selectView(view: ProjectView): void {
    this.activeViewState.set(view);
    if (view !== 'folder') this.selectedFolderIdState.set(null);
    if (view !== 'project' && view !== 'project-trash') this.selectedProjectIdState.set(null);
  }

  /**
   * The journal project, made on first need: one provisioning at a time, shared by every caller. A journal project
   * that is held without a folder (its folder request failed earlier) gets only the folder, never a second project.
   */
  ensureJournalProject(): Promise<Project | null> {
    const held = this.journalProject();
    if (held && held.folders.length > 0) return Promise.resolve(held);
    if (!this.provisioning) {
      this.provisioning = this.provisionJournal(held).finally(() => (this.provisioning = null));
    }
    return this.provisioning;
  }

  private async provisionJournal(held: Project | null): Promise<Project | null> {
    try {
      let project = held;
      if (!project) {
        const created = await this.api.post<Project>('/projects', { name: JOURNAL_NAME, icon: JOURNAL_ICON, color: null, description: null });
        project = { ...created, folders: created.folders ?? [] };
        // Kept even when the folder request fails, so that a retry makes only the folder.
        const kept = project;
        this.projectsState.update((list) => [...list, kept]);
      }
      const folder = await this.api.post<Folder>('/folders', { projectId: project.id, name: JOURNAL_NAME });
      const journalId = project.id;
      this.projectsState.update((list) => list.map((p) => (p.id === journalId ? { ...p, folders: [...p.folders, folder] } : p)));
      return this.projects().find((p) => p.id === journalId) ?? null;
    } catch (e) {
      this.api.report('Failed to provision Journal project', e);
      return null;
    }
  }
}
