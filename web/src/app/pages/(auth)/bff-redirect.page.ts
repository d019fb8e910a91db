import { ChangeDetectionStrategy, Component } from '@angular/core';

import { navigatePage } from '../../auth/web-session';

/** The browser edition's account pages send the page to the back end's sign-in and render nothing. */
abstract class BffRedirect {
  protected constructor(target: string) {
    navigatePage(target);
  }
}

@Component({ selector: 'app-signup-page', changeDetection: ChangeDetectionStrategy.OnPush, template: '' })
export class SignupPage extends BffRedirect {
  constructor() {
    super('/api/bff/auth/login?screen_hint=signup');
  }
}

@Component({ selector: 'app-forgot-password-page', changeDetection: ChangeDetectionStrategy.OnPush, template: '' })
export class ForgotPasswordPage extends BffRedirect {
  constructor() {
    super('/api/bff/auth/login?screen_hint=forgot');
  }
}

@Component({ selector: 'app-reset-password-page', changeDetection: ChangeDetectionStrategy.OnPush, template: '' })
export class ResetPasswordPage extends BffRedirect {
  constructor() {
    super('/api/bff/auth/login?screen_hint=forgot');
  }
}

@Component({ selector: 'app-verify-page', changeDetection: ChangeDetectionStrategy.OnPush, template: '' })
export class VerifyPage extends BffRedirect {
  constructor() {
    super('/api/bff/auth/login');
  }
}
