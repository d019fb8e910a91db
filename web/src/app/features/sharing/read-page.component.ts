import { ChangeDetectionStrategy, Component, computed, effect, inject, input, signal, untracked, ViewEncapsulation } from '@angular/core';
import { DomSanitizer } from '@angular/platform-browser';

import { PRODUCT_SITE_URL } from '../../config/build-settings';
import { SERVICE_CONFIG } from '../../config/service-config';
import { I18n } from '../../i18n/i18n';
import { UiIcon } from '../../ui/icon.component';
import { renderReadMarkdown } from './read-renderer';
import { publicFetch, SharingBrand } from './sharing-brand.component';
import { seg } from './share.store';

type ReadState = { kind: 'loading' } | { kind: 'ready'; title: string; html: string } | { kind: 'error'; key: string };

export function readErrorKey(status: number): string {
  if (status === 404) return 'app.sharing.readNotFound';
  if (status === 410) return 'app.sharing.readExpired';
  return 'app.sharing.readFailed';
}

/** A note published under a public link, read-only, rendered by the escape-first renderer. */
@Component({
  selector: 'app-public-read-page',
  imports: [SharingBrand, UiIcon],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { class: 'flex min-h-screen flex-col bg-background text-foreground' },
  encapsulation: ViewEncapsulation.None,
  styleUrl: './note-prose.css',
  template: `
    <app-sharing-brand />
    <main class="mx-auto w-full max-w-3xl flex-1 px-5 pb-12">
      @switch (state().kind) {
        @case ('loading') {
          <div class="flex justify-center py-20" data-testid="read-loading"><ui-icon name="spinnerGap" [size]="24" class="animate-spin text-muted-foreground" /></div>
        }
        @case ('error') {
          <div class="mx-auto mt-16 flex max-w-md flex-col items-center gap-3 rounded-xl border bg-card p-8 text-center" role="alert" data-testid="read-error">
            <ui-icon name="warningCircle" [size]="28" class="text-destructive" />
            <p class="text-sm">{{ t(errorKey()) }}</p>
          </div>
        }
        @case ('ready') {
          <article data-testid="read-note">
            <h1 class="mb-4 text-3xl font-bold tracking-tight">{{ title() || t('app.sharedWithMe.untitled') }}</h1>
            <div class="prose note-prose" data-testid="read-content" [innerHTML]="html()"></div>
          </article>
        }
      }
    </main>
    <footer class="border-t py-6 text-center text-sm text-muted-foreground">
      {{ t('app.sharing.sharedVia') }}<a class="font-medium text-[#e8654a] hover:underline" [href]="site" target="_blank" rel="noopener noreferrer">Wexly</a>
    </footer>
  `,
})
export class PublicReadPage {
  readonly slug = input<string>('');
  private readonly i18n = inject(I18n);
  private readonly api = inject(SERVICE_CONFIG).apiBaseUrl;
  private readonly dom = inject(DomSanitizer);
  protected readonly site = PRODUCT_SITE_URL;
  protected readonly state = signal<ReadState>({ kind: 'loading' });
  protected readonly errorKey = computed(() => { const s = this.state(); return s.kind === 'error' ? s.key : ''; });
  protected readonly title = computed(() => { const s = this.state(); return s.kind === 'ready' ? s.title : ''; });
  // The renderer escapes every character of the note before adding its own markup, so its output is the page's.
  protected readonly html = computed(() => { const s = this.state(); return this.dom.bypassSecurityTrustHtml(s.kind === 'ready' ? s.html : ''); });

  constructor() {
    effect(() => {
      const slug = this.slug();
      untracked(() => void this.load(slug));
    });
  }

  protected t(key: string): string {
    return this.i18n.t(key);
  }

  private async load(slug: string): Promise<void> {
    if (!slug) {
      this.state.set({ kind: 'error', key: 'app.sharing.invalidLink' });
      return;
    }
    this.state.set({ kind: 'loading' });
    let res: Response;
    try {
      res = await publicFetch(`${this.api}/public/read/${seg(slug)}`);
    } catch {
      this.state.set({ kind: 'error', key: 'app.sharing.readUnreachable' });
      return;
    }
    if (!res.ok) {
      this.state.set({ kind: 'error', key: readErrorKey(res.status) });
      return;
    }
    try {
      const note = (await res.json()) as { title?: string; content?: string };
      this.state.set({ kind: 'ready', title: note.title ?? '', html: renderReadMarkdown(note.content ?? '') });
    } catch {
      this.state.set({ kind: 'error', key: 'app.sharing.readFailed' });
    }
  }
}
