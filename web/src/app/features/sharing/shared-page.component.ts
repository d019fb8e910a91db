import {
  afterRenderEffect, ChangeDetectionStrategy, Component, computed, effect, type ElementRef, inject, signal, untracked, viewChild, ViewEncapsulation,
} from '@angular/core';
import { toSignal } from '@angular/core/rxjs-interop';
import { ActivatedRoute, RouterLink } from '@angular/router';

import { AuthService } from '../../auth/auth.service';
import { SessionManager } from '../../auth/session-manager';
import { buildBffLoginUrl, currentPathAndQuery, isOtherInvitedAccount, navigatePage, normalizeLoginHint } from '../../auth/web-session';
import { I18n } from '../../i18n/i18n';
import type { TranslationParams } from '../../i18n/translate';
import { HlmButton } from '../../ui/button.directive';
import { UiIcon } from '../../ui/icon.component';
import { HtmlSanitizer } from '../../ui/sanitize-html';
import { ClaimService, type ReceivedNote, ReceivedNotes } from './access.store';
import { renderMarkdown } from './markdown-renderer';
import { drawNoteDiagrams } from './shared-diagrams';

type View =
  | { kind: 'loading' }
  | { kind: 'wrongAccount'; expected: string; current: string }
  | { kind: 'error'; key: string; withBack: boolean }
  | { kind: 'list'; notes: ReceivedNote[] }
  | { kind: 'note'; note: ReceivedNote };

export const MAX_TITLE = 500;

/** "Can edit" or "Read only", after "Shared by {name} · " when the owner is known. */
export function bylineOf(note: Pick<ReceivedNote, 'permission' | 'ownerName'>, t: (k: string, p?: TranslationParams) => string): string {
  const access = t(note.permission === 'edit' ? 'app.sharedWithMe.canEdit' : 'app.sharedWithMe.canView');
  return note.ownerName ? `${t('app.sharedPage.sharedBy', { name: note.ownerName })} · ${access}` : access;
}

/** The notes other people shared with this account: list, reading view and, with edit access, a plain editor. */
@Component({
  selector: 'app-shared-page',
  imports: [RouterLink, HlmButton, UiIcon],
  changeDetection: ChangeDetectionStrategy.OnPush,
  // The note's HTML carries no component attributes, so its styles are page-wide (scoped by their class).
  encapsulation: ViewEncapsulation.None,
  styleUrls: ['./note-prose.css', './shared-note.css'],
  host: { class: 'flex min-h-screen flex-col bg-background text-foreground' },
  template: `
    <header class="border-b">
      <div class="mx-auto flex w-full max-w-3xl items-center gap-3 px-5 py-3">
        <span class="text-lg font-semibold tracking-tight">Wexly</span>
        <span class="flex-1"></span>
        <a hlmBtn variant="ghost" size="sm" routerLink="/dashboard">{{ t('app.sharedPage.goToMyNotes') }}</a>
        <button hlmBtn variant="outline" size="sm" type="button" data-testid="shared-sign-out" (click)="signOut()">{{ t('app.sharedWithMe.logout') }}</button>
      </div>
    </header>
    <main class="mx-auto w-full max-w-3xl flex-1 px-5 py-6">
      @switch (view().kind) {
        @case ('loading') {
          <div class="flex justify-center py-20" data-testid="shared-loading"><ui-icon name="spinnerGap" [size]="24" class="animate-spin text-muted-foreground" /></div>
        }
        @case ('wrongAccount') {
          <section class="mx-auto max-w-md rounded-xl border bg-card p-6 text-center" data-testid="shared-wrong-account">
            <h1 class="text-lg font-semibold">{{ t('app.sharedWithMe.wrongAccountTitle') }}</h1>
            <p class="mt-2 text-sm text-muted-foreground">{{ t('app.sharedWithMe.wrongAccountBody', { expected: wrong()!.expected, current: wrong()!.current }) }}</p>
            <button hlmBtn class="mt-4 w-full" type="button" data-testid="shared-continue-as" [disabled]="switching()" (click)="continueAs(wrong()!.expected)">{{ t('app.sharedWithMe.continueAs', { email: wrong()!.expected }) }}</button>
          </section>
        }
        @case ('error') {
          <section class="mx-auto max-w-md rounded-xl border bg-card p-6 text-center" role="alert" data-testid="shared-error">
            <ui-icon name="warningCircle" [size]="28" class="mx-auto text-destructive" />
            <p class="mt-3 text-sm">{{ t(errorView()!.key) }}</p>
            @if (errorView()!.withBack) {
              <a hlmBtn variant="outline" size="sm" class="mt-4" routerLink="/shared">{{ t('app.sharedWithMe.back') }}</a>
            }
          </section>
        }
        @case ('list') {
          <h1 class="text-2xl font-bold tracking-tight">{{ t('app.sharedWithMe.title') }}</h1>
          <p class="mt-1 text-sm text-muted-foreground">{{ t('app.sharedWithMe.subtitle') }}</p>
          <ul class="mt-6 flex flex-col gap-2" data-testid="shared-list">
            @for (n of notes(); track n.id) {
              <li>
                <a class="block rounded-lg border bg-card px-4 py-3 hover:bg-accent" [attr.data-testid]="'shared-note-' + n.id" routerLink="/shared" [queryParams]="{ noteId: n.id }">
                  <span class="block truncate font-medium">{{ n.title || t('app.sharedWithMe.untitled') }}</span>
                  @if (n.preview) { <span class="mt-0.5 line-clamp-2 block text-sm text-muted-foreground">{{ n.preview }}</span> }
                  <span class="mt-1 block text-xs text-muted-foreground">{{ byline(n) }}</span>
                </a>
              </li>
            } @empty {
              <li class="rounded-lg border border-dashed px-4 py-10 text-center text-sm text-muted-foreground">{{ t('app.sharedWithMe.empty') }}</li>
            }
          </ul>
        }
        @case ('note') {
          @if (note(); as n) {
            <a class="inline-flex items-center gap-1 text-sm text-muted-foreground hover:text-foreground" routerLink="/shared"><ui-icon name="arrowLeft" [size]="14" />{{ t('app.sharedWithMe.back') }}</a>
            @if (editing()) {
              <form class="mt-4 flex flex-col gap-4" data-testid="shared-edit" (submit)="$event.preventDefault(); save()">
                <label class="flex flex-col gap-1 text-sm font-medium">{{ t('app.sharedWithMe.noteTitle') }}
                  <input class="h-9 rounded-md border bg-background px-3 text-sm font-normal" [maxLength]="maxTitle" [value]="draftTitle()" (input)="draftTitle.set($any($event.target).value)" />
                </label>
                <label class="flex flex-col gap-1 text-sm font-medium">{{ t('app.sharedWithMe.noteContent') }}
                  <textarea class="rounded-md border bg-background p-3 font-mono text-sm font-normal" rows="18" data-testid="shared-edit-content" [value]="draftContent()" (input)="draftContent.set($any($event.target).value)"></textarea>
                </label>
                @if (saveFailed()) { <p class="text-sm text-destructive" role="alert">{{ t('app.sharedWithMe.saveFailed') }}</p> }
                <div class="flex justify-end gap-2">
                  <button hlmBtn variant="outline" size="sm" type="button" (click)="editing.set(false)">{{ t('app.sharedWithMe.cancel') }}</button>
                  <button hlmBtn size="sm" type="submit" data-testid="shared-save" [disabled]="saving()">{{ t(saving() ? 'app.sharedWithMe.saving' : 'app.sharedWithMe.save') }}</button>
                </div>
              </form>
            } @else {
              <div class="mt-4 flex items-start gap-3">
                <h1 class="flex-1 text-2xl font-bold tracking-tight" data-testid="shared-note-title">{{ n.title || t('app.sharedWithMe.untitled') }}</h1>
                @if (n.permission === 'edit') {
                  <button hlmBtn variant="outline" size="sm" type="button" data-testid="shared-edit-button" (click)="startEdit(n)">{{ t('app.sharedWithMe.edit') }}</button>
                }
              </div>
              <p class="mt-1 text-xs text-muted-foreground">{{ byline(n) }}</p>
              <div #noteContent class="prose note-prose mt-6" data-testid="shared-note-content" [innerHTML]="html()"></div>
            }
          }
        }
      }
    </main>
  `,
})
export class SharedPage {
  private readonly i18n = inject(I18n);
  private readonly auth = inject(AuthService);
  private readonly sessions = inject(SessionManager);
  private readonly claims = inject(ClaimService);
  private readonly received = inject(ReceivedNotes);
  private readonly sanitizer = inject(HtmlSanitizer);
  private readonly query = toSignal(inject(ActivatedRoute).queryParamMap);

  protected readonly maxTitle = MAX_TITLE;
  protected readonly view = signal<View>({ kind: 'loading' });
  protected readonly editing = signal(false);
  protected readonly saving = signal(false);
  protected readonly saveFailed = signal(false);
  protected readonly switching = signal(false);
  protected readonly draftTitle = signal('');
  protected readonly draftContent = signal('');
  private load = 0;

  protected readonly notes = computed(() => { const v = this.view(); return v.kind === 'list' ? v.notes : []; });
  protected readonly note = computed(() => { const v = this.view(); return v.kind === 'note' ? v.note : null; });
  protected readonly wrong = computed(() => { const v = this.view(); return v.kind === 'wrongAccount' ? v : null; });
  protected readonly errorView = computed(() => { const v = this.view(); return v.kind === 'error' ? v : null; });
  // The renderer's own sanitising pass is applied again by the trusted-HTML helper; only its output is trusted.
  protected readonly html = computed(() => this.sanitizer.trusted(renderMarkdown(this.note()?.content ?? '')));
  private readonly content = viewChild<ElementRef<HTMLElement>>('noteContent');

  constructor() {
    // The renderer leaves diagram blocks as their hidden text; once the HTML is in the page, they are drawn.
    afterRenderEffect((onCleanup) => {
      this.html();
      const el = this.content()?.nativeElement;
      if (el) onCleanup(untracked(() => drawNoteDiagrams(el)));
    });
    effect(() => {
      const q = this.query();
      const user = this.auth.user();
      untracked(() => void this.reload(q?.get('noteId') ?? null, q?.get('login_hint') ?? null, user?.email ?? ''));
    });
  }

  protected t(key: string, params?: TranslationParams): string {
    return this.i18n.t(key, params);
  }

  protected byline(n: ReceivedNote): string {
    return bylineOf(n, (k, p) => this.t(k, p));
  }

  private async reload(noteId: string | null, hint: string | null, current: string): Promise<void> {
    const load = ++this.load;
    const expected = normalizeLoginHint(hint);
    if (expected && isOtherInvitedAccount(expected, current)) {
      this.view.set({ kind: 'wrongAccount', expected, current: current.trim().toLowerCase() });
      return;
    }
    this.editing.set(false);
    this.view.set({ kind: 'loading' });
    await this.claims.claimPendingShares();
    try {
      const next: View = noteId ? { kind: 'note', note: await this.received.get(noteId) } : { kind: 'list', notes: await this.received.list() };
      if (load === this.load) this.view.set(next);
    } catch {
      if (load !== this.load) return;
      this.view.set(noteId
        ? { kind: 'error', key: 'app.noteList.noteNotSharedWithYou', withBack: true }
        : { kind: 'error', key: 'app.sharedWithMe.loadFailed', withBack: false });
    }
  }

  protected startEdit(n: ReceivedNote): void {
    this.draftTitle.set(n.title ?? '');
    this.draftContent.set(n.content ?? '');
    this.saveFailed.set(false);
    this.editing.set(true);
  }

  protected async save(): Promise<void> {
    const n = this.note();
    if (!n || n.permission !== 'edit' || this.saving()) return;
    this.saving.set(true);
    this.saveFailed.set(false);
    try {
      const updated = await this.received.update(n.id, { title: this.draftTitle().slice(0, MAX_TITLE), content: this.draftContent() });
      this.view.set({ kind: 'note', note: updated });
      this.editing.set(false);
    } catch {
      this.saveFailed.set(true);
    } finally {
      this.saving.set(false);
    }
  }

  protected signOut(): void {
    void this.auth.logout();
  }

  protected async continueAs(expected: string): Promise<void> {
    const back = currentPathAndQuery();
    this.switching.set(true);
    try {
      const roster = await this.sessions.loadAccounts();
      const match = roster.find(
        (a) => a.slot >= 0 && a.provisionedLocally !== false && (a.email ?? '').trim().toLowerCase() === expected,
      );
      if (match && (await this.sessions.switchToSlot(match.slot)) === 'ok') {
        navigatePage(back);
        return;
      }
    } catch {
      /* the sign-in page below */
    }
    this.switching.set(false);
    navigatePage(buildBffLoginUrl(back, expected));
  }
}
