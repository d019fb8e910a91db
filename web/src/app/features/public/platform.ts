import { APP_VERSION, BUILD_VARIABLES } from '../../config/build-settings';

/** Where the desktop images are published; a build setting, with the product's release server as default. */
export const RELEASE_BASE_URL = withTrailingSlash(BUILD_VARIABLES.RELEASE_BASE_URL || 'https://releases.wexly.to/');

/** The desktop program's version, the one the download page offers. */
export const DESKTOP_VERSION = '0.4.1';
export const WEB_VERSION = APP_VERSION;
export const MIN_MACOS = '12 Monterey';
export const DOWNLOAD_SIZE = '~12.2 MB';
export const ARCHITECTURE = 'Apple Silicon';

export type IosState = 'live' | 'testflight' | 'coming';
export const IOS_STATE: IosState = 'coming';
export const IOS_APP_STORE_URL = '';
export const IOS_TESTFLIGHT_URL = '';
export const MIN_IOS = '16';
export const IOS_DEVICES = 'iPhone · iPad';

/** The one disk image (Apple Silicon) of a desktop version. */
export function diskImageUrl(version = DESKTOP_VERSION, base = RELEASE_BASE_URL): string {
  return `${withTrailingSlash(base)}darwin/aarch64/${version}/Wexly_${version}_aarch64.dmg`;
}

export const DISK_IMAGE_URL = diskImageUrl();
export const OLDER_VERSIONS_URL = RELEASE_BASE_URL;

/** The command that lifts macOS's download hold from the installed application, and nothing else. */
export const FIRST_RUN_COMMAND = 'xattr -d com.apple.quarantine /Applications/Wexly.app';

interface NavigatorLike {
  userAgent?: string;
  platform?: string;
}

/**
 * A Mac visitor: the browser's user-agent text, else its platform text, contains "mac" in any case. iPhones and
 * iPads say "like Mac OS X" and count too; everyone is offered the same Apple Silicon image.
 */
export function isMacVisitor(nav: NavigatorLike | undefined = typeof navigator === 'undefined' ? undefined : navigator): boolean {
  if (!nav) return false;
  const text = nav.userAgent || nav.platform || '';
  return text.toLowerCase().includes('mac');
}

function withTrailingSlash(url: string): string {
  return url.endsWith('/') ? url : `${url}/`;
}
