import { isServicePath, resolveServiceUrl } from './service-url';

describe('service addresses', () => {
  it.each([
    ['/api', true],
    ['/api/notes', true],
    ['/apix', false],
    ['/oauth', true],
    ['/oauth/token', true],
    ['/oauthx', false],
    ['/.well-known/openid-configuration', true],
    ['HTTPS://a/api', false],
    ['http://a/api/notes', false],
    ['api/notes', false],
    ['', false],
  ])('isServicePath(%j) is %s', (path, expected) => {
    expect(isServicePath(path)).toBe(expected);
  });

  const absolute = { origin: 'https://svc.test', relative: false };
  const relative = { origin: 'https://svc.test', relative: true };
  it.each([
    ['/api/notes', absolute, 'https://svc.test/api/notes'],
    ['api/notes', absolute, 'https://svc.test/api/notes'],
    ['/api/notes', relative, '/api/notes'],
    ['/oauth/x', relative, 'https://svc.test/oauth/x'],
    ['/oauth', relative, 'https://svc.test/oauth'],
    ['/.well-known/jwks.json', relative, 'https://svc.test/.well-known/jwks.json'],
    ['/oauthx', relative, '/oauthx'],
    ['', relative, 'https://svc.test'],
    ['HTTPS://other.test/x', absolute, 'HTTPS://other.test/x'],
  ])('resolveServiceUrl(%j) in %j is %j', (path, settings, expected) => {
    expect(resolveServiceUrl(path, settings)).toBe(expected);
  });
});
