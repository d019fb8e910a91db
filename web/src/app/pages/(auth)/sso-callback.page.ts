import { ChangeDetectionStrategy, Component, inject, signal } from '@angular/core';
import { takeUntilDestroyed } from '@angular/core/rxjs-interop';
import { ActivatedRoute, type ParamMap, Router } from '@angular/router';

import { AuthService } from '../../auth/auth.service';
import { NativeOAuthCallbackReplay, OidcClient } from '../../auth/oidc';
import { navigatePage } from '../../auth/web-session';
import { HlmButton } from '../../ui/button.directive';
import { UiIcon } from '../../ui/icon.component';

/** Completes the native sign-in when the system browser hands the callback back. */
@Component({
  selector: 'app-sso-callback',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [HlmButton, UiIcon],
  template: `
    <main class="flex min-h-screen items-center justify-center p-6">
      @if (error(); as message) {
        <section class="flex max-w-sm flex-col items-center gap-3 text-center" role="alert">
          <ui-icon name="warning" [size]="32" class="text-destructive" />
          <h1 class="text-lg font-semibold">Authentication failed</h1>
          <p class="text-sm text-muted-foreground" data-testid="callback-error">{{ message }}</p>
          <button hlmBtn type="button" (click)="toLogin()">Go to login</button>
        </section>
      } @else {
        <section class="flex flex-col items-center gap-3 text-center">
          <ui-icon name="spinnerGap" [size]="28" class="animate-spin text-muted-foreground" />
          <p class="text-sm text-muted-foreground">Authenticating...</p>
        </section>
      }
    </main>
  `,
})
export class SsoCallbackPage {
  private readonly auth = inject(AuthService);
  private readonly oidc = inject(OidcClient);
  private readonly router = inject(Router);
  private readonly route = inject(ActivatedRoute);
  protected readonly error = signal<string | null>(null);
  /** The code being exchanged or last exchanged, so that one link is handled once. */
  private handledCode: string | null = null;

  constructor() {
    // The page stays shown after a failure: a second callback link then arrives as new query parameters.
    this.route.queryParamMap.pipe(takeUntilDestroyed()).subscribe((params) => this.onLink(params));
  }

  private onLink(params: ParamMap): void {
    if (!this.auth.isNative) {
      navigatePage('/api/bff/auth/login?returnTo=%2Fdashboard');
      return;
    }
    const code = params.get('code');
    if (!code) {
      this.error.set('No authorization code provided');
      return;
    }
    if (code === this.handledCode) return;
    this.handledCode = code;
    this.error.set(null);
    void this.complete(code, params.get('state'));
  }

  private async complete(code: string, state: string | null): Promise<void> {
    try {
      const { tokens, returnTo } = await this.oidc.completeCallback(code, state);
      const accessToken = tokens.access_token;
      if (typeof accessToken !== 'string' || !accessToken) throw new Error('No access token in response');
      const refreshToken = typeof tokens.refresh_token === 'string' ? tokens.refresh_token : '';
      try {
        await this.auth.installNativeAuthorization({ accessToken, refreshToken });
      } catch (e) {
        await this.auth.invalidateNativeAuthorization();
        throw e;
      }
      this.auth.scheduleRefreshAfterLogin(accessToken);
      await this.router.navigateByUrl(returnTo || '/dashboard');
    } catch (e) {
      if (e instanceof NativeOAuthCallbackReplay) {
        await this.router.navigateByUrl(this.auth.isAuthenticated() ? '/dashboard' : '/login');
        return;
      }
      console.error('[OIDC Callback] PKCE exchange failed:', e);
      this.error.set(e instanceof Error && e.message ? e.message : 'Failed to exchange authorization code');
    }
  }

  protected toLogin(): void {
    void this.router.navigateByUrl('/login');
  }
}
