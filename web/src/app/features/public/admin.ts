import { inject } from '@angular/core';

import { AuthService } from '../../auth/auth.service';
import { decodeToken } from '../../auth/jwt';

/**
 * A platform administrator: the access token decodes to `platformRole` "platform_admin". The browser edition
 * holds no token, so it never has one. This only decides what is shown; nothing confidential sits behind it.
 */
export function isPlatformAdminToken(token: string | null | undefined): boolean {
  return decodeToken(token)?.platformRole === 'platform_admin';
}

/** The administrator flag for the signed-in user, read once when a page starts. */
export function readPlatformAdmin(): boolean {
  try {
    return isPlatformAdminToken(inject(AuthService).getAccessToken());
  } catch {
    return false;
  }
}
