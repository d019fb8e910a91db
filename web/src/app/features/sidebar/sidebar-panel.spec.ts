import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { provideRouter } from '@angular/router';

import { IDP_WEB_URL } from '../../app.config';
import { AuthService } from '../../auth/auth.service';
import { AUTHZ_CLAIMS_SOURCE } from '../../auth/authz';
import { ToastService } from '../../shell/toast.service';
import { AuthStore } from '../../stores/auth.store';
import { NoteStore } from '../../stores/note-store';
import { NotificationStore } from '../../stores/notification.store';
import { PreferencesStore } from '../../stores/preferences.store';
import { ProjectStore } from '../../stores/project.store';
import type { Project } from '../../stores/records';
import { flush, installFakeDesktop, type FakeDesktop } from '../../../testing/fake-desktop';
import { SidebarPanel } from './sidebar-panel.component';

/** A drop event carrying the given drag data (the test page has no DataTransfer of its own). */
function drop(dataTransfer: { types: string[]; getData: (type: string) => string; files: unknown[] }): Event {
  const e = new Event('drop', { bubbles: true, cancelable: true });
  Object.defineProperty(e, 'dataTransfer', { value: dataTransfer });
  return e;
}

const MEMBER_CLAIMS = { appRoles: { wexly: 'member' } };

function project(over: Partial<Project>): Project {
  return { id: 'p1', name: 'Plans', color: 'ocean', description: null, folders: [{ id: 'f1', name: 'Ideas', projectId: 'p1' }], ...over };
}

function setup(projects: Project[], claims: Record<string, unknown> = MEMBER_CLAIMS) {
  const notes = { inboxCount: signal(0), unreadCount: signal(0), batchMoveNotes: vi.fn(async () => undefined), importFiles: vi.fn(async () => 1) };
  const toast = { error: vi.fn(), success: vi.fn(), handlePermissionError: () => false };
  TestBed.configureTestingModule({
    providers: [
      provideRouter([]),
      { provide: IDP_WEB_URL, useValue: 'https://id.test/' },
      { provide: AUTHZ_CLAIMS_SOURCE, useValue: () => claims },
      { provide: AuthService, useValue: { isAuthenticated: () => true, getAccessToken: () => null, user: () => null } },
      {
        provide: ProjectStore,
        useValue: { sidebarProjects: signal(projects), activeView: signal('inbox'), selectedProjectId: signal(null), selectedFolderId: signal(null) },
      },
      { provide: NoteStore, useValue: notes },
      {
        provide: NotificationStore,
        useValue: { hasUnread: signal(false), unreadCount: signal(0), notifications: signal([]), fetchUnreadCount: vi.fn(), loadNotifications: vi.fn() },
      },
      { provide: PreferencesStore, useValue: { theme: signal('system'), setTheme: vi.fn() } },
      { provide: AuthStore, useValue: { user: signal({ email: 'ada@x.test', firstName: 'Ada', lastName: 'Lovelace', avatarUrl: null }), logout: vi.fn() } },
      { provide: ToastService, useValue: toast },
    ],
  });
  const fixture = TestBed.createComponent(SidebarPanel);
  fixture.detectChanges();
  const el = fixture.nativeElement as HTMLElement;
  const q = (sel: string) => el.querySelector<HTMLElement>(sel);
  return { fixture, el, q, notes, toast };
}

describe('sidebar panel', () => {
  let desktop: FakeDesktop | null = null;
  afterEach(() => {
    desktop?.uninstall();
    desktop = null;
    TestBed.resetTestingModule();
    document.querySelectorAll('[data-testid="context-menu"]').forEach((n) => n.remove());
  });

  it('marks a project shared as viewer, without trash, settings or menu', async () => {
    const { fixture, q, el } = setup([project({ permission: 'member', role: 'viewer' })]);
    expect(q('[data-testid="shared-badge"]')?.getAttribute('title')).toBe('Partagé en tant que viewer');
    q('[data-testid="sidebar-project"]')!.click();
    fixture.detectChanges();
    expect(q('[data-testid="sidebar-folder"]')).not.toBeNull();
    expect(q('[data-testid="project-trash"]')).toBeNull();
    expect(q('[data-testid="project-settings"]')).toBeNull();
    q('[data-testid="sidebar-project"]')!.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, clientX: 10, clientY: 10 }));
    fixture.detectChanges();
    expect(el.querySelector('[data-testid="context-menu"]')).toBeNull();
  });

  it('turns an import refused on a folder drop into a toast, and moves dropped notes in one batch', async () => {
    const { fixture, q, notes, toast } = setup([project({})]);
    q('[data-testid="sidebar-project"]')!.click();
    fixture.detectChanges();
    const folder = q('[data-testid="sidebar-folder"]')!;

    notes.importFiles.mockRejectedValueOnce(new Error('500'));
    const file = (name: string, text: string) => ({ name, text: async () => text });
    folder.dispatchEvent(drop({ types: ['Files'], getData: () => '', files: [file('a.md', '# A'), file('b.png', 'x')] }));
    await vi.waitFor(() => expect(toast.error).toHaveBeenCalledWith('Échec de l\'import. Veuillez réessayer.'));
    expect(notes.importFiles).toHaveBeenCalledWith([{ filename: 'a.md', content: '# A' }], 'f1');

    const noteData = (value: string) => ({ types: ['application/x-wexly-note'], getData: () => value, files: [] });
    folder.dispatchEvent(drop(noteData('not json')));
    folder.dispatchEvent(drop(noteData(JSON.stringify({ noteIds: ['n1', 'n2'] }))));
    await flush();
    expect(notes.batchMoveNotes).toHaveBeenCalledTimes(1);
    expect(notes.batchMoveNotes).toHaveBeenCalledWith(['n1', 'n2'], 'f1', 'p1');
  });

  it('on the desktop: no switcher and no Mac app entry; My account opens through the shell', async () => {
    desktop = installFakeDesktop({ open_url_external: null });
    const { fixture, q, el } = setup([]);
    q('[data-testid="account-button"]')!.click();
    fixture.detectChanges();
    expect(q('[data-testid="account-menu"]')).not.toBeNull();
    expect(q('[data-testid="menu-mac-app"]')).toBeNull();
    expect(el.querySelector('auth-session-switcher')).toBeNull();
    q('[data-testid="account-link"]')!.click();
    await vi.waitFor(() => expect(desktop!.callsOf('open_url_external')).toEqual([{ url: 'https://id.test/account' }]));
  });

  it('in a browser: the switcher heading and the Mac app entry', () => {
    const { fixture, q, el } = setup([]);
    q('[data-testid="account-button"]')!.click();
    fixture.detectChanges();
    expect(q('[data-testid="menu-mac-app"]')?.textContent).toContain('Obtenir l\'app Mac');
    expect(el.querySelector('auth-session-switcher')).not.toBeNull();
  });
});
