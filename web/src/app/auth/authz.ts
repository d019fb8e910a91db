import { computed, inject, Injectable, InjectionToken, type Signal } from '@angular/core';

import { AUTHZ_APP_ID } from '../app.config';
import { AuthService } from './auth.service';
import { appRoleOf } from './session-user';

/** The claims the permission checks read; the session service's by default. */
export const AUTHZ_CLAIMS_SOURCE = new InjectionToken<() => Record<string, unknown> | null>('AUTHZ_CLAIMS_SOURCE', {
  providedIn: 'root',
  factory: () => {
    const auth = inject(AuthService);
    return () => auth.claims();
  },
});

export type AppRole = 'admin' | 'member' | 'editor' | 'viewer';

const ALL: readonly AppRole[] = ['admin', 'member', 'editor', 'viewer'];
const WRITERS: readonly AppRole[] = ['admin', 'member', 'editor'];
const ADMIN: readonly AppRole[] = ['admin'];

/** Each permission of the application and the roles that hold it. */
export const PERMISSIONS: Readonly<Record<string, readonly AppRole[]>> = {
  'wexly:notes.read': ALL,
  'wexly:notes.create': WRITERS,
  'wexly:notes.update': WRITERS,
  'wexly:notes.delete': WRITERS,
  'wexly:notes.purge': ADMIN,
  'wexly:folders.read': ALL,
  'wexly:folders.create': WRITERS,
  'wexly:folders.update': WRITERS,
  'wexly:folders.delete': ADMIN,
  'wexly:shares.read': ADMIN,
  'wexly:shares.manage': ADMIN,
  'wexly:settings.read': ADMIN,
  'wexly:settings.manage': ADMIN,
  'wexly:roles.manage': ADMIN,
};

export const COMPANY_ADMIN_ROLES = ['company_owner', 'company_admin'];

export function companyRoleOf(claims: Record<string, unknown>): string | undefined {
  const company = claims['company'];
  if (!company || typeof company !== 'object') return undefined;
  const role = (company as { role?: unknown }).role;
  return typeof role === 'string' ? role : undefined;
}

/** Whether the claims grant a permission of the application `appId`. */
export function canWithClaims(claims: Record<string, unknown> | null | undefined, permission: string, appId = 'wexly'): boolean {
  if (!claims) return false;
  if (permission.split(':')[0] !== appId) return false;
  if (claims['platformRole'] === 'platform_admin') return true;
  if (COMPANY_ADMIN_ROLES.includes(companyRoleOf(claims) ?? '')) return true;
  const role = appRoleOf(claims['appRoles'], appId);
  if (!role) return false;
  return (PERMISSIONS[permission] as readonly string[] | undefined)?.includes(role) ?? false;
}

/** Permission checks for the screens' actions. */
@Injectable({ providedIn: 'root' })
export class Authz {
  private readonly claims = inject(AUTHZ_CLAIMS_SOURCE);
  private readonly appId = inject(AUTHZ_APP_ID, { optional: true }) ?? 'wexly';
  private readonly signals = new Map<string, Signal<boolean>>();

  can(permission: string): boolean {
    return canWithClaims(this.claims(), permission, this.appId);
  }

  /** A signal per permission that follows the claims; made once and reused. */
  canSignal(permission: string): Signal<boolean> {
    let s = this.signals.get(permission);
    if (!s) {
      s = computed(() => this.can(permission));
      this.signals.set(permission, s);
    }
    return s;
  }
}
