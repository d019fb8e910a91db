import { ChangeDetectionStrategy, Component, computed, effect, inject, input, signal, untracked } from '@angular/core';
import { Router, RouterLink } from '@angular/router';

import { AuthService } from '../../auth/auth.service';
import { buildBffLoginUrl, navigatePage, normalizeLoginHint } from '../../auth/web-session';
import { SERVICE_CONFIG } from '../../config/service-config';
import { I18n } from '../../i18n/i18n';
import type { TranslationParams } from '../../i18n/translate';
import { HlmButton } from '../../ui/button.directive';
import { UiIcon } from '../../ui/icon.component';
import { seg } from './share.store';
import { publicFetch, SharingBrand } from './sharing-brand.component';

export interface SharePreview {
  readonly invitedEmail?: string;
  readonly status?: string;
  readonly noteId?: string;
  readonly noteTitle?: string;
  readonly notePreview?: string;
  readonly sharerName?: string;
}

type Stage =
  | { kind: 'loading' }
  | { kind: 'error'; key: string }
  | { kind: 'accepted' }
  | { kind: 'preview' }
  | { kind: 'verify' }
  | { kind: 'existing' };

export const PREVIEW_LIMIT = 280;
export const previewText = (p: string | undefined) => (p ?? '') + ((p ?? '').length >= PREVIEW_LIMIT ? '...' : '');

/** Where the invited person lands after signing in: "/shared" with the note and the address the link was sent to. */
export function shareReturnPath(noteId: string | null, email: string): string {
  const q: string[] = [];
  if (noteId) q.push(`noteId=${encodeURIComponent(noteId)}`);
  const hint = normalizeLoginHint(email);
  if (hint) q.push(`login_hint=${encodeURIComponent(hint)}`);
  return q.length ? `/shared?${q.join('&')}` : '/shared';
}

const SESSION_WAIT_MS = 3000;
const SESSION_POLL_MS = 50;

/** What a person sees when opening an e-mail invitation to a note. */
@Component({
  selector: 'app-share-link-page',
  imports: [SharingBrand, UiIcon, HlmButton, RouterLink],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { class: 'flex min-h-screen flex-col bg-background text-foreground' },
  template: `
    <app-sharing-brand [tagline]="t('app.sharedPage.tagline')" />
    <main class="mx-auto flex w-full max-w-md flex-1 flex-col gap-4 px-5 pb-12 pt-4">
      @switch (stage().kind) {
        @case ('loading') {
          <div class="flex justify-center py-20"><ui-icon name="spinnerGap" [size]="24" class="animate-spin text-muted-foreground" /></div>
        }
        @case ('error') {
          <section class="rounded-xl border bg-card p-6 text-center" data-testid="share-error-card">
            <ui-icon name="warningCircle" [size]="28" class="mx-auto text-destructive" />
            <h1 class="mt-3 text-lg font-semibold">{{ t('app.sharedPage.unavailableTitle') }}</h1>
            <p class="mt-1 text-sm text-muted-foreground">{{ t(errorKey()) }}</p>
            <a hlmBtn variant="outline" size="sm" class="mt-4" data-testid="share-back-link" [routerLink]="signedIn() ? '/dashboard' : '/'">{{ t(signedIn() ? 'app.sharedPage.goToMyNotes' : 'app.sharedPage.backToWexly') }}</a>
          </section>
        }
        @case ('accepted') {
          <section class="rounded-xl border bg-card p-6 text-center" data-testid="share-accepted">
            <ui-icon name="checkCircle" [size]="28" class="mx-auto text-primary" />
            <h1 class="mt-3 text-lg font-semibold">{{ t('app.sharedPage.acceptedTitle') }}</h1>
            <p class="mt-1 text-sm text-muted-foreground">{{ t('app.sharedPage.acceptedSubtitle', { email: shownEmail() }) }}</p>
            <button hlmBtn class="mt-4 w-full" type="button" (click)="login()">{{ t('app.sharedPage.signInAs', { email: shownEmail() }) }}</button>
            <a hlmBtn variant="ghost" size="sm" class="mt-2" data-testid="share-back-link" [routerLink]="signedIn() ? '/dashboard' : '/'">{{ t(signedIn() ? 'app.sharedPage.goToMyNotes' : 'app.sharedPage.backToWexly') }}</a>
          </section>
        }
        @case ('preview') {
          <section class="rounded-xl border bg-card p-5" data-testid="share-preview">
            <span class="rounded-full bg-secondary px-2 py-0.5 text-xs font-medium">{{ t('app.sharedPage.preview') }}</span>
            <h1 class="mt-3 text-lg font-semibold">{{ preview()?.noteTitle || t('app.sharedWithMe.untitled') }}</h1>
            <p class="mt-2 whitespace-pre-line text-sm text-muted-foreground">{{ previewBody() }}</p>
            @if (preview()?.sharerName) {
              <p class="mt-3 text-xs text-muted-foreground">{{ t('app.sharedPage.sharedBy', { name: preview()!.sharerName! }) }}</p>
            }
          </section>
          <form class="rounded-xl border bg-card p-5" data-testid="share-join" (submit)="$event.preventDefault(); join()">
            <h2 class="text-base font-semibold">{{ t('app.sharedPage.joinToRead') }}</h2>
            <p class="mb-4 text-sm text-muted-foreground">{{ t('app.sharedPage.tagline') }}</p>
            <label class="mb-3 flex flex-col gap-1 text-sm font-medium">{{ t('app.sharedPage.email') }}
              <input class="h-9 rounded-md border bg-muted px-3 text-sm font-normal" readonly [value]="email()" [placeholder]="t('app.sharedPage.email')" />
            </label>
            <div class="mb-3 grid grid-cols-2 gap-3">
              <label class="flex flex-col gap-1 text-sm font-medium">{{ t('app.sharedPage.firstName') }}
                <input class="h-9 min-w-0 rounded-md border bg-background px-3 text-sm font-normal outline-none focus-visible:ring-2 focus-visible:ring-ring/50" data-testid="share-first-name" [placeholder]="t('app.sharedPage.firstName')" [value]="firstName()" (input)="firstName.set($any($event.target).value)" />
              </label>
              <label class="flex flex-col gap-1 text-sm font-medium">{{ t('app.sharedPage.lastName') }}
                <input class="h-9 min-w-0 rounded-md border bg-background px-3 text-sm font-normal outline-none focus-visible:ring-2 focus-visible:ring-ring/50" data-testid="share-last-name" [placeholder]="t('app.sharedPage.lastName')" [value]="lastName()" (input)="lastName.set($any($event.target).value)" />
              </label>
            </div>
            <button hlmBtn class="w-full" type="submit" data-testid="share-join-submit" [disabled]="submitting() || !email().trim() || !firstName().trim() || !lastName().trim()">{{ t('app.sharedPage.joinWexly') }}</button>
            @if (joinError()) {
              <p class="mt-2 text-sm text-destructive" role="alert">{{ joinError() }}</p>
            }
            <p class="mt-4 text-center text-sm text-muted-foreground">{{ t('app.sharedPage.alreadyHaveAccount') }}
              <button type="button" class="font-medium text-primary hover:underline" (click)="login()">{{ t('app.sharedPage.login') }}</button>
            </p>
          </form>
        }
        @case ('verify') {
          <section class="rounded-xl border bg-card p-6 text-center" data-testid="share-verify">
            <h1 class="text-lg font-semibold">{{ t('app.sharedPage.verifyTitle') }}</h1>
            <p class="mt-1 text-sm text-muted-foreground">{{ t('app.sharedPage.verifySubtitle', { email: email() }) }}</p>
            <button hlmBtn class="mt-4 w-full" type="button" (click)="verify()">{{ t('app.sharedPage.verifyCta') }}</button>
          </section>
        }
        @case ('existing') {
          <section class="rounded-xl border bg-card p-6 text-center" data-testid="share-existing">
            <h1 class="text-lg font-semibold">{{ t('app.sharedPage.existingUserTitle') }}</h1>
            <p class="mt-1 text-sm text-muted-foreground">{{ t('app.sharedPage.existingUserSubtitle') }}</p>
            <button hlmBtn class="mt-4 w-full" type="button" (click)="login()">{{ t('app.sharedPage.login') }}</button>
          </section>
        }
      }
    </main>
  `,
})
export class ShareLinkPage {
  readonly token = input<string>('');
  private readonly i18n = inject(I18n);
  private readonly auth = inject(AuthService);
  private readonly router = inject(Router);
  private readonly config = inject(SERVICE_CONFIG);

  protected readonly stage = signal<Stage>({ kind: 'loading' });
  protected readonly preview = signal<SharePreview | null>(null);
  protected readonly email = signal('');
  protected readonly firstName = signal('');
  protected readonly lastName = signal('');
  protected readonly submitting = signal(false);
  protected readonly joinError = signal('');
  private acceptedNoteId: string | null = null;

  protected readonly signedIn = this.auth.isAuthenticated;
  protected readonly errorKey = computed(() => { const s = this.stage(); return s.kind === 'error' ? s.key : ''; });
  protected readonly shownEmail = computed(() => normalizeLoginHint(this.email()) ?? this.email());
  protected readonly previewBody = computed(() => previewText(this.preview()?.notePreview));

  constructor() {
    effect(() => {
      const token = this.token();
      untracked(() => void this.load(token));
    });
  }

  protected t(key: string, params?: TranslationParams): string {
    return this.i18n.t(key, params);
  }

  private async load(token: string): Promise<void> {
    this.stage.set({ kind: 'loading' });
    const [answer] = await Promise.all([this.fetchPreview(token), this.sessionChecked()]);
    if ('error' in answer) {
      this.stage.set({ kind: 'error', key: answer.error });
      return;
    }
    const p = answer.preview;
    this.preview.set(p);
    this.email.set(p.invitedEmail ?? '');
    const invited = normalizeLoginHint(p.invitedEmail);
    const mine = this.auth.user()?.email?.trim().toLowerCase() ?? '';
    const isInvited = !!invited && mine === invited;
    if (p.status === 'accepted') {
      this.acceptedNoteId = p.noteId ?? null;
      if (isInvited) {
        void this.router.navigate(['/shared'], { queryParams: p.noteId ? { noteId: p.noteId } : {} });
        return;
      }
      this.stage.set({ kind: 'accepted' });
      return;
    }
    if (isInvited) {
      void this.router.navigate(['/shared']);
      return;
    }
    this.stage.set({ kind: 'preview' });
  }

  private async fetchPreview(token: string): Promise<{ preview: SharePreview } | { error: string }> {
    try {
      const res = await publicFetch(`${this.config.apiBaseUrl}/public/shared/${seg(token)}`);
      if (res.status === 410) return { error: 'app.sharedPage.expired' };
      if (!res.ok) return { error: 'app.sharedPage.notFound' };
      return { preview: (await res.json()) as SharePreview };
    } catch {
      return { error: 'app.sharedPage.notFound' };
    }
  }

  /** Waits for the start-up session check, at most 3 s, so that the invited account is recognised. */
  private async sessionChecked(): Promise<void> {
    const until = Date.now() + SESSION_WAIT_MS;
    while (!this.auth.ssoChecked() && Date.now() < until) {
      await new Promise((r) => setTimeout(r, SESSION_POLL_MS));
    }
  }

  protected async join(): Promise<void> {
    if (this.submitting()) return;
    this.submitting.set(true);
    this.joinError.set('');
    try {
      const res = await publicFetch(`${this.config.apiBaseUrl}/public/shared/${seg(this.token())}/accept`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ email: this.email().trim(), firstName: this.firstName().trim(), lastName: this.lastName().trim() }),
      });
      const body = (await res.json().catch(() => ({}))) as { existingUser?: boolean; needsVerification?: boolean; statusMessage?: string };
      if (!res.ok) {
        this.joinError.set(typeof body.statusMessage === 'string' && body.statusMessage ? body.statusMessage : this.t('app.sharing.somethingWrong'));
        return;
      }
      this.stage.set({ kind: body.existingUser && !body.needsVerification ? 'existing' : 'verify' });
    } catch {
      this.joinError.set(this.t('app.sharing.somethingWrongRetry'));
    } finally {
      this.submitting.set(false);
    }
  }

  protected login(): void {
    navigatePage(buildBffLoginUrl(shareReturnPath(this.acceptedNoteId, this.email()), this.email()));
  }

  protected verify(): void {
    const returnUrl = window.location.origin + shareReturnPath(this.acceptedNoteId, this.email());
    const q = `email=${encodeURIComponent(this.email())}&client_id=wexly&returnUrl=${encodeURIComponent(returnUrl)}`;
    navigatePage(`${this.config.authWebUrl.replace(/\/+$/, '')}/verify?${q}`);
  }
}
