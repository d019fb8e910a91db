import { ChangeDetectionStrategy, Component, computed, DestroyRef, inject, type OnInit, signal } from '@angular/core';
import { FormsModule } from '@angular/forms';
import { ActivatedRoute } from '@angular/router';

import { AccessService } from '../../auth/access.service';
import { navigatePage, safeReturnPath } from '../../auth/web-session';
import { APP_ACCESS_CONTEXT, type AppAccessContext } from '../../app.config';
import { HlmButton } from '../../ui/button.directive';
import { UiIcon } from '../../ui/icon.component';

export const ACCESS_RECHECK_MS = 15_000;
const APP_ID = 'wexly';

type RequestState = 'idle' | 'submitting' | 'success' | 'error';

/** Shown to an account without access to the application; it asks for access and lets the user in once granted. */
@Component({
  selector: 'platform-app-access-required-page',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [FormsModule, HlmButton, UiIcon],
  template: `
    <main class="flex min-h-screen items-center justify-center bg-gradient-to-b from-muted/60 to-background p-6">
      <section
        role="dialog"
        aria-labelledby="app-access-heading"
        aria-describedby="app-access-blurb"
        class="w-full max-w-md rounded-2xl border bg-card p-8 text-card-foreground shadow-lg"
      >
        <header class="flex flex-col items-center gap-3 text-center">
          @if (appName) {
            <img src="/favicon.svg" alt="" class="size-12" />
          } @else {
            <span class="flex size-12 items-center justify-center rounded-xl bg-muted text-xl font-semibold">?</span>
          }
          <span class="text-xs font-medium uppercase tracking-wide text-muted-foreground">{{ fromLauncher ? 'À un pas' : 'Accès requis' }}</span>
          <h1 id="app-access-heading" class="text-2xl font-semibold">Débloquer {{ appName }}</h1>
          <p id="app-access-blurb" class="text-sm text-muted-foreground">{{ blurb }}</p>
        </header>

        <div class="mt-6 flex flex-col gap-2">
          <a hlmBtn class="w-full" [href]="hubUrl">Retour à vos applications</a>
          <p class="text-center text-xs text-muted-foreground">Nous vous ramenons à l'accueil de vos applications.</p>
          @if (switchTarget(); as target) {
            <a hlmBtn variant="outline" class="w-full" [href]="target">Ouvrir une autre application</a>
          }
        </div>

        <div class="mt-6 border-t pt-6">
          @if (state() === 'success' || pending()) {
            <div role="status" class="rounded-md border bg-muted/50 p-3 text-sm">
              @if (state() === 'success') {
                <strong>Demande envoyée.</strong> Vous recevrez un e-mail dès qu'un administrateur vous donnera accès à {{ appName }}.
              } @else {
                <strong>Demande en attente.</strong> Vous avez déjà demandé l'accès à {{ appName }} — vous recevrez un e-mail dès qu'un administrateur l'aura validée.
                <button hlmBtn variant="link" size="sm" type="button" (click)="requestAgain()">Renvoyer la demande</button>
              }
            </div>
          } @else {
            <p class="text-sm text-muted-foreground">Demandez à la bonne personne de vous laisser entrer — quelques clics suffisent de leur côté.</p>
            @if (noteOpen()) {
              <label for="access-request-message" class="mt-3 block text-sm font-medium">Ajouter une note pour votre administrateur (facultatif)</label>
              <textarea
                id="access-request-message"
                class="mt-1 w-full rounded-md border bg-background p-2 text-sm"
                rows="3"
                [disabled]="state() === 'submitting'"
                [(ngModel)]="note"
              ></textarea>
            }
            <button hlmBtn class="mt-3 w-full" type="button" data-testid="request-access" [disabled]="state() === 'submitting'" (click)="request()">
              @if (state() === 'submitting') {
                <ui-icon name="spinnerGap" class="animate-spin" />
                Envoi de la demande…
              } @else {
                Demander l'accès
              }
            </button>
            @if (!noteOpen() && state() !== 'submitting') {
              <button hlmBtn variant="ghost" size="sm" class="mt-1 w-full" type="button" (click)="noteOpen.set(true)">
                Ajouter une note pour votre administrateur
              </button>
            }
            @if (state() === 'error') {
              <p role="alert" class="mt-2 text-sm text-destructive">{{ error() || "Une erreur est survenue lors de l'envoi de votre demande." }}</p>
            }
          }
        </div>

        @if (context.supportEmail || context.marketingUrl) {
          <footer class="mt-6 flex flex-wrap justify-center gap-4 text-xs text-muted-foreground">
            @if (context.supportEmail) {
              <a class="underline-offset-4 hover:underline" [href]="mailto()">Contacter votre administrateur</a>
            }
            @if (context.marketingUrl) {
              <a class="underline-offset-4 hover:underline" [href]="context.marketingUrl" target="_blank" rel="noopener">En savoir plus sur {{ appName }}</a>
            }
          </footer>
        }
      </section>
    </main>
  `,
})
export class AccessRequiredPage implements OnInit {
  private readonly access = inject(AccessService);
  private readonly query = inject(ActivatedRoute).snapshot.queryParamMap;
  protected readonly context: AppAccessContext = inject(APP_ACCESS_CONTEXT, { optional: true }) ?? {
    appId: APP_ID,
    appName: 'Wexly',
    marketingUrl: '',
    supportEmail: '',
    valueProp: '',
  };

  protected readonly appName = this.context.appName;
  protected readonly fromLauncher = this.query.get('from') === 'launcher';
  protected readonly blurb =
    this.context.valueProp ||
    `${this.appName} fait partie de votre plateforme Orvella. Demandez l'accès et votre administrateur vous laisse entrer en quelques clics.`;
  protected readonly hubUrl = this.access.resolveHubUrl();
  protected readonly switchTarget = signal<string | null>(null);
  protected readonly pending = signal(false);
  protected readonly state = signal<RequestState>('idle');
  protected readonly error = signal<string | null>(null);
  protected readonly noteOpen = signal(false);
  protected note = '';
  protected readonly mailto = computed(() => {
    const subject = encodeURIComponent(`Demande d'accès : ${this.appName}`);
    const body = encodeURIComponent(`Bonjour,\n\nPourriez-vous me donner accès à ${this.appName} sur Orvella ?\n\nMerci !`);
    return `mailto:${this.context.supportEmail}?subject=${subject}&body=${body}`;
  });

  private stopped = false;
  private timer: ReturnType<typeof setInterval> | null = null;
  private readonly onVisible = () => {
    if (document.visibilityState === 'visible') void this.check();
  };

  constructor() {
    inject(DestroyRef).onDestroy(() => this.stop());
  }

  ngOnInit(): void {
    this.pending.set(this.access.hasPendingRequest(APP_ID));
    this.access.resolveSwitchTargetUrl(APP_ID).then(
      (url) => this.switchTarget.set(url),
      () => this.switchTarget.set(null),
    );
    this.timer = setInterval(() => void this.check(), ACCESS_RECHECK_MS);
    document.addEventListener('visibilitychange', this.onVisible);
  }

  /** Lets the user in as soon as access is granted. */
  async check(): Promise<void> {
    if (this.stopped) return;
    try {
      await this.access.refreshAccess();
      if (this.stopped) return;
      const granted = await this.access.hasAccessAsync(APP_ID);
      if (this.stopped || !granted) return;
      this.stop();
      this.access.clearPendingRequest(APP_ID);
      navigatePage(safeReturnPath(this.query.get('returnUrl'), '/'));
    } catch {
      // The next check tries again.
    }
  }

  protected async request(): Promise<void> {
    if (this.state() === 'submitting' || this.state() === 'success') return;
    this.state.set('submitting');
    this.error.set(null);
    try {
      await this.access.requestAccess(APP_ID, this.note.trim() || undefined);
      this.access.markRequestPending(APP_ID);
      this.pending.set(true);
      this.state.set('success');
    } catch (e) {
      this.error.set(e instanceof Error && e.message ? e.message : 'Échec de la demande');
      this.state.set('error');
    }
  }

  protected requestAgain(): void {
    this.access.clearPendingRequest(APP_ID);
    this.pending.set(false);
    this.state.set('idle');
    void this.request();
  }

  private stop(): void {
    this.stopped = true;
    if (this.timer) clearInterval(this.timer);
    this.timer = null;
    document.removeEventListener('visibilitychange', this.onVisible);
  }
}
