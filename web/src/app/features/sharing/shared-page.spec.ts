import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { ActivatedRoute, convertToParamMap } from '@angular/router';
import { BehaviorSubject } from 'rxjs';

import { AuthService } from '../../auth/auth.service';
import { SessionManager } from '../../auth/session-manager';
import { I18n } from '../../i18n/i18n';
import { ClaimService, type ReceivedNote, ReceivedNotes } from './access.store';
import { SharedPage } from './shared-page.component';

/** `note` null makes the note's request fail. */
function setup(query: Record<string, string>, note: Partial<ReceivedNote> | null = {}) {
  const received = {
    list: vi.fn(async () => [] as ReceivedNote[]),
    get: vi.fn(async (id: string) => {
      if (note === null) throw new Error('not shared');
      return { id, title: 'Plan', content: '**hi**', permission: 'view', ownerName: 'Ada', ...note } as ReceivedNote;
    }),
    update: vi.fn(async (id: string, b: { title: string; content: string }) => ({ id, permission: 'edit', ...b }) as ReceivedNote),
  };
  const claims = { claimPendingShares: vi.fn(async () => []) };
  TestBed.configureTestingModule({
    providers: [
      { provide: ActivatedRoute, useValue: { queryParamMap: new BehaviorSubject(convertToParamMap(query)) } },
      { provide: AuthService, useValue: { user: signal({ email: 'Grace@Wexly.test' }), logout: vi.fn() } },
      { provide: SessionManager, useValue: { loadAccounts: vi.fn(async () => []), switchToSlot: vi.fn() } },
      { provide: I18n, useValue: { t: (k: string, p?: Record<string, unknown>) => (p ? `${k}:${Object.values(p).join(',')}` : k) } },
      { provide: ClaimService, useValue: claims },
      { provide: ReceivedNotes, useValue: received },
    ],
  });
  const fixture = TestBed.createComponent(SharedPage);
  fixture.detectChanges();
  return { fixture, received, claims, el: fixture.nativeElement as HTMLElement };
}

describe('shared-with-me page', () => {
  afterEach(() => TestBed.resetTestingModule());

  it('an invitation for another address shows the wrong-account card and loads nothing', async () => {
    const { fixture, received, claims, el } = setup({ noteId: 'n1', login_hint: ' Other@Wexly.test ' });
    await fixture.whenStable();
    fixture.detectChanges();
    expect(el.querySelector('[data-testid="shared-wrong-account"]')!.textContent).toContain('wrongAccountBody:other@wexly.test,grace@wexly.test');
    expect([claims.claimPendingShares, received.get, received.list].map((f) => f.mock.calls.length)).toEqual([0, 0, 0]);
  });

  it('a note shared for reading has no Edit button, renders its Markdown, and a save is refused before any request', async () => {
    const { fixture, received, el } = setup({ noteId: 'n1', login_hint: 'grace@wexly.test' });
    await vi.waitFor(() => {
      fixture.detectChanges();
      expect(el.querySelector('[data-testid="shared-note-title"]')?.textContent).toBe('Plan');
    });
    expect(el.querySelector('[data-testid="shared-edit-button"]')).toBeNull();
    expect(el.querySelector('[data-testid="shared-note-content"] strong')!.textContent).toBe('hi');
    await (fixture.componentInstance as unknown as { save(): Promise<void> }).save();
    expect(received.update).not.toHaveBeenCalled();
  });

  it('a note it cannot read shows the not-shared card with the way back', async () => {
    const { fixture, el } = setup({ noteId: 'gone' }, null);
    await vi.waitFor(() => {
      fixture.detectChanges();
      expect(el.querySelector('[data-testid="shared-error"]')?.textContent).toContain('app.noteList.noteNotSharedWithYou');
    });
    expect(el.querySelector('[data-testid="shared-error"] a')!.textContent).toContain('app.sharedWithMe.back');
  });
});
