import { buildServiceConfig, publishApiBase } from './service-config';

const vars = (v: Partial<Record<'API_BASE_URL' | 'API_RELATIVE' | 'AUTH_API_BASE_URL' | 'OIDC_ISSUER', string>>) => ({
  API_BASE_URL: '',
  API_RELATIVE: '',
  AUTH_API_BASE_URL: '',
  OIDC_ISSUER: '',
  ...v,
});

describe('service configuration', () => {
  it.each([
    [{}, 'http://127.0.0.1:4290/api', 'http://127.0.0.1:4290/api', 'http://127.0.0.1:4290'],
    [{ API_BASE_URL: 'https://svc.example//' }, 'https://svc.example/api', 'http://127.0.0.1:4290/api', 'http://127.0.0.1:4290'],
    [{ API_BASE_URL: 'https://svc.example', API_RELATIVE: '1' }, '/api', 'http://127.0.0.1:4290/api', 'http://127.0.0.1:4290'],
    [{ AUTH_API_BASE_URL: 'https://id.example/', OIDC_ISSUER: 'https://id.example/realm/' }, 'http://127.0.0.1:4290/api', 'https://id.example/api', 'https://id.example/realm'],
  ])('%j', (given, api, auth, issuer) => {
    const config = buildServiceConfig(vars(given));
    expect([config.apiBaseUrl, config.authBaseUrl, config.oidcIssuer, config.appName, config.version]).toEqual([api, auth, issuer, 'Wexly', '0.1.0']);
    expect(Object.isFrozen(config)).toBe(true);
  });

  it('publishes the API base once, read-only', () => {
    const target: Record<string, unknown> = {};
    publishApiBase(target, 'https://a/api');
    publishApiBase(target, 'https://evil/api');
    expect(() => {
      'use strict';
      target['__wexlyApiBase'] = 'https://evil/api';
    }).toThrow();
    expect(target['__wexlyApiBase']).toBe('https://a/api');
  });
});
