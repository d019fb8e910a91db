import { BUILD_VARIABLES, BUILT_IN_SERVICE_ORIGIN } from '../config/build-settings';

const ABSOLUTE = /^https?:\/\//i;
const SERVICE_ROOTS = ['/api', '/oauth', '/.well-known'];

function isAtOrBelow(path: string, roots: readonly string[]): boolean {
  return roots.some((root) => path === root || path.startsWith(root + '/'));
}

/** True for a relative path of the Wexly service: "/api", "/oauth" or "/.well-known", or below them. */
export function isServicePath(value: string): boolean {
  if (typeof value !== 'string' || ABSOLUTE.test(value)) return false;
  return isAtOrBelow(value, SERVICE_ROOTS);
}

export interface ServiceUrlSettings {
  /** The service origin, without a trailing "/". */
  origin: string;
  /** In relative mode the service shares the page's origin, so API paths stay relative. */
  relative: boolean;
}

export function serviceUrlSettings(vars = BUILD_VARIABLES): ServiceUrlSettings {
  return {
    origin: (vars.API_BASE_URL.trim() || BUILT_IN_SERVICE_ORIGIN).replace(/\/+$/, ''),
    relative: vars.API_RELATIVE.trim() !== '',
  };
}

const DEFAULT_SETTINGS = serviceUrlSettings();

/** The address of a service path: OAuth and discovery paths always go to the service origin. */
export function resolveServiceUrl(path: string, settings: ServiceUrlSettings = DEFAULT_SETTINGS): string {
  if (ABSOLUTE.test(path)) return path;
  if (!path) return settings.origin;
  const normalised = path.startsWith('/') ? path : '/' + path;
  if (isAtOrBelow(normalised.split(/[?#]/)[0], ['/oauth', '/.well-known'])) return settings.origin + normalised;
  return settings.relative ? normalised : settings.origin + normalised;
}
