import { canWithClaims, PERMISSIONS } from './authz';

const viewer = { appRoles: { wexly: 'viewer' } };
const editor = { appRoles: { wexly: { role: 'editor' } } };
const member = { appRoles: { wexly: 'member' } };
const admin = { appRoles: { wexly: { role: 'admin' } } };

describe('permission checks', () => {
  // role → permissions granted, straight from the product's role table.
  const expected: Record<string, string[]> = {
    viewer: ['notes.read', 'folders.read'],
    editor: ['notes.read', 'notes.create', 'notes.update', 'notes.delete', 'folders.read', 'folders.create', 'folders.update'],
    member: ['notes.read', 'notes.create', 'notes.update', 'notes.delete', 'folders.read', 'folders.create', 'folders.update'],
    admin: Object.keys(PERMISSIONS).map((p) => p.slice('wexly:'.length)),
  };
  const roles = { viewer, editor, member, admin };

  for (const [role, claims] of Object.entries(roles)) {
    it.each(Object.keys(PERMISSIONS))(`${role}: %s`, (permission) => {
      expect(canWithClaims(claims, permission)).toBe(expected[role].includes(permission.slice('wexly:'.length)));
    });
  }

  it('has the fourteen permissions of the application', () => {
    expect(Object.keys(PERMISSIONS)).toHaveLength(14);
  });

  it.each([
    ['no claims', null, 'wexly:notes.read', false],
    ['another application', { platformRole: 'platform_admin' }, 'other:notes.read', false],
    ['platform admin without app role', { platformRole: 'platform_admin' }, 'wexly:roles.manage', true],
    ['company admin without app role', { company: { role: 'company_admin' } }, 'wexly:notes.purge', true],
    ['company owner without app role', { company: { role: 'company_owner' } }, 'wexly:settings.manage', true],
    ['company member without app role', { company: { role: 'member' } }, 'wexly:notes.read', false],
    ['role outside the table', { appRoles: { wexly: 'guest' } }, 'wexly:notes.read', false],
    ['role of another application', { appRoles: { other: 'admin' } }, 'wexly:notes.read', false],
    ['unknown permission', admin, 'wexly:notes.fly', false],
  ])('%s', (_name, claims, permission, allowed) => {
    expect(canWithClaims(claims, permission)).toBe(allowed);
  });
});
