import { Injectable } from '@angular/core';

import { audienceList, type TokenClaims } from './jwt';
import { NATIVE_CLIENT_ID } from './keychain';

export const AUTH_CHANNEL = 'corelink_auth';

export type AuthChannelMessage =
  | { type: 'TOKEN_REFRESHED'; accessToken: string; refreshToken?: string | null; expiration?: string | null }
  | { type: 'LOGOUT' };

/** A token another page sent is taken only when it is this session's own: same issuer, our audience, same subject. */
export function isOwnSessionToken(claims: TokenClaims | null, issuer: string, currentSubject: string | null | undefined): boolean {
  const trim = (s: string) => s.replace(/\/+$/, '');
  return (
    !!claims &&
    typeof claims.iss === 'string' &&
    trim(claims.iss) === trim(issuer) &&
    audienceList(claims.aud).includes(NATIVE_CLIENT_ID) &&
    !!currentSubject &&
    claims.sub === currentSubject
  );
}

/** The channel the pages of this origin tell each other about refreshed tokens and sign-outs on. */
@Injectable({ providedIn: 'root' })
export class AuthChannel {
  private channel: BroadcastChannel | null = null;

  open(onMessage: (message: unknown) => void): void {
    if (this.channel || typeof BroadcastChannel === 'undefined') return;
    try {
      this.channel = new BroadcastChannel(AUTH_CHANNEL);
      this.channel.onmessage = (event: MessageEvent) => onMessage(event.data);
    } catch {
      this.channel = null;
    }
  }

  post(message: AuthChannelMessage): void {
    try {
      this.channel?.postMessage(message);
    } catch {
      // The channel is closed.
    }
  }

  close(): void {
    this.channel?.close();
    this.channel = null;
  }
}
