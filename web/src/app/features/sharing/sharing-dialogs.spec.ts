import { HttpErrorResponse } from '@angular/common/http';
import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';

import { I18n } from '../../i18n/i18n';
import { Haptics } from '../../native/haptics';
import { ToastService } from '../../shell/toast.service';
import { ProjectStore } from '../../stores/project.store';
import { ServiceApi } from '../../stores/service-api';
import { ProjectSettingsDialog } from './project-settings-dialog.component';
import { ShareDialog, ShareDialogService } from './share-dialog.component';

type Handler = (method: string, path: string, body?: unknown) => unknown;

function setup(handler: Handler, projects: unknown[] = []) {
  const calls: { method: string; path: string; body?: unknown }[] = [];
  const run = async (method: string, path: string, body?: unknown) => {
    calls.push({ method, path, body });
    return handler(method, path, body);
  };
  const toast = { success: vi.fn(), error: vi.fn() };
  TestBed.configureTestingModule({
    providers: [
      {
        provide: ServiceApi,
        useValue: {
          get: (p: string) => run('GET', p), post: (p: string, b: unknown) => run('POST', p, b),
          put: (p: string, b: unknown) => run('PUT', p, b), delete: (p: string) => run('DELETE', p), report: () => undefined,
        },
      },
      { provide: ToastService, useValue: toast },
      { provide: I18n, useValue: { t: (k: string, p?: Record<string, unknown>) => (p ? `${k}:${Object.values(p).join(',')}` : k), locale: () => 'en-US' } },
      { provide: Haptics, useValue: { light: async () => undefined, select: async () => undefined } },
      { provide: ProjectStore, useValue: { projects: signal(projects), sidebarProjects: signal(projects) } },
    ],
  });
  return { calls, toast };
}

const type = (input: HTMLInputElement, value: string) => {
  input.value = value;
  input.dispatchEvent(new Event('input'));
};

describe('share dialog', () => {
  afterEach(() => {
    vi.useRealTimers();
    TestBed.resetTestingModule();
  });

  it('searches once, 300 ms after the last key', async () => {
    vi.useFakeTimers();
    const { calls } = setup((m, p) => (p.startsWith('/users/search') ? [] : []));
    const fixture = TestBed.createComponent(ShareDialog);
    fixture.componentInstance.open('n1');
    fixture.detectChanges();
    const input = (fixture.nativeElement as HTMLElement).querySelector<HTMLInputElement>('[data-testid="share-search"]')!;
    for (const text of ['g', 'gr', 'gra', 'grac']) {
      type(input, text);
      await vi.advanceTimersByTimeAsync(100);
    }
    const searches = () => calls.filter((c) => c.path.startsWith('/users/search')).map((c) => c.path);
    expect(searches()).toEqual([]);
    await vi.advanceTimersByTimeAsync(200);
    expect(searches()).toEqual(['/users/search?q=grac']);
  });

  it('follows the page-wide request, and closing by any road clears it so that the same note opens again', async () => {
    setup(() => []);
    const svc = TestBed.inject(ShareDialogService);
    const fixture = TestBed.createComponent(ShareDialog);
    const dialog = fixture.componentInstance;
    svc.open('n1');
    fixture.detectChanges();
    expect(dialog.visible()).toBe(true);
    dialog.requestClose();
    expect(svc.requestedNoteId()).toBeNull();
    svc.open('n1');
    fixture.detectChanges();
    expect(dialog.visible()).toBe(true);
    svc.close();
    fixture.detectChanges();
    expect(dialog.visible()).toBe(false);
  });

  it('keeps the typed address with the already-shared text when the service answers 409', async () => {
    const { toast } = setup((m) => {
      if (m === 'POST') throw new HttpErrorResponse({ status: 409 });
      return [];
    });
    const fixture = TestBed.createComponent(ShareDialog);
    fixture.componentInstance.open('n1');
    fixture.detectChanges();
    const el = fixture.nativeElement as HTMLElement;
    el.querySelector<HTMLButtonElement>('[data-testid="share-tab-external"]')!.click();
    fixture.detectChanges();
    const input = el.querySelector<HTMLInputElement>('[data-testid="share-invite-email"]')!;
    type(input, 'grace@wexly.test');
    fixture.detectChanges();
    el.querySelector<HTMLButtonElement>('[data-testid="share-invite-send"]')!.click();
    await vi.waitFor(() => expect(toast.error).toHaveBeenCalledWith('app.shareDialog.inviteAlreadyShared'));
    fixture.detectChanges();
    expect(el.querySelector<HTMLInputElement>('[data-testid="share-invite-email"]')!.value).toBe('grace@wexly.test');
  });

  it('says the members could not be loaded rather than that only the owner has access', async () => {
    setup((m, p) => {
      if (p.startsWith('/shares/note/')) throw new HttpErrorResponse({ status: 500 });
      return [];
    });
    const fixture = TestBed.createComponent(ShareDialog);
    fixture.componentInstance.open('n1');
    const el = fixture.nativeElement as HTMLElement;
    await vi.waitFor(() => {
      fixture.detectChanges();
      expect(el.querySelector('[data-testid="share-load-failed"]')?.textContent).toContain('app.shareDialog.loadFailed');
    });
    expect(el.textContent).not.toContain('app.shareDialog.onlyYouHaveAccess');
  });
});

describe('project settings dialog', () => {
  afterEach(() => TestBed.resetTestingModule());

  const roles = [
    { role: 'editor', permissions: { canReadNotes: true, canCreateNotes: true }, defaults: { canReadNotes: true, canCreateNotes: true } },
    { role: 'viewer', permissions: { canReadNotes: true }, defaults: { canReadNotes: true } },
  ];
  const answer: Handler = (m, p) => {
    if (p.endsWith('/shares')) return { shares: [{ id: 's1', userFirstName: 'Grace', userLastName: 'Hopper', userEmail: 'g@x', role: 'viewer' }], owner: { userName: 'Ada Lovelace', userEmail: 'a@x' } };
    if (p.endsWith('/roles')) return roles;
    return [];
  };

  it('an editor of a shared project sees badges, no invite row and no advanced section', async () => {
    setup(answer, [{ id: 'p1', name: 'Team', permission: 'shared', role: 'editor', folders: [] }]);
    const fixture = TestBed.createComponent(ProjectSettingsDialog);
    await fixture.componentInstance.open({ id: 'p1', name: 'Team' });
    fixture.detectChanges();
    const el = fixture.nativeElement as HTMLElement;
    expect(el.querySelector('[data-testid="project-invite-email"]')).toBeNull();
    expect(el.querySelector('[data-testid="project-advanced"]')).toBeNull();
    expect(el.querySelector('[data-testid="project-member-s1"] select')).toBeNull();
    expect(el.querySelector('[data-testid="project-member-s1"]')!.textContent).toContain('app.projectSettings.roles.viewer');
    expect(el.querySelector('[data-testid="project-members"]')!.textContent).toContain('Ada Lovelace');
  });

  it('invites with the chosen role, keeps "Read notes" on and "Save permissions" off until a flag changes', async () => {
    const { calls } = setup((m, p, b) => (m === 'POST' ? { type: 'invite', invite: { id: 'i1', invitedEmail: 'new@x' } } : answer(m, p, b)));
    const fixture = TestBed.createComponent(ProjectSettingsDialog);
    await fixture.componentInstance.open({ id: 'p1', name: 'Mine' });
    fixture.detectChanges();
    const el = fixture.nativeElement as HTMLElement;
    type(el.querySelector<HTMLInputElement>('[data-testid="project-invite-email"]')!, 'new@x');
    const role = el.querySelector<HTMLSelectElement>('[data-testid="project-invite-role"]')!;
    role.value = 'viewer';
    role.dispatchEvent(new Event('change'));
    fixture.detectChanges();
    el.querySelector<HTMLButtonElement>('[data-testid="project-invite-send"]')!.click();
    await vi.waitFor(() => expect(calls.some((c) => c.method === 'POST')).toBe(true));
    expect(calls.find((c) => c.method === 'POST')).toMatchObject({ path: '/projects/p1/invite', body: { email: 'new@x', permission: 'view', role: 'viewer' } });

    el.querySelector<HTMLButtonElement>('[data-testid="project-advanced"]')!.click();
    await vi.waitFor(() => expect(calls.some((c) => c.path === '/projects/p1/roles')).toBe(true));
    await fixture.whenStable();
    fixture.detectChanges();
    const save = () => el.querySelector<HTMLButtonElement>('[data-testid="save-permissions"]')!;
    const read = el.querySelector<HTMLInputElement>('[data-testid="flag-canReadNotes"]')!;
    expect([read.checked, read.disabled, save().disabled]).toEqual([true, true, true]);
    el.querySelector<HTMLInputElement>('[data-testid="flag-canDeleteNotes"]')!.dispatchEvent(new Event('change'));
    fixture.detectChanges();
    expect(save().disabled).toBe(false);
    [...el.querySelectorAll<HTMLButtonElement>('[data-testid="project-roles"] button[aria-pressed]')][1]!.click();
    fixture.detectChanges();
    expect(save().disabled).toBe(true);
  });
});
