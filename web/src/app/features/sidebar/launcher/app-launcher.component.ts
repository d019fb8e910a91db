import { NgTemplateOutlet } from '@angular/common';
import {
  ChangeDetectionStrategy,
  Component,
  computed,
  DestroyRef,
  inject,
  InjectionToken,
  input,
  type OnInit,
  signal,
  type TemplateRef,
  viewChild,
} from '@angular/core';

import { IDP_WEB_URL } from '../../../app.config';
import { SERVICE_CONFIG } from '../../../config/service-config';
import { openExternalLink } from '../../../native/open-external-link';
import { UiIcon } from '../../../ui/icon.component';
import { WexlyLogo } from '../wexly-logo.component';
import { AppRegistry } from './app-registry.service';
import { isPlainClick, launcherSections, type LauncherEntry } from './launcher-rules';

/** The platform's administration console, listed apart at the end of the launcher. */
export const LAUNCHER_CONSOLE_APP_ID = new InjectionToken<string>('LAUNCHER_CONSOLE_APP_ID', {
  providedIn: 'root',
  factory: () => 'console',
});

export const LAUNCHER_SHEET_QUERY = '(max-width: 767px)';
const SHEET_CLOSE_MS = 320;

/**
 * The applications this account may open, with the platform home first. A host with its own trigger uses it
 * `headless` and shows `panel` wherever it likes.
 */
@Component({
  selector: 'auth-app-launcher',
  imports: [NgTemplateOutlet, UiIcon, WexlyLogo],
  providers: [AppRegistry],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { '(document:keydown.escape)': 'closeSheet()' },
  template: `
    <ng-template #panel>
      <div class="flex flex-col gap-0.5" data-testid="app-launcher-panel">
        <p data-slot="label" class="px-2 pb-1 pt-1.5 text-[11px] font-semibold uppercase tracking-wider">Applications</p>
        <a data-slot="item" data-app-id="hub" [href]="hubUrl" target="_blank" rel="noopener noreferrer" [class]="rowClass" (click)="open($event, hubUrl)">
          <span class="flex size-8 shrink-0 items-center justify-center rounded-[9px] bg-gradient-to-br from-slate-500 to-slate-700 text-white">
            <svg viewBox="0 0 24 24" width="18" height="18" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true">
              <rect x="3" y="3" width="7" height="7" rx="1.5" /><rect x="14" y="3" width="7" height="7" rx="1.5" /><rect x="3" y="14" width="7" height="7" rx="1.5" /><rect x="14" y="14" width="7" height="7" rx="1.5" />
            </svg>
          </span>
          <span class="min-w-0 flex-1"><span class="block truncate text-[13px] font-medium">Hub</span><span class="block truncate text-[11px] opacity-60">{{ homeLabel() }}</span></span>
          <ui-icon name="arrowSquareOut" [size]="13" class="shrink-0 opacity-50" />
        </a>
        @for (e of sections().apps; track e.appId) {
          <ng-container *ngTemplateOutlet="entry; context: { $implicit: e }" />
        }
        @if (sections().console; as c) {
          @if (sections().apps.length) { <hr data-slot="separator" class="my-1 border-t" /> }
          <ng-container *ngTemplateOutlet="entry; context: { $implicit: c }" />
        }
      </div>
    </ng-template>

    <ng-template #entry let-e>
      <a data-slot="item" [attr.data-app-id]="e.appId" [href]="e.baseUrl" target="_blank" rel="noopener noreferrer" [class]="rowClass" (click)="open($event, e.baseUrl)">
        @if (e.iconUrl) {
          <img [src]="e.iconUrl" alt="" class="size-8 shrink-0 rounded-[9px] object-cover" referrerpolicy="no-referrer" />
        } @else if (e.icon.kind === 'builtin') {
          <app-wexly-logo [size]="32" />
        } @else {
          <svg viewBox="0 0 40 40" width="32" height="32" class="shrink-0" aria-hidden="true" data-testid="letter-icon">
            <rect width="40" height="40" rx="10" [attr.fill]="e.icon.color" />
            <text x="20" y="26.5" text-anchor="middle" font-size="18" font-weight="700" fill="#fff" font-family="Inter, sans-serif">{{ e.icon.letter }}</text>
          </svg>
        }
        <span class="min-w-0 flex-1">
          <span class="block truncate text-[13px] font-medium">{{ e.name }}</span>
          @if (e.description) { <span class="block truncate text-[11px] opacity-60">{{ e.description }}</span> }
        </span>
      </a>
    </ng-template>

    @if (!headless() && !registry.launcherHidden()) {
      <div class="relative">
        <button type="button" class="inline-flex h-8 items-center gap-1.5 rounded-md px-2.5 text-sm hover:bg-muted" data-testid="app-launcher-button" (click)="toggle()">
          <ui-icon name="squaresFour" [size]="16" />Apps
        </button>
        @if (menuOpen() && !sheet()) {
          <div
            data-testid="app-launcher-menu"
            [class]="'absolute z-50 w-72 rounded-lg border bg-popover p-1 text-popover-foreground shadow-xl ' + popoverClass() + ' ' + placement()"
          >
            <ng-container *ngTemplateOutlet="panel" />
          </div>
        }
      </div>
      @if (menuOpen() && sheet()) {
        <div class="fixed inset-0 z-[90] bg-black/40 transition-opacity duration-300" [class.opacity-0]="closing()" (click)="closeSheet()"></div>
        <div
          role="dialog"
          aria-label="Applications"
          data-testid="app-launcher-sheet"
          class="wexly-sheet fixed inset-x-0 bottom-0 z-[91] max-h-[80dvh] overflow-y-auto rounded-t-2xl border-t bg-popover p-3 text-popover-foreground shadow-xl transition-transform duration-300"
          [class.translate-y-full]="closing()"
          [class]="popoverClass()"
        >
          <div class="flex items-center justify-between pb-1">
            <h2 class="text-base font-semibold">Applications</h2>
            <button type="button" class="rounded-md px-2 py-1 text-sm hover:bg-muted" (click)="closeSheet()">{{ lang() === 'fr' ? 'Fermer' : 'Close' }}</button>
          </div>
          <ng-container *ngTemplateOutlet="panel" />
        </div>
      }
    }
  `,
})
export class AppLauncher implements OnInit {
  protected readonly registry = inject(AppRegistry);
  private readonly consoleId = inject(LAUNCHER_CONSOLE_APP_ID);
  protected readonly hubUrl = (inject(IDP_WEB_URL, { optional: true }) ?? inject(SERVICE_CONFIG).authWebUrl).replace(/\/+$/, '') + '/';

  readonly currentAppId = input('');
  readonly lang = input('en');
  readonly popoverClass = input('');
  readonly menuSide = input<'top' | 'bottom' | 'left' | 'right'>('top');
  readonly menuAlign = input<'start' | 'center' | 'end'>('end');
  readonly headless = input(false);

  /** The list, for a host that opens it from its own trigger. */
  readonly panel = viewChild.required<TemplateRef<unknown>>('panel');

  protected readonly sections = computed(() => launcherSections(this.registry.entries(), this.currentAppId(), this.consoleId));
  protected readonly menuOpen = signal(false);
  protected readonly closing = signal(false);
  protected readonly sheet = signal(false);
  protected readonly rowClass = 'flex items-center gap-2.5 rounded-md px-2 py-1.5 text-left no-underline outline-none hover:bg-muted focus-visible:bg-muted';

  protected readonly placement = computed(() => {
    const side = { top: 'bottom-full mb-1', bottom: 'top-full mt-1', left: 'right-full mr-1 top-0', right: 'left-full ml-1 top-0' }[this.menuSide()];
    const align = { start: 'left-0', center: 'left-1/2 -translate-x-1/2', end: 'right-0' }[this.menuAlign()];
    return `${side} ${align}`;
  });

  constructor() {
    const media = typeof window !== 'undefined' && window.matchMedia ? window.matchMedia(LAUNCHER_SHEET_QUERY) : null;
    if (media) {
      this.sheet.set(media.matches);
      const follow = (e: MediaQueryListEvent) => this.sheet.set(e.matches);
      media.addEventListener('change', follow);
      inject(DestroyRef).onDestroy(() => media.removeEventListener('change', follow));
    }
  }

  ngOnInit(): void {
    this.registry.start();
  }

  protected homeLabel(): string {
    const lang = typeof document === 'undefined' ? '' : document.documentElement.lang || '';
    return lang.toLowerCase().startsWith('en') ? 'Home' : 'Accueil';
  }

  /** A plain click opens the address outside the page; any other click follows the link itself. */
  open(event: MouseEvent, url: string): void {
    if (!isPlainClick(event)) return;
    event.preventDefault();
    void openExternalLink(url);
    this.menuOpen.set(false);
  }

  protected toggle(): void {
    this.closing.set(false);
    this.menuOpen.update((v) => !v);
  }

  protected closeSheet(): void {
    if (!this.menuOpen()) return;
    if (!this.sheet()) {
      this.menuOpen.set(false);
      return;
    }
    this.closing.set(true);
    setTimeout(() => {
      this.menuOpen.set(false);
      this.closing.set(false);
    }, SHEET_CLOSE_MS);
  }
}
