/**
 * What a session lacks when a native sign-in cannot start: a keyring for the sign-in secrets, or a
 * program that opens web addresses. The login card names these in plain words; the raw D-Bus texts only
 * go to the console.
 */

/**
 * No program opened the authorization address. The pending authorization is kept, so the address can
 * be opened in any browser and its callback still completes the sign-in.
 */
export class BrowserUnavailableError extends Error {
  constructor(
    readonly authorizationUrl: string,
    readonly reason: string,
  ) {
    super('No web browser could open the sign-in address');
    this.name = 'BrowserUnavailableError';
  }
}

/** The keyring troubles the login card explains, as keys of its `nativeSignIn` texts. */
export type KeyringProblem = 'keyringMissing' | 'keyringNotCreated' | 'keyringUnavailable';

// The shell's keychain failures read "keychain <operation> failed: <status>"; these statuses are its
// fixed texts for a session without a usable keyring.
const KEYCHAIN_FAILURE = /^keychain (read|write|delete|migration) failed: /;
const STATUS_PROBLEMS: [string, KeyringProblem][] = [
  ['no Secret Service is running', 'keyringMissing'],
  ['has no default collection', 'keyringNotCreated'],
];

function messageOf(e: unknown): string {
  if (typeof e === 'string') return e;
  const message = (e as { message?: unknown } | null)?.message;
  return typeof message === 'string' ? message : '';
}

/** The keyring trouble behind a failed sign-in start, or null when the keyring is not the cause. */
export function keyringProblem(e: unknown): KeyringProblem | null {
  const message = messageOf(e);
  if (!KEYCHAIN_FAILURE.test(message)) return null;
  const status = message.replace(KEYCHAIN_FAILURE, '');
  return STATUS_PROBLEMS.find(([text]) => status.includes(text))?.[1] ?? 'keyringUnavailable';
}
