/**
 * Values fixed when the front end is built. `angular.json` defines the globals below (`define`); a build can
 * override them, for example `ng build --define API_BASE_URL="'https://service.example'"`. A global that a build
 * did not define reads as empty.
 */
declare const API_BASE_URL: string | undefined;
declare const API_RELATIVE: string | undefined;
declare const AUTH_API_BASE_URL: string | undefined;
declare const OIDC_ISSUER: string | undefined;
declare const ERROR_REPORTING_DSN: string | undefined;
declare const ANALYTICS_KEY: string | undefined;
declare const FEEDBACK_BASE_URL: string | undefined;
declare const RELEASE_BASE_URL: string | undefined;

function read(value: () => string | undefined): string {
  try {
    const v = value();
    return typeof v === 'string' ? v : '';
  } catch {
    return '';
  }
}

/** The build variables as texts; an undefined one is "". */
export interface BuildVariables {
  readonly API_BASE_URL: string;
  readonly API_RELATIVE: string;
  readonly AUTH_API_BASE_URL: string;
  readonly OIDC_ISSUER: string;
  readonly ERROR_REPORTING_DSN: string;
  readonly ANALYTICS_KEY: string;
  readonly FEEDBACK_BASE_URL: string;
  readonly RELEASE_BASE_URL: string;
}

export const BUILD_VARIABLES: BuildVariables = Object.freeze({
  API_BASE_URL: read(() => API_BASE_URL),
  API_RELATIVE: read(() => API_RELATIVE),
  AUTH_API_BASE_URL: read(() => AUTH_API_BASE_URL),
  OIDC_ISSUER: read(() => OIDC_ISSUER),
  ERROR_REPORTING_DSN: read(() => ERROR_REPORTING_DSN),
  ANALYTICS_KEY: read(() => ANALYTICS_KEY),
  FEEDBACK_BASE_URL: read(() => FEEDBACK_BASE_URL),
  RELEASE_BASE_URL: read(() => RELEASE_BASE_URL),
});

/** Built-in addresses used when no build variable names another; they point at the local testbed. */
export const BUILT_IN_SERVICE_ORIGIN = 'http://127.0.0.1:4290';
export const BUILT_IN_IDENTITY_API_ORIGIN = 'http://127.0.0.1:4290';
export const BUILT_IN_IDENTITY_WEB_URL = 'http://127.0.0.1:4290';
export const BUILT_IN_FEEDBACK_ORIGIN = 'http://127.0.0.1:4290';

/** The product's web site and support address shown on the access pages. */
export const PRODUCT_SITE_URL = 'https://wexly.to';
export const SUPPORT_EMAIL = 'support@wexly.to';

/** The front end's own version and build identifier. */
export const APP_VERSION = '1.25.9';
export const BUILD_ID = 'd68eeae-202611190854';
export const APP_ID = 'wexly';

/** Telemetry settings; both empty in this build, so both clients stay off. */
export const ERROR_REPORTING_DSN_VALUE = BUILD_VARIABLES.ERROR_REPORTING_DSN;
export const ANALYTICS_KEY_VALUE = BUILD_VARIABLES.ANALYTICS_KEY;

/** The feedback service behind the help panel; the local testbed unless the build names another. */
export const FEEDBACK_BASE_URL_VALUE = BUILD_VARIABLES.FEEDBACK_BASE_URL.trim() || BUILT_IN_FEEDBACK_ORIGIN;
