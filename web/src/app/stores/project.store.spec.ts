import { TestBed } from '@angular/core/testing';
import { Router } from '@angular/router';

import { type SentRequest, type ServiceTestbed, useServiceTestbed } from '../../testing/service-testbed';
import { storeProviders, TestSession } from '../../testing/store-session';
import { JOURNAL_ICON, ProjectStore, type ProjectView } from './project.store';
import { FOLDER_SELECTION } from '../shell/ports';
import { NOTE_WORKSPACE } from './note-store';
import { provideStores } from './provide-stores';
import type { Project } from './records';
import { ServiceApi } from './service-api';

const ADA = 'ada@wexly.test';
const GRACE = 'grace@wexly.test';

describe('ProjectStore against the testbed', () => {
  const tb = useServiceTestbed();
  let session: TestSession;
  let sent: SentRequest[];

  beforeEach(async () => {
    session = new TestSession();
    sent = [];
    TestBed.configureTestingModule({ providers: storeProviders(tb, session, sent) });
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
  });
  afterEach(() => TestBed.resetTestingModule());

  async function signedInStore(email = ADA): Promise<ProjectStore> {
    await session.signInAs(tb, email);
    const store = TestBed.inject(ProjectStore);
    TestBed.tick();
    await vi.waitFor(() => expect(sent.some((r) => r.path === '/projects')).toBe(true));
    await vi.waitFor(() => expect(store.isLoading()).toBe(false));
    sent.length = 0;
    return store;
  }

  const requests = (method: string, path: string) => sent.filter((r) => r.method === method && r.path === path);
  const serviceProjects = () => tb.call<Project[]>('GET', '/api/projects', session.token);

  it('two callers of ensureJournalProject at once share one project request and one folder request', async () => {
    const store = await signedInStore();
    const [a, b] = await Promise.all([store.ensureJournalProject(), store.ensureJournalProject()]);

    expect(requests('POST', '/projects').map((r) => r.body)).toEqual([{ name: 'Journal', icon: JOURNAL_ICON, color: null, description: null }]);
    expect(requests('POST', '/folders').map((r) => r.body)).toEqual([{ projectId: a!.id, name: 'Journal' }]);
    expect(b).toBe(a);
    expect(store.journalProjectId()).toBe(a!.id);
    expect(store.journalFolderIds()).toEqual(new Set([a!.folders[0].id]));
    expect(store.journalFolderId()).toBe(a!.folders[0].id);
    expect(store.sidebarProjects().some((p) => p.icon === JOURNAL_ICON)).toBe(false);

    // Held now: no further requests.
    expect(await store.ensureJournalProject()).toBe(a);
    expect(requests('POST', '/projects')).toHaveLength(1);
  });

  it('a failed journal folder request keeps the new project, and the next call asks only for the folder', async () => {
    const store = await signedInStore();
    await tb.fault({ method: 'POST', path: '/api/folders', status: 500 });
    expect(await store.ensureJournalProject()).toBeNull();
    expect(console.error).toHaveBeenCalledWith('Failed to provision Journal project', expect.anything());

    const journal = await store.ensureJournalProject();
    expect(requests('POST', '/projects')).toHaveLength(1);
    expect(requests('POST', '/folders')).toHaveLength(2);
    expect(journal?.folders.map((f) => f.name)).toEqual(['Journal']);
    const journals = (await serviceProjects()).filter((p) => p.icon === JOURNAL_ICON);
    expect(journals.map((p) => p.folders.length)).toEqual([1]);
  });

  it('a refused deletion of the selected project brings it back, leaves the selection cleared and the view "all"', async () => {
    const store = await signedInStore();
    const project = (await store.createProject({ name: 'Roadmap' }))!;
    const folder = (await store.createFolder(project.id, 'Q3'))!;
    store.selectFolder(folder.id);
    await tb.fault({ method: 'DELETE', path: `/api/projects/${project.id}`, status: 500 });

    const deleting = store.deleteProject(project.id);
    expect(store.projects().some((p) => p.id === project.id)).toBe(false);
    expect(await deleting).toBe(false);

    expect(store.projects().find((p) => p.id === project.id)?.folders.map((f) => f.id)).toEqual([folder.id]);
    expect([store.selectedProjectId(), store.selectedFolderId(), store.activeView()]).toEqual([null, null, 'all']);
    expect(console.error).toHaveBeenCalledWith('Failed to delete project', expect.anything());
  });

  it('a deletion the service forbids ends on the access-required page with the project back, not in a hang', async () => {
    const store = await signedInStore();
    const project = (await store.createProject({ name: 'Shared with me' }))!;
    await tb.fault({ method: 'DELETE', path: `/api/projects/${project.id}`, status: 403 });
    expect(await store.deleteProject(project.id)).toBe(false);
    expect(store.projects().some((p) => p.id === project.id)).toBe(true);
    await vi.waitFor(() => expect(TestBed.inject(Router).url).toBe('/access-required?from=api'));
    expect(console.error).toHaveBeenCalledWith('Failed to delete project', expect.anything());
  });

  it('creates, renames, moves and deletes through the service and answers success to the caller', async () => {
    const store = await signedInStore();
    const work = (await store.createProject({ name: 'Work' }))!;
    expect(requests('POST', '/projects')[0].body).toEqual({ name: 'Work', color: null, description: null, template: null });
    const home = (await store.createProject({ name: 'Home', color: 'blue' }))!;
    const folder = (await store.createFolder(work.id, 'Ideas'))!;

    expect(await store.updateProject(work.id, { name: 'Job' })).toBe(true);
    expect(store.projects().find((p) => p.id === work.id)).toMatchObject({ name: 'Job', folders: [{ id: folder.id }] });

    expect(await store.updateFolder(folder.id, { projectId: home.id })).toBe(true);
    expect(store.flatFolderList().filter((f) => f.id === folder.id)).toEqual([{ id: folder.id, name: 'Ideas', projectName: 'Home' }]);
    expect(store.projects().find((p) => p.id === work.id)?.folders).toEqual([]);

    store.selectFolder(folder.id);
    expect(await store.deleteFolder(folder.id)).toBe(true);
    expect([store.selectedFolderId(), store.activeView()]).toEqual([null, 'all']);
    expect(store.flatFolderList().some((f) => f.id === folder.id)).toBe(false);
    expect((await serviceProjects()).flatMap((p) => p.folders).some((f) => f.id === folder.id)).toBe(false);

    // The service refuses a blank name: nothing changes and the dialog learns it failed.
    expect(await store.createProject({ name: '  ' })).toBeNull();
    expect(await store.updateProject(home.id, { name: '' })).toBe(false);
    expect(store.projects().map((p) => p.name).slice(-2)).toEqual(['Job', 'Home']);
  });

  it('a refused folder deletion puts the folder back and keeps it selected', async () => {
    const store = await signedInStore();
    const project = (await store.createProject({ name: 'Work' }))!;
    const folder = (await store.createFolder(project.id, 'Ideas'))!;
    store.selectFolder(folder.id);
    await tb.fault({ method: 'DELETE', path: `/api/folders/${folder.id}`, status: 503 });
    expect(await store.deleteFolder(folder.id)).toBe(false);
    expect(store.selectedFolder()?.id).toBe(folder.id);
    expect(store.activeView()).toBe('folder');
  });

  it('loads again when a different user signs in online, not for the same user, and again after being offline', async () => {
    const store = await signedInStore(ADA);
    await store.createProject({ name: 'Ada only' });
    sent.length = 0;

    const adaUser = session.user()!;
    session.user.set({ ...adaUser });
    TestBed.tick();
    expect(requests('GET', '/projects')).toHaveLength(0);

    session.offlineMode.set(true);
    TestBed.tick();
    session.offlineMode.set(false);
    TestBed.tick();
    await vi.waitFor(() => expect(requests('GET', '/projects')).toHaveLength(1));

    await session.signInAs(tb, GRACE);
    TestBed.tick();
    await vi.waitFor(() => expect(requests('GET', '/projects')).toHaveLength(2));
    await vi.waitFor(() => expect(store.isLoading()).toBe(false));
    expect(store.projects().map((p) => p.name)).not.toContain('Ada only');
  });
});

describe('ProjectStore selection', () => {
  const projectsFixture: Project[] = [
    { id: 'p1', name: 'One', color: null, description: null, folders: [{ id: 'f1', name: 'A', projectId: 'p1' }] },
    { id: 'p2', name: 'Two', color: null, description: null, folders: [{ id: 'f2', name: 'B', projectId: 'p2' }] },
  ];

  // The selection rules need only a loaded list, which this stand-in answers.
  const listing = (projects: Project[]) => ({ provide: ServiceApi, useValue: { get: async () => projects, report: () => undefined } });

  let store: ProjectStore;
  beforeEach(async () => {
    TestBed.configureTestingModule({
      providers: [...storeProviders({ apiBaseUrl: 'http://127.0.0.1:9/api' } as ServiceTestbed, new TestSession(), []), listing(projectsFixture)],
    });
    store = TestBed.inject(ProjectStore);
    await store.loadProjects();
    store.selectFolder('f2');
  });
  afterEach(() => TestBed.resetTestingModule());

  it.each<[string, () => void, string | null, string | null, ProjectView]>([
    ['selectFolder of a held folder', () => store.selectFolder('f1'), 'p1', 'f1', 'folder'],
    ['selectFolder of an unknown folder changes nothing', () => store.selectFolder('nope'), 'p2', 'f2', 'folder'],
    ['selectProject', () => store.selectProject('p1'), 'p1', null, 'project'],
    ['selectProjectTrash', () => store.selectProjectTrash('p1'), 'p1', null, 'project-trash'],
    ['selectView "folder" keeps the folder only', () => store.selectView('folder'), null, 'f2', 'folder'],
    ['selectView "project" keeps the project only', () => store.selectView('project'), 'p2', null, 'project'],
    ['selectView "project-trash" keeps the project only', () => store.selectView('project-trash'), 'p2', null, 'project-trash'],
    ['selectView "inbox" clears both', () => store.selectView('inbox'), null, null, 'inbox'],
    ['selectView "journal" clears both', () => store.selectView('journal'), null, null, 'journal'],
    ['selectView "shared" clears both', () => store.selectView('shared'), null, null, 'shared'],
  ])('%s', (_name, act, projectId, folderId, view) => {
    act();
    expect([store.selectedProjectId(), store.selectedFolderId(), store.activeView()]).toEqual([projectId, folderId, view]);
  });

  it('is what the note store and the frame read the workspace from', async () => {
    TestBed.resetTestingModule();
    TestBed.configureTestingModule({
      providers: [
        ...storeProviders({ apiBaseUrl: 'http://127.0.0.1:9/api' } as ServiceTestbed, new TestSession(), []),
        ...provideStores(),
        listing([...projectsFixture, { id: 'j', name: 'Journal', color: null, description: null, icon: JOURNAL_ICON, folders: [{ id: 'jf', name: 'Journal', projectId: 'j' }] }]),
      ],
    });
    const projects = TestBed.inject(ProjectStore);
    const workspace = TestBed.inject(NOTE_WORKSPACE);
    await projects.loadProjects();
    projects.selectFolder('f1');
    expect([workspace.journalProjectId(), workspace.journalFolderIds(), workspace.selectedFolderId(), workspace.projectName('p2'), workspace.activeView()])
      .toEqual(['j', ['jf'], 'f1', 'Two', 'folder']);
    expect(TestBed.inject(FOLDER_SELECTION).selectedFolderId()).toBe('f1');
  });

  it('starts in the inbox with nothing selected', () => {
    TestBed.resetTestingModule();
    TestBed.configureTestingModule({ providers: storeProviders({ apiBaseUrl: 'http://127.0.0.1:9/api' } as ServiceTestbed, new TestSession(), []) });
    const fresh = TestBed.inject(ProjectStore);
    expect([fresh.activeView(), fresh.selectedProjectId(), fresh.selectedFolderId(), fresh.selectedFolder()]).toEqual(['inbox', null, null, null]);
  });
});
