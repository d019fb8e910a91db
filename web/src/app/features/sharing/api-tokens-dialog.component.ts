import { ChangeDetectionStrategy, Component, computed, effect, inject, Injectable, signal, untracked } from '@angular/core';

import { I18n } from '../../i18n/i18n';
import type { TranslationParams } from '../../i18n/translate';
import { Haptics } from '../../native/haptics';
import { ToastService } from '../../shell/toast.service';
import { ProjectStore } from '../../stores/project.store';
import { HlmButton } from '../../ui/button.directive';
import { UiIcon } from '../../ui/icon.component';
import type { ScreenOpener } from '../sidebar/sidebar-screens';
import { TokenStore } from './access.store';
import { SharingDialogFrame } from './dialog-frame.component';
import { provideSharingIcons } from './sharing-icons';
import { EXPIRY_CHOICES, type ExpiryChoice, expiresInDays, SCOPE_LABELS, TokenCreatedPanel, TokenList } from './token-parts.component';

/** Asks the root's API tokens dialog to open. */
@Injectable({ providedIn: 'root' })
export class ApiTokensDialogService implements ScreenOpener {
  readonly requests = signal(0);
  open(): void {
    this.requests.update((n) => n + 1);
  }
}

export interface TokenForm {
  readonly name: string;
  readonly scopes: readonly string[];
  readonly mode: 'all' | 'specific';
  readonly projectIds: readonly string[];
  readonly busy: boolean;
}

/**
 * Whether "Create token" may be pressed. "Specific projects" with none ticked is not a way to ask for every
 * project: the button waits for a project.
 */
export const canCreateToken = (f: TokenForm) =>
  f.name.trim().length > 0 && f.scopes.length > 0 && !f.busy && (f.mode === 'all' || f.projectIds.length > 0);

/** Personal access tokens: create one (its secret shown once), list and revoke them. */
@Component({
  selector: 'app-api-tokens-dialog',
  imports: [SharingDialogFrame, HlmButton, UiIcon, TokenCreatedPanel, TokenList],
  providers: [provideSharingIcons()],
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `
    @if (visible()) {
      <app-sharing-dialog-frame testId="api-tokens-dialog" labelledBy="api-tokens-title" width="lg" sheetStops="0 0.5 0.9" sheetOpenAt="0.9" (dismiss)="close()" (swipedAway)="close()">
        <div class="flex items-start gap-3 border-b px-5 py-3">
          <span class="mt-0.5 flex size-8 items-center justify-center rounded-lg bg-primary/10 text-primary"><ui-icon name="key" [size]="16" /></span>
          <div class="min-w-0 flex-1">
            <h2 id="api-tokens-title" class="text-base font-semibold">{{ t('app.apiTokens.title') }}</h2>
            <p class="text-xs text-muted-foreground">{{ t('app.apiTokens.subtitle') }}</p>
          </div>
          <button hlmBtn variant="ghost" size="icon-sm" type="button" [attr.aria-label]="t('app.sharing.close')" (click)="close()"><ui-icon name="x" /></button>
        </div>
        <div class="min-h-0 flex-1 overflow-y-auto px-5 py-4">
          @if (tokens.newlyCreatedToken()) {
            <app-token-created-panel />
          } @else {
            <form class="flex flex-col gap-4" (submit)="$event.preventDefault(); create()">
              <label class="flex flex-col gap-1.5 text-sm font-medium">
                {{ t('app.apiTokens.tokenName') }}
                <input data-testid="token-name" class="h-9 rounded-md border bg-background px-3 text-sm font-normal outline-none focus-visible:ring-2 focus-visible:ring-ring/50" [placeholder]="t('app.apiTokens.tokenNamePlaceholder')" [value]="name()" (input)="name.set($any($event.target).value)" />
              </label>
              <fieldset>
                <legend class="mb-1.5 text-sm font-medium">{{ t('app.apiTokens.scopes') }}</legend>
                <div class="grid grid-cols-1 gap-1.5 sm:grid-cols-2">
                  @for (s of scopeChoices; track s) {
                    <label class="flex items-center gap-2 text-sm">
                      <input type="checkbox" class="size-4 accent-primary" [attr.data-testid]="'token-scope-' + s" [checked]="scopes().includes(s)" (change)="toggle(scopes, s)" />
                      {{ t(scopeLabels[s]) }}
                    </label>
                  }
                </div>
              </fieldset>
              <fieldset>
                <legend class="mb-1.5 text-sm font-medium">{{ t('app.apiTokens.projectAccess') }}</legend>
                <div class="inline-flex rounded-md border p-0.5">
                  @for (m of modes; track m.id) {
                    <button type="button" class="rounded px-3 py-1 text-sm" [attr.aria-pressed]="mode() === m.id" [class]="mode() === m.id ? 'bg-secondary font-medium' : 'text-muted-foreground'" [attr.data-testid]="'token-mode-' + m.id" (click)="mode.set(m.id)">{{ t(m.label) }}</button>
                  }
                </div>
                @if (mode() === 'specific') {
                  <ul class="mt-2 max-h-40 overflow-y-auto rounded-md border p-1">
                    @for (p of projects.sidebarProjects(); track p.id) {
                      <li>
                        <label class="flex items-center gap-2 rounded px-2 py-1.5 text-sm hover:bg-accent">
                          <input type="checkbox" class="size-4 accent-primary" [checked]="projectIds().includes(p.id)" (change)="toggle(projectIds, p.id)" />
                          <ui-icon name="folder" [size]="14" class="text-muted-foreground" />{{ p.name }}
                        </label>
                      </li>
                    } @empty {
                      <li class="px-2 py-1.5 text-sm text-muted-foreground">{{ t('app.oauthConsent.noProjects') }}</li>
                    }
                  </ul>
                  @if (projectIds().length) {
                    <p class="mt-1 text-xs text-muted-foreground">{{ t('app.apiTokens.projectsSelected', { n: projectIds().length }) }}</p>
                  } @else {
                    <p class="mt-1 text-xs text-amber-700 dark:text-amber-300">{{ t('app.sharing.tokenPickProject') }}</p>
                  }
                }
              </fieldset>
              <label class="flex flex-col gap-1.5 text-sm font-medium">
                {{ t('app.apiTokens.expiry') }}
                <select class="h-9 rounded-md border bg-background px-2 text-sm font-normal" data-testid="token-expiry" (change)="expiry.set($any($event.target).value)">
                  @for (e of expiryChoices; track e.value) {
                    <option [value]="e.value" [selected]="expiry() === e.value">{{ t(e.label) }}</option>
                  }
                </select>
              </label>
              <div class="flex justify-end">
                <button hlmBtn size="sm" type="submit" data-testid="token-create" [disabled]="!canCreate()">{{ t(tokens.isCreating() ? 'app.apiTokens.creating' : 'app.apiTokens.createToken') }}</button>
              </div>
            </form>
          }
          <div class="mt-5"><app-token-list [projectName]="projectName" /></div>
        </div>
        <div class="flex justify-end border-t px-5 py-3">
          <button hlmBtn variant="outline" size="sm" type="button" (click)="close()">{{ t('app.shareDialog.done') }}</button>
        </div>
      </app-sharing-dialog-frame>
    }
  `,
})
export class ApiTokensDialog {
  protected readonly tokens = inject(TokenStore);
  protected readonly projects = inject(ProjectStore);
  private readonly svc = inject(ApiTokensDialogService);
  private readonly toast = inject(ToastService);
  private readonly i18n = inject(I18n);
  private readonly haptics = inject(Haptics);

  protected readonly scopeChoices = Object.keys(SCOPE_LABELS);
  protected readonly scopeLabels = SCOPE_LABELS;
  protected readonly expiryChoices = EXPIRY_CHOICES;
  protected readonly modes = [
    { id: 'all', label: 'app.apiTokens.allProjects' },
    { id: 'specific', label: 'app.apiTokens.specificProjects' },
  ] as const;

  readonly visible = signal(false);
  protected readonly name = signal('');
  protected readonly scopes = signal<string[]>([]);
  protected readonly projectIds = signal<string[]>([]);
  protected readonly mode = signal<'all' | 'specific'>('all');
  protected readonly expiry = signal<ExpiryChoice>('none');
  protected readonly canCreate = computed(() =>
    canCreateToken({ name: this.name(), scopes: this.scopes(), mode: this.mode(), projectIds: this.projectIds(), busy: this.tokens.isCreating() }),
  );
  protected readonly projectName = (id: string) => this.projects.projects().find((p) => p.id === id)?.name ?? id.slice(0, 8);

  constructor() {
    effect(() => {
      if (this.svc.requests() > 0) untracked(() => this.open());
    });
  }

  open(): void {
    this.resetForm();
    this.tokens.clearNewToken();
    this.visible.set(true);
    void this.haptics.light();
    void this.tokens.loadTokens();
  }

  close(): void {
    if (!this.visible()) return;
    this.visible.set(false);
    this.tokens.clearTokens();
    void this.haptics.light();
  }

  protected t(key: string, params?: TranslationParams): string {
    return this.i18n.t(key, params);
  }

  protected toggle(list: ReturnType<typeof signal<string[]>>, value: string): void {
    list.update((l) => (l.includes(value) ? l.filter((v) => v !== value) : [...l, value]));
  }

  protected async create(): Promise<void> {
    if (!this.canCreate()) return;
    try {
      await this.tokens.createToken({
        name: this.name().trim(),
        scopes: this.scopes(),
        expiresInDays: expiresInDays(this.expiry()),
        accessibleProjectIds: this.mode() === 'specific' ? this.projectIds() : null,
      });
      this.resetForm();
    } catch {
      this.toast.error(this.t('app.sharing.createTokenFailed'));
    }
  }

  private resetForm(): void {
    this.name.set('');
    this.scopes.set([]);
    this.projectIds.set([]);
    this.mode.set('all');
    this.expiry.set('none');
  }
}
