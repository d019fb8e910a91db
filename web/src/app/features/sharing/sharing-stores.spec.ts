import { HttpErrorResponse } from '@angular/common/http';
import { TestBed } from '@angular/core/testing';

import { I18n } from '../../i18n/i18n';
import { ToastService } from '../../shell/toast.service';
import { ServiceApi } from '../../stores/service-api';
import { ClaimService, clock, CLAIM_RETRY_MS, PermissionStore, TokenStore } from './access.store';
import { ShareStore, upsertInvite } from './share.store';

type Handler = (method: string, path: string, body?: unknown) => unknown;

/** A service stand-in: answers come from the handler; a thrown value is the failure the store sees. */
function setup(handler: Handler) {
  const calls: { method: string; path: string; body?: unknown }[] = [];
  const run = async (method: string, path: string, body?: unknown) => {
    calls.push({ method, path, body });
    return handler(method, path, body);
  };
  const reported: string[] = [];
  TestBed.configureTestingModule({
    providers: [
      {
        provide: ServiceApi,
        useValue: {
          get: (p: string) => run('GET', p),
          post: (p: string, b: unknown) => run('POST', p, b),
          put: (p: string, b: unknown) => run('PUT', p, b),
          delete: (p: string) => run('DELETE', p),
          report: (text: string) => reported.push(text),
        },
      },
      { provide: ToastService, useValue: { success: vi.fn(), error: vi.fn() } },
      { provide: I18n, useValue: { t: (k: string, p?: Record<string, unknown>) => (p ? `${k} ${JSON.stringify(p)}` : k) } },
    ],
  });
  return { calls, reported };
}

const refused = (status: number) => new HttpErrorResponse({ status });

describe('sharing stores', () => {
  beforeEach(() => vi.spyOn(console, 'error').mockImplementation(() => undefined));
  afterEach(() => TestBed.resetTestingModule());

  describe('optimistic removals', () => {
    const cases = [
      {
        name: 'revokeShare',
        seed: (s: ShareStore) => s.loadSharesForNote('n1'),
        list: (s: ShareStore) => s.shares(),
        remove: (s: ShareStore) => s.revokeShare('a/b'),
        path: '/shares/a%2Fb',
        text: 'Failed to revoke share',
      },
      {
        name: 'revokeProjectShare',
        seed: (s: ShareStore) => s.loadProjectShares('p1'),
        list: (s: ShareStore) => s.projectShares(),
        remove: (s: ShareStore) => s.revokeProjectShare('a/b', 'p 1'),
        path: '/projects/p%201/shares/a%2Fb',
        text: 'Failed to revoke project share',
      },
      {
        name: 'revokeExternalInvite',
        seed: (s: ShareStore) => s.loadExternalInvites('n1'),
        list: (s: ShareStore) => s.externalInvites(),
        remove: (s: ShareStore) => s.revokeExternalInvite('a/b'),
        path: '/shares/external/a%2Fb',
        text: 'Failed to revoke external invite',
      },
    ];
    const rows = [{ id: 'a/b', invitedEmail: 'x@y.z' }, { id: 'c', invitedEmail: 'c@y.z' }];

    for (const c of cases) {
      for (const status of [204, 500]) {
        it(`${c.name} answered ${status}`, async () => {
          let release!: () => void;
          const gate = new Promise<void>((r) => (release = r));
          const { calls, reported } = setup(async (method, path) => {
            if (method === 'GET') return path.includes('/shares') && path.startsWith('/projects') ? { shares: rows, owner: null } : rows;
            await gate;
            if (status !== 204) throw refused(status);
            return null;
          });
          const store = TestBed.inject(ShareStore);
          await c.seed(store);
          const done = c.remove(store);
          expect(c.list(store).map((r) => r.id)).toEqual(['c']);
          release();
          await done;
          expect(calls.at(-1)).toMatchObject({ method: 'DELETE', path: c.path });
          expect(c.list(store).map((r) => r.id)).toEqual(status === 204 ? ['c'] : ['a/b', 'c']);
          expect(reported).toEqual(status === 204 ? [] : [c.text]);
        });
      }
    }

    for (const status of [204, 500]) {
      it(`revokeToken answered ${status}`, async () => {
        setup((method) => {
          if (method === 'GET') return [{ id: 't1', name: 'CI' }, { id: 't2', name: 'B' }];
          if (status !== 204) throw refused(status);
          return null;
        });
        const store = TestBed.inject(TokenStore);
        await store.loadTokens();
        const done = store.revokeToken('t1');
        expect(store.tokens().map((t) => t.id)).toEqual(['t2']);
        await done;
        expect(store.tokens().map((t) => t.id)).toEqual(status === 204 ? ['t2'] : ['t1', 't2']);
      });
    }
  });

  describe('invitation answers', () => {
    it('"invite" replaces the pending row with the same id, "direct" appends the share, 409 is passed on', async () => {
      const answers: unknown[] = [
        { type: 'invite', invite: { id: 'i1', invitedEmail: 'new@x.test' } },
        { type: 'invite', invite: { id: 'i1', invitedEmail: 'new@x.test' } },
        { type: 'direct', share: { id: 's1', sharedWithUserId: 'u2', permission: 'view' } },
      ];
      const { calls } = setup((method) => {
        if (method !== 'POST') return [];
        const next = answers.shift();
        if (!next) throw refused(409);
        return next;
      });
      const store = TestBed.inject(ShareStore);
      await store.inviteExternal('n1', 'new@x.test');
      await store.inviteExternal('n1', 'new@x.test');
      expect(store.externalInvites()).toEqual([{ id: 'i1', invitedEmail: 'new@x.test' }]);
      await store.inviteExternal('n1', 'grace@x.test', 'edit');
      expect(store.shares().map((s) => s.id)).toEqual(['s1']);
      await expect(store.inviteExternal('n1', 'grace@x.test')).rejects.toMatchObject({ status: 409 });
      expect(store.isInviting()).toBe(false);
      expect(calls.filter((c) => c.method === 'POST').map((c) => c.body)).toEqual([
        { email: 'new@x.test', permission: 'view' },
        { email: 'new@x.test', permission: 'view' },
        { email: 'grace@x.test', permission: 'edit' },
        { email: 'grace@x.test', permission: 'view' },
      ]);
    });

    it('upsertInvite keeps the order and replaces in place', () => {
      const list = [{ id: 'a', invitedEmail: '1' }, { id: 'b', invitedEmail: '2' }];
      expect(upsertInvite(list, { id: 'a', invitedEmail: '3' })).toEqual([{ id: 'a', invitedEmail: '3' }, { id: 'b', invitedEmail: '2' }]);
      expect(upsertInvite(list, { id: 'c', invitedEmail: '4' }).map((i) => i.id)).toEqual(['a', 'b', 'c']);
    });
  });

  it("drops a project's members that arrive after another project's load started", async () => {
    const pending = new Map<string, (v: unknown) => void>();
    setup((method, path) =>
      path.endsWith('/invites') ? [] : new Promise((r) => pending.set(path, r)),
    );
    const store = TestBed.inject(ShareStore);
    const first = store.loadProjectShares('p1');
    const second = store.loadProjectShares('p2');
    pending.get('/projects/p2/shares')!({ shares: [{ id: 'mine' }], owner: { userName: 'Ada', userEmail: 'a@x' } });
    await second;
    pending.get('/projects/p1/shares')!({ shares: [{ id: 'late' }], owner: null });
    await first;
    expect(store.projectShares().map((s) => s.id)).toEqual(['mine']);
    expect(store.projectOwner()?.userName).toBe('Ada');
  });

  it.each([
    ['a note', (s: ShareStore) => s.loadSharesForNote('n1'), (s: ShareStore) => s.shares()],
    ['a project', (s: ShareStore) => s.loadProjectShares('p1'), (s: ShareStore) => s.projectShares()],
  ])("tells a failed load of %s's members from having none, until the next load or clear", async (_what, load, list) => {
    let fail = true;
    setup((method, path) => {
      if (fail) throw refused(500);
      return path.startsWith('/projects/') && path.endsWith('/shares') ? { shares: [], owner: null } : [];
    });
    const store = TestBed.inject(ShareStore);
    await load(store);
    expect([list(store), store.loadFailed()]).toEqual([[], true]);
    fail = false;
    await load(store);
    expect([list(store), store.loadFailed()]).toEqual([[], false]);
    fail = true;
    await load(store);
    store.clearShares();
    expect(store.loadFailed()).toBe(false);
  });

  it('tells a failed load of the tokens from having none, until the next load or clear', async () => {
    let fail = true;
    setup(() => {
      if (fail) throw refused(503);
      return [];
    });
    const store = TestBed.inject(TokenStore);
    await store.loadTokens();
    expect([store.tokens(), store.loadFailed()]).toEqual([[], true]);
    store.clearTokens();
    expect(store.loadFailed()).toBe(false);
    await store.loadTokens('p1');
    fail = false;
    await store.loadTokens('p1');
    expect([store.tokens(), store.loadFailed()]).toEqual([[], false]);
  });

  it('role permissions are always sent with Read notes on, then reloaded', async () => {
    const { calls } = setup((method) => (method === 'GET' ? [] : null));
    const store = TestBed.inject(PermissionStore);
    const flags = { canReadNotes: false, canCreateNotes: true } as never;
    await store.updateRolePermissions('p1', 'viewer', flags);
    expect(calls.map((c) => [c.method, c.path, c.body])).toEqual([
      ['PUT', '/projects/p1/roles/viewer', { canReadNotes: true, canCreateNotes: true }],
      ['GET', '/projects/p1/roles', undefined],
    ]);
  });

  it('keeps a new token secret out of the rows, sends an empty project list as none, and drops the secret on clear', async () => {
    const { calls } = setup((method) =>
      method === 'POST' ? { id: 't9', name: 'CI', tokenPrefix: 'wxly_abc', scopes: ['notes:read'], createdAt: 'x', token: 'wxly_abcSECRET' } : [],
    );
    const store = TestBed.inject(TokenStore);
    await store.createToken({ name: 'CI', scopes: ['notes:read'], expiresInDays: 30, accessibleProjectIds: [] });
    expect(calls[0].body).toEqual({ name: 'CI', scopes: ['notes:read'], expiresInDays: 30, projectId: null, accessibleProjectIds: null });
    expect(JSON.stringify(store.tokens())).not.toContain('SECRET');
    expect(store.newlyCreatedToken()).toBe('wxly_abcSECRET');
    store.clearTokens();
    expect(store.newlyCreatedToken()).toBeNull();
  });

  describe('claim', () => {
    let now = 1_000_000;
    beforeEach(() => vi.spyOn(clock, 'now').mockImplementation(() => now));

    it('sends one request for callers at once, none after a success', async () => {
      const { calls } = setup(() => [{ noteTitle: 'Plan' }]);
      const svc = TestBed.inject(ClaimService);
      const [a, b] = await Promise.all([svc.claimPendingShares(), svc.claimPendingShares()]);
      expect(a).toEqual([{ noteTitle: 'Plan' }]);
      expect(b).toBe(a);
      expect(await svc.claimPendingShares()).toEqual([]);
      expect(calls).toHaveLength(1);
      expect(TestBed.inject(ToastService).success).toHaveBeenCalledWith('app.sharing.claimedOne {"name":"Plan"}');
    });

    it('waits 30 s after a failure before asking again', async () => {
      let fail = true;
      const { calls } = setup(() => {
        if (fail) throw refused(500);
        return [{ noteTitle: 'a' }, { noteTitle: 'b' }];
      });
      const svc = TestBed.inject(ClaimService);
      expect(await svc.claimPendingShares()).toEqual([]);
      fail = false;
      now += CLAIM_RETRY_MS - 1;
      expect(await svc.claimPendingShares()).toEqual([]);
      expect(calls).toHaveLength(1);
      now += 1;
      expect(await svc.claimPendingShares()).toHaveLength(2);
      expect(calls).toHaveLength(2);
      expect(TestBed.inject(ToastService).success).toHaveBeenCalledWith('app.sharing.claimedMany {"n":2}');
    });
  });
});
