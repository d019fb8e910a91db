import { isPlatformAdminToken } from './admin';

const token = (claims: object) => `eyJhbGciOiJSUzI1NiJ9.${btoa(JSON.stringify(claims)).replace(/=+$/, '').replace(/\+/g, '-').replace(/\//g, '_')}.sig`;

describe('platform administrator flag', () => {
  it.each([
    ['no token', null, false],
    ['platform_admin', token({ platformRole: 'platform_admin' }), true],
    ['another role', token({ platformRole: 'admin' }), false],
    ['no role claim', token({ sub: 'u1' }), false],
    ['a malformed token', 'not-a-token', false],
    ['a token whose payload is not JSON', 'a.bm90IGpzb24.c', false],
  ])('%s', (_name, value, expected) => {
    expect(isPlatformAdminToken(value)).toBe(expected);
  });
});
