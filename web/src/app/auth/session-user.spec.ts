import { userFromClaims, userFromSessionClaims } from './session-user';

describe('session user from claims', () => {
  it.each([
    [
      'full native claims',
      {
        sub: 'u1',
        email: 'a@x.org',
        firstName: 'Ada',
        lastName: 'Lovelace',
        imageUrl: 'https://img/a.png',
        company: { id: 'c1' },
        companyId: 'c-ignored',
        platformRole: 'platform_admin',
        appRoles: { wexly: 'member' },
        roles: ['member', 'reviewer', '', 'platform_admin'],
      },
      { id: 'u1', email: 'a@x.org', firstName: 'Ada', lastName: 'Lovelace', avatarUrl: 'https://img/a.png', companyId: 'c1', roles: ['platform_admin', 'member', 'reviewer'] },
    ],
    [
      'company id at the top, app role as object',
      { sub: 'u2', email: 'b@x.org', companyId: 'c2', appRoles: { wexly: { role: 'viewer' }, other: 'admin' } },
      { id: 'u2', email: 'b@x.org', firstName: '', lastName: '', avatarUrl: null, companyId: 'c2', roles: ['viewer'] },
    ],
    [
      'no company, no roles',
      { sub: 'u3', email: 'c@x.org' },
      { id: 'u3', email: 'c@x.org', firstName: '', lastName: '', avatarUrl: null, companyId: '', roles: [] },
    ],
  ])('%s', (_name, claims, expected) => {
    expect(userFromClaims(claims)).toEqual(expected);
  });

  it.each([
    [{ sub: 'u', name: 'Ada King Lovelace' }, { firstName: 'Ada', lastName: 'King Lovelace' }],
    [{ sub: 'u', given_name: 'Grace', family_name: 'Hopper', name: 'X Y' }, { firstName: 'Grace', lastName: 'Hopper' }],
    [{ sub: 'u', firstName: 'A', name: 'X Y Z' }, { firstName: 'A', lastName: 'Y Z' }],
    [{ sub: 'u', picture: 'https://p', company: { id: 'c' }, companyId: 'd' }, { avatarUrl: 'https://p', companyId: 'c' }],
    [{ sub: 'u', platformRole: 'admin', appRoles: { wexly: { role: 'admin' } } }, { roles: ['admin'] }],
    [{ sub: 'u', platformRole: 7, appRoles: { wexly: { role: 'editor' } } }, { roles: ['editor'] }],
  ])('browser session claims %j', (claims, expected) => {
    expect(userFromSessionClaims(claims)).toMatchObject(expected);
  });
});
