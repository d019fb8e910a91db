import { ChangeDetectionStrategy, Component, computed, effect, inject, signal, untracked } from '@angular/core';
import { toSignal } from '@angular/core/rxjs-interop';
import { ActivatedRoute } from '@angular/router';

import { AuthService } from '../../auth/auth.service';
import { CSRF_COOKIE, navigatePage, readCookie } from '../../auth/web-session';
import { SERVICE_CONFIG } from '../../config/service-config';
import { I18n } from '../../i18n/i18n';
import type { TranslationParams } from '../../i18n/translate';
import { runtimeKind } from '../../native/runtime';
import { ProjectStore } from '../../stores/project.store';
import { ServiceApi } from '../../stores/service-api';
import { HlmButton } from '../../ui/button.directive';
import { UiIcon } from '../../ui/icon.component';
import { seg } from './share.store';
import { provideSharingIcons } from './sharing-icons';

/** Without a `scope` the application gets reading access only; anything more must be asked for by name. */
export const DEFAULT_SCOPE = 'notes:read';
export const MAX_PROJECTS = 50;
/** Custom schemes of applications registered with the service, whose callbacks the page may follow. */
export const REGISTERED_APP_SCHEMES: readonly string[] = ['wexly-cli', 'to.wexly.desktop.oauth'];

export const SCOPE_LINES: Readonly<Record<string, string>> = {
  'notes:read': 'app.sharing.scopeNotesRead',
  'notes:write': 'app.sharing.scopeNotesWrite',
  'projects:read': 'app.sharing.scopeProjectsRead',
  'projects:write': 'app.sharing.scopeProjectsWrite',
  offline_access: 'app.sharing.scopeOffline',
};

const PARAMS = ['client_id', 'client_name', 'redirect_uri', 'scope', 'state', 'code_challenge', 'code_challenge_method', 'resource'] as const;
export type ConsentParams = Record<(typeof PARAMS)[number], string>;

export function consentParams(get: (name: string) => string | null): ConsentParams {
  const p = Object.fromEntries(PARAMS.map((k) => [k, get(k) ?? ''])) as ConsentParams;
  if (!p.client_name) p.client_name = 'Unknown App';
  if (!p.scope.trim()) p.scope = DEFAULT_SCOPE;
  if (!p.code_challenge_method) p.code_challenge_method = 'S256';
  return p;
}

export const scopeList = (scope: string) => scope.split(/\s+/).filter(Boolean);

/** The warning that blocks "Approve" in "Selected projects" mode, if any. */
export function projectWarning(mode: 'all' | 'specific', ticked: number): 'none' | 'tooMany' | null {
  if (mode !== 'specific') return null;
  if (ticked === 0) return 'none';
  return ticked > MAX_PROJECTS ? 'tooMany' : null;
}

export function consentBody(p: ConsentParams, approved: boolean, mode: 'all' | 'specific', projectIds: readonly string[]) {
  return { ...p, approved, ...(approved && mode === 'specific' && projectIds.length ? { projectIds: [...projectIds] } : {}) };
}

/** Whether the page may send the window to the address the service answered. */
export function isFollowableRedirect(url: unknown): url is string {
  if (typeof url !== 'string') return false;
  let u: URL;
  try {
    u = new URL(url);
  } catch {
    return false;
  }
  const scheme = u.protocol.slice(0, -1).toLowerCase();
  return scheme === 'http' || scheme === 'https' || REGISTERED_APP_SCHEMES.includes(scheme);
}

/** Lets an outside application (an MCP or API client) act on the signed-in account. */
@Component({
  selector: 'app-oauth-consent',
  imports: [HlmButton, UiIcon],
  providers: [provideSharingIcons()],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { class: 'flex min-h-screen items-center justify-center bg-muted/40 px-4 py-10 text-foreground' },
  template: `
    <section class="w-full max-w-md rounded-2xl border bg-card p-6 shadow-sm" data-testid="oauth-consent">
      <div class="flex items-center gap-2">
        <img src="/favicon.svg" alt="" class="size-7 rounded" />
        <span class="text-lg font-semibold tracking-tight">Wexly</span>
      </div>
      <h1 class="mt-5 text-xl font-semibold">{{ t('app.sharing.authorizeTitle') }}</h1>
      <p class="mt-1 text-sm text-muted-foreground"><strong class="text-foreground" data-testid="oauth-client">{{ clientName() }}</strong>{{ t('app.sharing.wantsAccess') }}</p>

      <h2 class="mt-5 text-xs font-semibold uppercase tracking-wide text-muted-foreground">{{ t('app.sharing.permissionsRequested') }}</h2>
      <ul class="mt-2 flex flex-col gap-1.5" data-testid="oauth-scopes">
        @for (s of scopes(); track s) {
          <li class="flex items-center gap-2 text-sm"><ui-icon name="check" [size]="15" class="text-primary" />{{ scopeLine(s) }}</li>
        }
      </ul>

      @if (projects.projects().length || projects.isLoading()) {
        <h2 class="mt-5 text-xs font-semibold uppercase tracking-wide text-muted-foreground">{{ t('app.oauthConsent.projectAccess') }}</h2>
        @if (!projects.projects().length) {
          <p class="mt-2 text-sm text-muted-foreground">{{ t('app.oauthConsent.loadingProjects') }}</p>
        } @else {
          <div class="mt-2 inline-flex rounded-md border p-0.5">
            @for (m of modes; track m.id) {
              <button type="button" class="rounded px-3 py-1 text-sm" [attr.aria-pressed]="mode() === m.id" [attr.data-testid]="'oauth-mode-' + m.id" [class]="mode() === m.id ? 'bg-secondary font-medium' : 'text-muted-foreground'" (click)="mode.set(m.id)">{{ t(m.label) }}</button>
            }
          </div>
          <p class="mt-2 text-xs text-muted-foreground">{{ t(mode() === 'all' ? 'app.oauthConsent.allHint' : 'app.oauthConsent.specificHint') }}</p>
          @if (mode() === 'specific') {
            <ul class="mt-2 max-h-[140px] overflow-y-auto rounded-md border p-1">
              @for (p of projects.sidebarProjects(); track p.id) {
                <li><label class="flex items-center gap-2 rounded px-2 py-1 text-sm hover:bg-accent"><input type="checkbox" class="size-4 accent-primary" [checked]="ticked().includes(p.id)" (change)="toggle(p.id)" />{{ p.name }}</label></li>
              }
            </ul>
            @if (ticked().length) {
              <p class="mt-1 text-xs text-muted-foreground">{{ t('app.oauthConsent.projectsSelected', { n: ticked().length }) }}</p>
            }
            @if (warning() === 'none') {
              <p class="mt-2 text-xs text-amber-700 dark:text-amber-300" role="alert">{{ t('app.oauthConsent.selectAtLeastOne') }}</p>
            } @else if (warning() === 'tooMany') {
              <p class="mt-2 text-xs text-amber-700 dark:text-amber-300" role="alert">{{ t('app.oauthConsent.tooManyProjects', { max: maxProjects }) }}</p>
            }
          }
        }
      }

      @if (error()) {
        <p class="mt-4 rounded-md bg-destructive/10 px-3 py-2 text-sm text-destructive" role="alert" data-testid="oauth-error">{{ error() }}</p>
      }
      <div class="mt-6 flex gap-2">
        <button hlmBtn variant="outline" class="flex-1" type="button" data-testid="oauth-deny" [disabled]="sending()" (click)="submit(false)">{{ t('app.sharing.deny') }}</button>
        <button hlmBtn class="flex-1" type="button" data-testid="oauth-approve" [disabled]="sending() || warning() !== null" (click)="submit(true)">{{ t(sending() ? 'app.sharing.authorizing' : 'app.sharing.approve') }}</button>
      </div>
      <p class="mt-4 text-center text-xs text-muted-foreground">{{ t('app.sharing.revokeAnyTime') }}</p>
    </section>
  `,
})
export class OauthConsentPage {
  private readonly i18n = inject(I18n);
  private readonly auth = inject(AuthService);
  private readonly api = inject(ServiceApi);
  private readonly config = inject(SERVICE_CONFIG);
  protected readonly projects = inject(ProjectStore);
  private readonly query = toSignal(inject(ActivatedRoute).queryParamMap);

  protected readonly maxProjects = MAX_PROJECTS;
  protected readonly modes = [
    { id: 'all', label: 'app.oauthConsent.allProjects' },
    { id: 'specific', label: 'app.oauthConsent.specificProjects' },
  ] as const;
  protected readonly params = computed(() => consentParams((k) => this.query()?.get(k) ?? null));
  protected readonly scopes = computed(() => scopeList(this.params().scope));
  protected readonly mode = signal<'all' | 'specific'>('all');
  protected readonly ticked = signal<string[]>([]);
  protected readonly warning = computed(() => projectWarning(this.mode(), this.ticked().length));
  protected readonly sending = signal(false);
  protected readonly error = signal('');
  private readonly registeredName = signal<string | null>(null);
  /** The name the service registered for the client; the query's own name is never shown as the application's. */
  protected readonly clientName = computed(() => this.registeredName() ?? 'Unknown App');

  constructor() {
    void this.projects.loadProjects();
    effect(() => {
      const id = this.params().client_id;
      untracked(() => void this.lookUpClient(id));
    });
  }

  protected t(key: string, params?: TranslationParams): string {
    return this.i18n.t(key, params);
  }

  protected scopeLine(s: string): string {
    return SCOPE_LINES[s] ? this.t(SCOPE_LINES[s]) : s;
  }

  protected toggle(id: string): void {
    this.ticked.update((l) => (l.includes(id) ? l.filter((v) => v !== id) : [...l, id]));
  }

  private async lookUpClient(id: string): Promise<void> {
    this.registeredName.set(null);
    if (!id) return;
    try {
      const c = await this.api.get<{ name?: string }>(`/oauth/clients/${seg(id)}`);
      if (typeof c?.name === 'string' && c.name.trim()) this.registeredName.set(c.name.trim());
    } catch {
      /* an unknown client stays "Unknown App" */
    }
  }

  protected async submit(approved: boolean): Promise<void> {
    if (this.sending() || (approved && this.warning() !== null)) return;
    this.sending.set(true);
    this.error.set('');
    const body = JSON.stringify(consentBody(this.params(), approved, this.mode(), this.ticked()));
    let res: Response;
    try {
      res = await this.post(body);
    } catch {
      this.fail(this.t('app.sharing.networkError'));
      return;
    }
    if (!res.ok) {
      const text = await res.text().catch(() => '');
      this.fail(text.trim() || this.t('app.sharing.authorizationFailed'));
      return;
    }
    const answer = (await res.json().catch(() => null)) as { redirect_url?: unknown } | null;
    if (!isFollowableRedirect(answer?.redirect_url)) {
      this.fail(this.t('app.sharing.redirectRefused'));
      return;
    }
    navigatePage(answer.redirect_url);
  }

  private post(body: string): Promise<Response> {
    const headers: Record<string, string> = { 'Content-Type': 'application/json', Accept: 'application/json' };
    if (runtimeKind() === 'web') {
      const csrf = readCookie(CSRF_COOKIE);
      if (csrf) headers['X-CSRF-Token'] = csrf;
      return fetch('/api/bff/oauth/authorize', { method: 'POST', credentials: 'include', headers, body });
    }
    const token = this.auth.getAccessToken();
    if (token) headers['Authorization'] = `Bearer ${token}`;
    const origin = this.config.apiBaseUrl.replace(/\/api\/?$/, '');
    return fetch(`${origin}/oauth/authorize`, { method: 'POST', credentials: 'include', headers, body });
  }

  private fail(text: string): void {
    this.error.set(text);
    this.sending.set(false);
  }
}
