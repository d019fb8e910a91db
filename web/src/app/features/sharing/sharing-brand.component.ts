import { ChangeDetectionStrategy, Component, input } from '@angular/core';

/** The product mark of the public sharing pages: a gradient square with "#", and the two-coloured name. */
@Component({
  selector: 'app-sharing-brand',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `
    <header class="mx-auto flex w-full max-w-3xl items-center gap-3 px-5 py-5">
      <a href="/" class="flex items-center gap-2 font-semibold tracking-tight">
        <span class="flex size-7 items-center justify-center rounded-lg bg-gradient-to-br from-[#e8654a] to-[#d44a2e] text-sm font-bold text-white" aria-hidden="true">#</span>
        <span class="text-lg">Wex<span class="text-[#e8654a]">ly</span></span>
      </a>
      @if (tagline()) {
        <span class="hidden text-sm text-muted-foreground sm:inline">{{ tagline() }}</span>
      }
    </header>
  `,
})
export class SharingBrand {
  readonly tagline = input<string>('');
}

/** The public requests of these pages go straight to the service with the browser's cookies. */
export async function publicFetch(url: string, init: RequestInit = {}): Promise<Response> {
  return fetch(url, { ...init, credentials: 'include', headers: { Accept: 'application/json', ...(init.headers ?? {}) } });
}
