import { Component } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { ActivatedRoute, convertToParamMap, provideRouter } from '@angular/router';

import { AuthService } from '../../auth/auth.service';
import { BrowserUnavailableError } from '../../auth/sign-in-problem';
import { en } from '../../i18n/en';
import { fr } from '../../i18n/fr';
import { I18n } from '../../i18n/i18n';
import { LoginPage } from './login.page';

@Component({ template: '' })
class Blank {}

const NO_SERVICE = 'keychain write failed: no Secret Service is running on the session bus';
const NOT_CREATED =
  'keychain write failed: the keyring has no default collection and its prompt to create one was dismissed or could not be shown';
const LOCKED = 'keychain write failed: Cannot create an item in a locked collection';
const ADDRESS = 'http://127.0.0.1:4290/oauth/authorize?response_type=code&state=s1';

describe('login page', () => {
  let login: ReturnType<typeof vi.fn>;

  function render(locale: 'en' | 'fr' = 'en') {
    login = vi.fn();
    TestBed.configureTestingModule({
      providers: [
        provideRouter([{ path: '**', component: Blank }]),
        { provide: ActivatedRoute, useValue: { snapshot: { queryParamMap: convertToParamMap({}) } } },
        { provide: AuthService, useValue: { isNative: true, ssoChecked: () => false, isAuthenticated: () => false, login } },
      ],
    });
    TestBed.inject(I18n).setLocale(locale);
    const fixture = TestBed.createComponent(LoginPage);
    fixture.detectChanges();
    const root = fixture.nativeElement as HTMLElement;
    const signIn = async (failure: unknown) => {
      login.mockRejectedValueOnce(failure);
      root.querySelector<HTMLButtonElement>('[data-testid=login-button]')!.click();
      await fixture.whenStable();
      fixture.detectChanges();
    };
    return { fixture, root, signIn };
  }

  beforeEach(() => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  });
  afterEach(() => {
    TestBed.resetTestingModule();
    localStorage.clear();
    Reflect.deleteProperty(navigator, 'clipboard');
  });

  it.each([
    ['en', NO_SERVICE, en.nativeSignIn.keyringMissing],
    ['fr', NO_SERVICE, fr.nativeSignIn.keyringMissing],
    ['en', NOT_CREATED, en.nativeSignIn.keyringNotCreated],
    ['fr', NOT_CREATED, fr.nativeSignIn.keyringNotCreated],
    ['en', LOCKED, en.nativeSignIn.keyringUnavailable],
  ] as const)('in %s explains "%s" in plain words', async (locale, failure, text) => {
    const { root, signIn } = render(locale);
    await signIn(new Error(failure));
    const alert = root.querySelector('[data-testid=login-error]')!.textContent!.trim();
    expect(alert).toBe(text);
    expect(alert).not.toContain('keychain');
    expect(root.querySelector<HTMLButtonElement>('[data-testid=login-button]')!.disabled).toBe(false);
  });

  it('shows other failures as their own text', async () => {
    const { root, signIn } = render();
    await signIn(new Error('oidc: token exchange failed (500)'));
    expect(root.querySelector('[data-testid=login-error]')!.textContent!.trim()).toBe('oidc: token exchange failed (500)');
  });

  it('shows the address that no browser opened, copies it, and clears it on the next attempt', async () => {
    const writeText = vi.fn(() => Promise.resolve());
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    const { fixture, root, signIn } = render('fr');
    await signIn(new BrowserUnavailableError(ADDRESS, 'no program could open the address'));
    expect(root.querySelector('[data-testid=login-error]')).toBeNull();
    expect(root.querySelector('[data-testid=browser-missing]')!.textContent).toContain(fr.nativeSignIn.browserMissingTitle);
    expect(root.querySelector<HTMLInputElement>('[data-testid=authorization-url]')!.value).toBe(ADDRESS);

    const copy = root.querySelector<HTMLButtonElement>('[data-testid=copy-authorization-url]')!;
    expect(copy.textContent!.trim()).toBe(fr.nativeSignIn.copyAddress);
    copy.click();
    await fixture.whenStable();
    fixture.detectChanges();
    expect(writeText).toHaveBeenCalledWith(ADDRESS);
    expect(copy.textContent!.trim()).toBe(fr.nativeSignIn.copied);

    await signIn(new Error(NO_SERVICE));
    expect(root.querySelector('[data-testid=browser-missing]')).toBeNull();
    expect(root.querySelector('[data-testid=login-error]')!.textContent!.trim()).toBe(fr.nativeSignIn.keyringMissing);
  });
});
