import { ChangeDetectionStrategy, Component, inject, input, output, signal } from '@angular/core';

import { I18n } from '../../i18n/i18n';
import { DialogService } from '../../shell/dialog.service';
import { ToastService } from '../../shell/toast.service';
import { HlmButton } from '../../ui/button.directive';
import { UiIcon } from '../../ui/icon.component';
import { type ApiToken, TokenStore } from './access.store';

const DAY_MS = 86_400_000;

/** "Today", "Yesterday", "{n}d ago" under 30 days, else the local date. */
export function tokenDateLabel(iso: string | null | undefined, now: Date, t: (key: string, p?: Record<string, number>) => string, locale: string): string {
  if (!iso) return t('app.apiTokens.never');
  const d = new Date(iso);
  if (Number.isNaN(d.getTime())) return t('app.apiTokens.never');
  const days = Math.floor((now.getTime() - d.getTime()) / DAY_MS);
  if (days <= 0) return t('app.sharing.today');
  if (days === 1) return t('app.sharing.yesterday');
  if (days < 30) return t('app.sharing.daysAgo', { n: days });
  return d.toLocaleDateString(locale);
}

export const SCOPE_LABELS: Readonly<Record<string, string>> = {
  'notes:read': 'app.apiTokens.scopeNotesRead',
  'notes:write': 'app.apiTokens.scopeNotesWrite',
  'projects:read': 'app.apiTokens.scopeProjectsRead',
  'projects:write': 'app.apiTokens.scopeProjectsWrite',
  'sharing:manage': 'app.apiTokens.scopeSharingManage',
};

export const EXPIRY_CHOICES = [
  { value: 'none', label: 'app.apiTokens.noExpiry' },
  { value: '30', label: 'app.apiTokens.days30' },
  { value: '90', label: 'app.apiTokens.days90' },
  { value: '365', label: 'app.apiTokens.year1' },
] as const;
export type ExpiryChoice = (typeof EXPIRY_CHOICES)[number]['value'];
export const expiresInDays = (v: ExpiryChoice): number | null => (v === 'none' ? null : Number(v));

/**
 * The one-time view of a new token's secret. The secret is read from the token store only and is never copied
 * into the page's own state; "Done" drops it.
 */
@Component({
  selector: 'app-token-created-panel',
  imports: [HlmButton, UiIcon],
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `
    <div class="rounded-lg border border-amber-500/40 bg-amber-500/10 p-4" data-testid="token-created">
      <div class="mb-2 flex items-center gap-2 text-sm font-semibold"><ui-icon name="alert" [size]="16" class="text-amber-600 dark:text-amber-400" />{{ t('app.apiTokens.tokenCreated') }}</div>
      <div class="flex items-center gap-2">
        <code class="min-w-0 flex-1 break-all rounded bg-background px-2 py-1.5 font-mono text-xs" data-testid="token-secret">{{ token() }}</code>
        <button hlmBtn variant="outline" size="icon-sm" type="button" data-testid="token-copy" [title]="t('app.apiTokens.copyToken')" [attr.aria-label]="t('app.apiTokens.copyToken')" (click)="copy()">
          <ui-icon [name]="copied() ? 'check' : 'copy'" [size]="15" />
        </button>
      </div>
      <p class="mt-2 text-xs text-muted-foreground">{{ t('app.apiTokens.copyWarning') }}</p>
      <div class="mt-3 flex justify-end"><button hlmBtn size="sm" type="button" data-testid="token-done" (click)="store.clearNewToken()">{{ t('app.apiTokens.done') }}</button></div>
    </div>
  `,
})
export class TokenCreatedPanel {
  protected readonly store = inject(TokenStore);
  private readonly toast = inject(ToastService);
  private readonly i18n = inject(I18n);
  protected readonly token = this.store.newlyCreatedToken;
  protected readonly copied = signal(false);

  protected t(key: string): string {
    return this.i18n.t(key);
  }

  protected async copy(): Promise<void> {
    const token = this.token();
    if (!token) return;
    try {
      await navigator.clipboard.writeText(token);
    } catch {
      return;
    }
    this.copied.set(true);
    this.toast.success(this.t('app.apiTokens.copied'));
    setTimeout(() => this.copied.set(false), 2000);
  }
}

/** The token rows with their chips, dates and revoke button (behind a destructive confirmation). */
@Component({
  selector: 'app-token-list',
  imports: [HlmButton, UiIcon],
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `
    @if (store.isLoading()) {
      <div class="flex justify-center py-4"><ui-icon name="spinnerGap" class="animate-spin text-muted-foreground" /></div>
    } @else {
      <ul class="flex flex-col gap-2" data-testid="token-list">
        @for (tok of store.tokens(); track tok.id) {
          <li class="flex items-start gap-3 rounded-lg border px-3 py-2.5" [attr.data-testid]="'token-row-' + tok.id">
            <ui-icon name="key" [size]="16" class="mt-0.5 text-muted-foreground" />
            <div class="min-w-0 flex-1">
              <div class="flex flex-wrap items-baseline gap-x-2">
                <span class="truncate text-sm font-medium">{{ tok.name }}</span>
                <code class="font-mono text-xs text-muted-foreground">{{ tok.tokenPrefix }}...</code>
              </div>
              <div class="mt-1 flex flex-wrap gap-1">
                @for (s of tok.scopes; track s) {
                  <span class="rounded bg-secondary px-1.5 py-0.5 text-[11px]">{{ scopeLabel(s) }}</span>
                }
                @for (p of tok.accessibleProjectIds ?? []; track p) {
                  <span class="rounded bg-primary/10 px-1.5 py-0.5 text-[11px] text-primary">{{ projectName()(p) }}</span>
                }
              </div>
              <div class="mt-1 text-xs text-muted-foreground">
                {{ t('app.apiTokens.lastUsed') }}: {{ date(tok.lastUsedAt) }} · {{ t('app.apiTokens.created') }}: {{ date(tok.createdAt) }}
              </div>
            </div>
            <button hlmBtn variant="ghost" size="icon-sm" type="button" [title]="t('app.apiTokens.revoke')" [attr.aria-label]="t('app.apiTokens.revoke')" (click)="revoke(tok)">
              <ui-icon name="trash" [size]="15" />
            </button>
          </li>
        } @empty {
          @if (store.loadFailed()) {
            <li class="py-3 text-center text-sm text-destructive" data-testid="token-load-failed">{{ t('app.apiTokens.loadFailed') }}</li>
          } @else {
            <li class="py-3 text-center text-sm text-muted-foreground">{{ t('app.apiTokens.noTokens') }}</li>
          }
        }
      </ul>
    }
  `,
})
export class TokenList {
  protected readonly store = inject(TokenStore);
  private readonly dialogs = inject(DialogService);
  private readonly i18n = inject(I18n);
  /** The name shown for a project id. */
  readonly projectName = input<(id: string) => string>((id) => id.slice(0, 8));
  readonly revoked = output<string>();

  protected t(key: string, p?: Record<string, number>): string {
    return this.i18n.t(key, p);
  }

  protected scopeLabel(s: string): string {
    return SCOPE_LABELS[s] ? this.t(SCOPE_LABELS[s]) : s;
  }

  protected date(iso: string | null | undefined): string {
    return tokenDateLabel(iso, new Date(), (k, p) => this.t(k, p), this.i18n.locale());
  }

  protected async revoke(tok: ApiToken): Promise<void> {
    const ok = await this.dialogs.confirm({
      title: this.t('app.sharing.revokeTokenTitle'),
      message: this.t('app.apiTokens.revokeConfirm'),
      confirmText: this.t('app.apiTokens.revoke'),
      variant: 'destructive',
    });
    if (ok) await this.store.revokeToken(tok.id);
  }
}
