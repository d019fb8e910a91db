import { canCreateToken } from './api-tokens-dialog.component';
import { consentBody, consentParams, isFollowableRedirect, MAX_PROJECTS, projectWarning, scopeList } from './oauth-consent-page.component';
import { managementOf, permissionForRole, shownRole } from './project-settings-dialog.component';
import { bylineOf } from './shared-page.component';
import { previewText, shareReturnPath } from './share-link-page.component';
import { tokenDateLabel } from './token-parts.component';

const t = (k: string, p?: Record<string, unknown>) => (p ? `${k}:${Object.values(p).join(',')}` : k);

describe('sharing rules', () => {
  it.each([
    [0, 'app.sharing.today'], [0.9, 'app.sharing.today'], [1, 'app.sharing.yesterday'], [29, 'app.sharing.daysAgo:29'],
  ])('a token date %s days back reads %s', (days, label) => {
    const now = new Date(2026, 5, 30, 12);
    expect(tokenDateLabel(new Date(now.getTime() - days * 86_400_000).toISOString(), now, t, 'en-US')).toBe(label);
  });

  it('a token date 30 days back or more is the local date; a missing one is "Never"', () => {
    const now = new Date(2026, 5, 30, 12);
    expect(tokenDateLabel(new Date(2026, 4, 31, 12).toISOString(), now, t, 'en-US')).toBe('5/31/2026');
    expect(tokenDateLabel(null, now, t, 'en-US')).toBe('app.apiTokens.never');
  });

  it.each([
    [{ name: ' CI ', scopes: ['notes:read'], mode: 'all', projectIds: [], busy: false }, true],
    [{ name: '  ', scopes: ['notes:read'], mode: 'all', projectIds: [], busy: false }, false],
    [{ name: 'CI', scopes: [], mode: 'all', projectIds: [], busy: false }, false],
    [{ name: 'CI', scopes: ['notes:read'], mode: 'all', projectIds: [], busy: true }, false],
    // "Specific projects" with none ticked would be a token for every project.
    [{ name: 'CI', scopes: ['notes:read'], mode: 'specific', projectIds: [], busy: false }, false],
    [{ name: 'CI', scopes: ['notes:read'], mode: 'specific', projectIds: ['p1'], busy: false }, true],
  ] as const)('"Create token" for %o: %s', (form, ok) => expect(canCreateToken(form)).toBe(ok));

  describe('consent', () => {
    const get = (q: Record<string, string>) => (k: string) => q[k] ?? null;

    it('fills the defaults, and without a scope asks for reading only', () => {
      const p = consentParams(get({ client_id: 'c1', redirect_uri: 'https://app.test/cb' }));
      expect(p).toEqual({
        client_id: 'c1', client_name: 'Unknown App', redirect_uri: 'https://app.test/cb', scope: 'notes:read', state: '',
        code_challenge: '', code_challenge_method: 'S256', resource: '',
      });
      expect(scopeList(' notes:read  notes:write offline_access ')).toEqual(['notes:read', 'notes:write', 'offline_access']);
    });

    it.each([
      ['all', 0, null], ['specific', 0, 'none'], ['specific', 1, null], ['specific', MAX_PROJECTS, null], ['specific', MAX_PROJECTS + 1, 'tooMany'],
    ] as const)('in %s mode with %i ticked the warning is %s', (mode, n, warning) => expect(projectWarning(mode, n)).toBe(warning));

    it('sends the project ids only when approving with selected projects', () => {
      const p = consentParams(get({ client_id: 'c1' }));
      expect(consentBody(p, true, 'specific', ['a', 'b'])).toEqual({ ...p, approved: true, projectIds: ['a', 'b'] });
      expect(consentBody(p, false, 'specific', ['a'])).toEqual({ ...p, approved: false });
      expect(consentBody(p, true, 'all', ['a'])).toEqual({ ...p, approved: true });
    });

    it.each([
      ['https://app.test/cb?code=1', true], ['http://127.0.0.1:9/cb', true], ['wexly-cli://callback?code=1', true],
      ['javascript:alert(1)', false], ['JAVASCRIPT:alert(1)', false], ['data:text/html,x', false], ['vbscript:x', false], ['/relative', false], [42, false],
    ])('follows %s: %s', (url, ok) => expect(isFollowableRedirect(url)).toBe(ok));
  });

  it('project roles: the shown role, what a member may manage, and the permission an invitation carries', () => {
    expect([shownRole({ role: 'admin' }), shownRole({ permission: 'edit' }), shownRole({ permission: 'view' }), shownRole({})]).toEqual(['admin', 'editor', 'viewer', 'viewer']);
    expect(managementOf(undefined)).toEqual({ shares: true, roles: true });
    expect(managementOf({ permission: 'owner' })).toEqual({ shares: true, roles: true });
    expect(managementOf({ permission: 'shared', role: 'editor' })).toEqual({ shares: false, roles: false });
    expect(managementOf({ permission: 'shared', role: 'admin' })).toEqual({ shares: true, roles: true });
    expect(managementOf({ permission: 'shared' })).toEqual({ shares: false, roles: false });
    expect([permissionForRole('admin'), permissionForRole('editor'), permissionForRole('viewer')]).toEqual(['edit', 'edit', 'view']);
  });

  it('share pages: the preview cut, the return path and the byline', () => {
    expect(previewText('x'.repeat(280))).toBe(`${'x'.repeat(280)}...`);
    expect(previewText('x'.repeat(279))).toBe('x'.repeat(279));
    expect(shareReturnPath('n 1', ' Grace@Wexly.Test ')).toBe('/shared?noteId=n%201&login_hint=grace%40wexly.test');
    expect(shareReturnPath(null, 'not an address')).toBe('/shared');
    expect(bylineOf({ permission: 'edit', ownerName: 'Ada' }, t)).toBe('app.sharedPage.sharedBy:Ada · app.sharedWithMe.canEdit');
    expect(bylineOf({ permission: 'view' }, t)).toBe('app.sharedWithMe.canView');
  });
});
