import { DOCUMENT, isPlatformBrowser } from '@angular/common';
import { ChangeDetectionStrategy, Component, DestroyRef, ElementRef, inject, PLATFORM_ID, signal } from '@angular/core';
import { Router, RouterLink } from '@angular/router';

import { AuthService } from '../../../auth/auth.service';
import { BFF_LOGIN, currentPathAndQuery, navigatePage } from '../../../auth/web-session';
import { I18n } from '../../../i18n/i18n';
import { runtimeKind } from '../../../native/runtime';
import { LanguageSwitch } from '../language-switch';
import { MacWindow } from '../mac-window';
import { applyPageMeta, startReveal } from '../page-meta';
import { APPLE_GLYPH } from '../public-icons';
import {
  DESKTOP_VERSION,
  DISK_IMAGE_URL,
  IOS_APP_STORE_URL,
  IOS_STATE,
  IOS_TESTFLIGHT_URL,
  isMacVisitor,
  WEB_VERSION,
} from '../platform';
import { Wordmark } from '../wordmark';
import { GalleryCycle } from './gallery-cycle';

export const SIGN_IN_URL = BFF_LOGIN;
export const SIGN_UP_URL = `${BFF_LOGIN}?screen_hint=signup`;
export const PROBE_FLAG = 'sso_probe_done';
const START_POLL_MS = 50;
const START_MAX_WAIT_MS = 5_000;

/** The silent sign-in address that brings the visitor back to `pathAndQuery`. */
export function probeUrl(pathAndQuery: string): string {
  return `${BFF_LOGIN}?prompt=none&returnTo=${encodeURIComponent(pathAndQuery)}`;
}

/** A gallery tab's pictures; its label, title, description and alternative text come from gallery.tabN… keys. */
export interface GalleryTab {
  dark: string;
  light: string;
}

export const GALLERY_TABS: readonly GalleryTab[] = [
  { dark: 'hero-dark', light: 'hero-light' },
  { dark: 'code-blocks', light: 'code-blocks-light' },
  { dark: 'focus-mode', light: 'focus-mode-light' },
  { dark: 'tasks-journal', light: 'tasks-journal-light' },
  { dark: 'slash-commands', light: 'slash-commands-light' },
  { dark: 'preferences', light: 'preferences-light' },
  { dark: 'version-history', light: 'version-history-light' },
  { dark: 'team-permissions', light: 'team-permissions-light' },
  { dark: 'shared-with-me', light: 'shared-with-me-light' },
  { dark: 'viewer-access', light: 'viewer-access-light' },
  { dark: 'charts-dark', light: 'charts-light' },
];

export const LANDING_SHORTCUTS = [
  { key: 'newNote', keys: '⌘ N' },
  { key: 'commandPalette', keys: '⌘ K' },
  { key: 'focusMode', keys: '⌘ ⇧ F' },
  { key: 'preferences', keys: '⌘ ,' },
  { key: 'togglePanels', keys: '⌘ \\' },
  { key: 'slashCommands', keys: '/' },
] as const;

export const landingPicture = (name: string) => `/assets/landing/${name}.webp`;

/** The public start page: what Wexly is, where to get it, and the way in. */
@Component({
  selector: 'app-home-page',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [RouterLink, MacWindow, LanguageSwitch, Wordmark],
  templateUrl: './landing-page.html',
  styleUrls: ['../marketing.css', '../window.css', './landing-page.css'],
})
export class LandingPage {
  private readonly auth = inject(AuthService);
  private readonly router = inject(Router);
  private readonly i18n = inject(I18n);
  private readonly host = inject(ElementRef<HTMLElement>);
  private readonly document = inject(DOCUMENT);
  private readonly isBrowser = isPlatformBrowser(inject(PLATFORM_ID));
  private readonly isDesktop = runtimeKind() === 'desktop';
  private stopReveal: () => void = () => undefined;
  private probed = false;
  private destroyed = false;

  protected readonly ready = signal(false);
  protected readonly redirecting = signal(false);
  protected readonly galleryTheme = signal<'dark' | 'light'>('dark');
  protected readonly gallery = new GalleryCycle(GALLERY_TABS.length);
  protected readonly tabs = GALLERY_TABS;
  protected readonly shortcuts = LANDING_SHORTCUTS;
  protected readonly picture = landingPicture;
  protected readonly appleGlyph = APPLE_GLYPH;
  protected readonly macVisitor = isMacVisitor();
  protected readonly iosState = IOS_STATE;
  protected readonly iosAppStoreUrl = IOS_APP_STORE_URL;
  protected readonly iosTestflightUrl = IOS_TESTFLIGHT_URL;
  protected readonly signInUrl = SIGN_IN_URL;
  protected readonly signUpUrl = SIGN_UP_URL;
  protected readonly diskImageUrl = DISK_IMAGE_URL;
  protected readonly desktopVersion = DESKTOP_VERSION;
  protected readonly footerVersion = this.isDesktop ? `Web v${WEB_VERSION} · Desktop v${DESKTOP_VERSION}` : `v${WEB_VERSION}`;
  protected readonly signedIn = this.auth.isAuthenticated;
  protected readonly locale = this.i18n.locale;

  constructor() {
    applyPageMeta({
      title: 'Wexly — Notes & Knowledge Base',
      description:
        'Capture ideas, organize knowledge, and collaborate with a fast, distraction-free note-taking app. Markdown, folders, and full-text search.',
      ogDescription: 'Capture ideas and organize knowledge with a fast, distraction-free note-taking app.',
    });
    inject(DestroyRef).onDestroy(() => {
      this.destroyed = true;
      this.gallery.stop();
      this.stopReveal();
    });
    if (!this.isBrowser) {
      this.ready.set(true);
      return;
    }
    void this.waitForCheck().then(() => this.handleCheck());
  }

  protected t(key: string): string {
    return this.i18n.t(key);
  }

  protected setLocale(locale: 'fr' | 'en'): void {
    this.i18n.setLocale(locale);
  }

  /** The theme button's name; the catalogue has no key for it. */
  protected themeButtonLabel(): string {
    const toLight = this.galleryTheme() === 'dark';
    if (this.locale() === 'fr') return toLight ? 'Passer en mode clair' : 'Passer en mode sombre';
    return toLight ? 'Switch to light mode' : 'Switch to dark mode';
  }

  protected toggleGalleryTheme(): void {
    this.galleryTheme.update((t) => (t === 'dark' ? 'light' : 'dark'));
  }

  private async waitForCheck(): Promise<void> {
    const deadline = Date.now() + START_MAX_WAIT_MS;
    while (!this.auth.ssoChecked() && Date.now() < deadline && !this.destroyed) {
      await new Promise((r) => setTimeout(r, START_POLL_MS));
    }
  }

  private handleCheck(): void {
    if (this.destroyed) return;
    if (this.isDesktop && !this.auth.isAuthenticated()) {
      this.redirecting.set(true);
      void this.router.navigateByUrl('/login');
      return;
    }
    this.probe();
    this.ready.set(true);
    requestAnimationFrame(() => {
      if (this.destroyed) return;
      this.stopReveal = startReveal(this.host.nativeElement);
      this.gallery.start();
    });
  }

  /** Once per tab: a visitor who may still have a session elsewhere is signed in silently and comes back here. */
  private probe(): void {
    if (this.probed || this.auth.isNative || !this.auth.ssoChecked()) return;
    this.probed = true;
    if (this.auth.isAuthenticated()) return;
    const storage = this.document.defaultView?.sessionStorage;
    try {
      if (!storage || storage.getItem(PROBE_FLAG)) return;
      storage.setItem(PROBE_FLAG, '1');
    } catch {
      return;
    }
    navigatePage(probeUrl(currentPathAndQuery()));
  }
}
