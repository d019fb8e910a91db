import { InjectionToken } from '@angular/core';

import {
  BUILD_VARIABLES,
  BUILT_IN_IDENTITY_API_ORIGIN,
  BUILT_IN_IDENTITY_WEB_URL,
  BUILT_IN_SERVICE_ORIGIN,
  type BuildVariables,
} from './build-settings';

/** Where the front end finds the Wexly service and the identity platform. One frozen record per page. */
export interface ServiceConfig {
  readonly production: boolean;
  readonly apiBaseUrl: string;
  readonly authBaseUrl: string;
  readonly oidcIssuer: string;
  readonly authWebUrl: string;
  readonly appName: string;
  readonly version: string;
}

function trimSlashes(value: string): string {
  return value.trim().replace(/\/+$/, '');
}

export function buildServiceConfig(vars: Pick<BuildVariables, 'API_BASE_URL' | 'API_RELATIVE' | 'AUTH_API_BASE_URL' | 'OIDC_ISSUER'>): ServiceConfig {
  const apiBase = trimSlashes(vars.API_BASE_URL);
  const authBase = trimSlashes(vars.AUTH_API_BASE_URL);
  const issuer = trimSlashes(vars.OIDC_ISSUER);
  const authWebUrl = trimSlashes(BUILT_IN_IDENTITY_WEB_URL);
  return Object.freeze({
    production: true,
    apiBaseUrl: vars.API_RELATIVE.trim() ? '/api' : (apiBase || trimSlashes(BUILT_IN_SERVICE_ORIGIN)) + '/api',
    authBaseUrl: (authBase || trimSlashes(BUILT_IN_IDENTITY_API_ORIGIN)) + '/api',
    oidcIssuer: issuer || authWebUrl,
    authWebUrl,
    appName: 'Wexly',
    version: '0.1.0',
  });
}

export const SERVICE_CONFIG_VALUE: ServiceConfig = buildServiceConfig(BUILD_VARIABLES);

export const SERVICE_CONFIG = new InjectionToken<ServiceConfig>('SERVICE_CONFIG', {
  providedIn: 'root',
  factory: () => SERVICE_CONFIG_VALUE,
});

/**
 * Publishes the service API base as `window.__wexlyApiBase` for code that runs outside the injector. It is
 * defined once and cannot be changed afterwards, since it decides where the access token is sent.
 */
export function publishApiBase(target: object, apiBaseUrl: string): void {
  const existing = Object.getOwnPropertyDescriptor(target, '__wexlyApiBase');
  if (existing && !existing.configurable) return;
  Object.defineProperty(target, '__wexlyApiBase', {
    value: apiBaseUrl,
    writable: false,
    configurable: false,
    enumerable: false,
  });
}
