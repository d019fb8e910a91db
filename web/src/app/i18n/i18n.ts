import { DOCUMENT, isPlatformBrowser } from '@angular/common';
import { computed, inject, Injectable, InjectionToken, PLATFORM_ID, signal } from '@angular/core';

import { en, type Dictionary } from './en';
import { fr } from './fr';
import {
  DEFAULT_LOCALE,
  fetchCountryCode,
  isLocale,
  type Locale,
  LOCALE_STORAGE_KEY,
  resolveLocale,
} from './locale';
import { fillPlaceholders, lookup, type TranslationParams } from './translate';

/** Address of the IP-geolocation service asked once on a first start; it answers JSON with `countryCode`. */
export const GEOLOCATION_URL = new InjectionToken<string>('GEOLOCATION_URL', {
  providedIn: 'root',
  factory: () => 'http://127.0.0.1:4290',
});

const DICTIONARIES: Readonly<Record<Locale, Dictionary>> = { en, fr };

/**
 * The page's language: the current locale, its dictionary, and the one-time decision at start-up. Both
 * dictionaries are bundled, so a switch re-renders at once without loading anything.
 */
@Injectable({ providedIn: 'root' })
export class I18n {
  private readonly document = inject(DOCUMENT);
  private readonly isBrowser = isPlatformBrowser(inject(PLATFORM_ID));
  private readonly geolocationUrl = inject(GEOLOCATION_URL);
  private readonly current = signal<Locale>(DEFAULT_LOCALE);

  /** The current locale; French until start-up has decided. */
  readonly locale = this.current.asReadonly();

  /** The dictionary of the current locale, for templates that follow a path directly. */
  readonly dictionary = computed<Dictionary>(() => DICTIONARIES[this.current()] ?? en);

  /**
   * The text at a dot-joined key in the current language with its placeholders filled, or the key itself when
   * the dictionary has no such text. Reading it inside a template or computed value follows language changes.
   */
  t(key: string, params?: TranslationParams): string {
    const text = lookup(this.dictionary(), key);
    return text === undefined ? key : fillPlaceholders(text, params);
  }

  /**
   * Decides the locale and applies it: the stored choice, the system languages, one geolocation request of at
   * most 3 s, else French. Does nothing outside a browser page. Never rejects.
   */
  async init(): Promise<void> {
    if (!this.isBrowser) return;
    const view = this.document.defaultView;
    const locale = await resolveLocale({
      stored: () => this.readStored(),
      languages: () => {
        const nav = view?.navigator;
        if (!nav) return [];
        return nav.languages?.length ? nav.languages : nav.language ? [nav.language] : [];
      },
      country: () =>
        view?.fetch ? fetchCountryCode(this.geolocationUrl, view.fetch.bind(view)) : Promise.resolve(null),
    });
    this.setLocale(locale);
  }

  /** Switches to a locale that has a dictionary, remembers it and marks the page; anything else is ignored. */
  setLocale(locale: string): void {
    if (!isLocale(locale)) return;
    this.current.set(locale);
    try {
      this.document.defaultView?.localStorage.setItem(LOCALE_STORAGE_KEY, locale);
    } catch {
      // No storage (private mode, sandboxed page): the choice is made again at the next start.
    }
    this.document.documentElement.lang = locale;
  }

  /** French becomes English; anything else becomes French. */
  toggle(): void {
    this.setLocale(this.current() === 'fr' ? 'en' : 'fr');
  }

  private readStored(): string | null {
    try {
      return this.document.defaultView?.localStorage.getItem(LOCALE_STORAGE_KEY) ?? null;
    } catch {
      return null;
    }
  }
}
