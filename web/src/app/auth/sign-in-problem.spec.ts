import { keyringProblem } from './sign-in-problem';

describe('keyring problem of a failed sign-in start', () => {
  it.each([
    ['keychain write failed: no Secret Service is running on the session bus', 'keyringMissing'],
    ['keychain read failed: no Secret Service is running on the session bus', 'keyringMissing'],
    [
      'keychain write failed: the keyring has no default collection and its prompt to create one was dismissed or could not be shown',
      'keyringNotCreated',
    ],
    ['keychain write failed: the keyring has no default collection and could not create one', 'keyringNotCreated'],
    ['keychain write failed: Cannot create an item in a locked collection', 'keyringUnavailable'],
    ['keychain delete failed: The session wrapping the secret does not exist', 'keyringUnavailable'],
    ['keychain migration failed: the Secret Service did not answer in time', 'keyringUnavailable'],
  ])('%s → %s', (message, problem) => {
    expect(keyringProblem(new Error(message))).toBe(problem);
    expect(keyringProblem(message)).toBe(problem);
  });

  it.each([
    ['another failure', new Error('oidc: token exchange failed (500)')],
    ['a key check', new Error('invalid secure-storage key')],
    ['a text that only mentions the keychain', new Error('no keychain write failed: x')],
    ['nothing', null],
  ])('is none for %s', (_what, e) => {
    expect(keyringProblem(e)).toBeNull();
  });
});
