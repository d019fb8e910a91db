import { DOCUMENT } from '@angular/common';
import { ChangeDetectionStrategy, Component, DestroyRef, effect, inject, signal } from '@angular/core';
import { ActivatedRoute, Router } from '@angular/router';

import { AuthService } from '../../auth/auth.service';
import { BrowserUnavailableError, keyringProblem } from '../../auth/sign-in-problem';
import { BFF_LOGIN, navigatePage, safeReturnPath } from '../../auth/web-session';
import { APP_VERSION } from '../../config/build-settings';
import { I18n } from '../../i18n/i18n';
import { HlmButton } from '../../ui/button.directive';
import { UiIcon } from '../../ui/icon.component';

export const LOGIN_FALLBACK_ERROR = "Impossible d'ouvrir la connexion. Veuillez réessayer.";
const COPIED_MS = 2000;

/** The text of a failed sign-in start, as the page shows it. */
export function loginErrorText(e: unknown): string {
  if (typeof e === 'string' && e) return e;
  const err = (e as { error?: unknown })?.error;
  if (err && typeof err === 'object') {
    const inner = err as { message?: unknown; error?: unknown };
    if (typeof inner.message === 'string' && inner.message) return inner.message;
    if (typeof inner.error === 'string' && inner.error) return inner.error;
  }
  const message = (e as { message?: unknown })?.message;
  return typeof message === 'string' && message ? message : LOGIN_FALLBACK_ERROR;
}

/** Sign-in in the desktop shell and on iOS: the button opens the identity platform in the system browser. */
@Component({
  selector: 'app-login-page',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [HlmButton, UiIcon],
  template: `
    @if (native) {
      <main class="flex min-h-screen items-center justify-center bg-muted/40 p-6">
        <section class="w-full max-w-sm rounded-xl border bg-card p-8 text-card-foreground shadow-sm">
          <div class="mb-6 flex flex-col items-center gap-2 text-center">
            <img src="/favicon.svg" alt="" class="size-12" />
            <span class="text-lg font-semibold tracking-tight">Wexly</span>
          </div>
          @if (addAccount) {
            <p class="mb-2 text-center text-xs text-muted-foreground">Ajouter un compte à votre session active</p>
            <h1 class="text-center text-2xl font-semibold">Ajouter un compte</h1>
            <p class="mt-1 text-center text-sm text-muted-foreground">Connectez-vous avec un autre compte pour basculer entre vos espaces.</p>
          } @else {
            <h1 class="text-center text-2xl font-semibold">Bon retour</h1>
            <p class="mt-1 text-center text-sm text-muted-foreground">Your notes, your way.</p>
          }
          @if (error(); as message) {
            <div role="alert" data-testid="login-error" class="mt-4 rounded-md border border-destructive/40 bg-destructive/10 px-3 py-2 text-sm text-destructive">{{ message.key ? i18n.t(message.key) : message.text }}</div>
          }
          @if (authorizationUrl(); as address) {
            <div role="status" data-testid="browser-missing" class="mt-4 rounded-md border bg-muted/50 px-3 py-3 text-sm">
              <p class="flex items-center gap-2 font-medium"><ui-icon name="warning" />{{ i18n.t('nativeSignIn.browserMissingTitle') }}</p>
              <p class="mt-1 text-muted-foreground">{{ i18n.t('nativeSignIn.browserMissingText') }}</p>
              <label class="mt-3 block text-xs font-medium text-muted-foreground" for="authorization-url">{{ i18n.t('nativeSignIn.addressLabel') }}</label>
              <div class="mt-1 flex gap-2">
                <input id="authorization-url" data-testid="authorization-url" readonly [value]="address" (focus)="selectAll($event)"
                  class="min-w-0 flex-1 rounded-md border bg-background px-2 py-1 font-mono text-xs" />
                <button hlmBtn variant="outline" size="sm" type="button" data-testid="copy-authorization-url" (click)="copyAddress(address)">
                  @if (copied()) {
                    <ui-icon name="check" />
                    {{ i18n.t('nativeSignIn.copied') }}
                  } @else {
                    {{ i18n.t('nativeSignIn.copyAddress') }}
                  }
                </button>
              </div>
              <p class="mt-2 text-xs text-muted-foreground">{{ i18n.t('nativeSignIn.browserMissingHint') }}</p>
            </div>
          }
          <button hlmBtn class="mt-6 w-full" type="button" data-testid="login-button" [disabled]="busy()" (click)="start('login')">
            @if (busy()) {
              <ui-icon name="spinnerGap" class="animate-spin" />
              Ouverture…
            } @else {
              {{ addAccount ? 'Ajouter un compte' : 'Se connecter' }}
            }
          </button>
          @if (!addAccount) {
            <p class="mt-6 text-center text-sm text-muted-foreground">
              Pas encore de compte ?
              <button hlmBtn variant="link" size="sm" type="button" [disabled]="busy()" (click)="start('signup')">Créer un compte</button>
            </p>
            <div class="text-center">
              <button hlmBtn variant="link" size="sm" type="button" [disabled]="busy()" (click)="start('reset')">Mot de passe oublié ?</button>
            </div>
          } @else {
            <button hlmBtn variant="ghost" class="mt-2 w-full" type="button" [disabled]="busy()" (click)="cancel()">Annuler</button>
          }
          <p class="mt-8 text-center text-xs text-muted-foreground">v{{ version }}</p>
        </section>
      </main>
    }
  `,
})
export class LoginPage {
  private readonly auth = inject(AuthService);
  private readonly router = inject(Router);
  private readonly query = inject(ActivatedRoute).snapshot.queryParamMap;

  protected readonly native = this.auth.isNative;
  protected readonly addAccount = this.query.get('mode') === 'add-account';
  protected readonly returnUrl = safeReturnPath(this.query.get('returnUrl') ?? '/', '/');
  protected readonly version = APP_VERSION;
  private readonly document = inject(DOCUMENT);
  protected readonly i18n = inject(I18n);
  protected readonly busy = signal(false);
  /** A failure's own text, or the key of a plain explanation in the page's language. */
  protected readonly error = signal<{ text?: string; key?: string } | null>(null);
  /** The authorization address that no program opened, for the user to open by hand. */
  protected readonly authorizationUrl = signal<string | null>(null);
  protected readonly copied = signal(false);
  private copiedTimer: ReturnType<typeof setTimeout> | null = null;

  constructor() {
    if (!this.native) {
      if (!this.addAccount) navigatePage(BFF_LOGIN);
      return;
    }
    effect(() => {
      if (!this.addAccount && this.auth.ssoChecked() && this.auth.isAuthenticated()) void this.router.navigateByUrl('/dashboard');
    });
    inject(DestroyRef).onDestroy(() => {
      if (this.copiedTimer) clearTimeout(this.copiedTimer);
    });
  }

  protected async start(kind: 'login' | 'signup' | 'reset'): Promise<void> {
    if (this.busy()) return;
    this.busy.set(true);
    this.error.set(null);
    this.authorizationUrl.set(null);
    try {
      // Every sign-in returns to the dashboard; the callback page takes over once the browser answers.
      if (kind === 'login') await this.auth.login();
      else if (kind === 'signup') await this.auth.signup();
      else await this.auth.beginPasswordReset();
    } catch (e) {
      this.showFailure(e);
      this.busy.set(false);
    }
  }

  private showFailure(e: unknown): void {
    if (e instanceof BrowserUnavailableError) {
      console.warn('[Login] no program opened the sign-in address:', e.reason);
      this.authorizationUrl.set(e.authorizationUrl);
      return;
    }
    const problem = keyringProblem(e);
    if (problem) {
      console.warn('[Login] the keyring refused the sign-in secrets:', e);
      this.error.set({ key: `nativeSignIn.${problem}` });
      return;
    }
    this.error.set({ text: loginErrorText(e) });
  }

  protected selectAll(event: FocusEvent): void {
    (event.target as HTMLInputElement | null)?.select();
  }

  protected async copyAddress(address: string): Promise<void> {
    const view = this.document.defaultView;
    try {
      await view!.navigator.clipboard.writeText(address);
    } catch {
      // Without the asynchronous clipboard (older web views), copy the selected field's text.
      const field = this.document.getElementById('authorization-url') as HTMLInputElement | null;
      field?.select();
      if (!field || !this.document.execCommand('copy')) return;
    }
    this.copied.set(true);
    if (this.copiedTimer) clearTimeout(this.copiedTimer);
    this.copiedTimer = setTimeout(() => {
      this.copiedTimer = null;
      this.copied.set(false);
    }, COPIED_MS);
  }

  protected cancel(): void {
    void this.router.navigateByUrl(this.returnUrl);
  }
}
