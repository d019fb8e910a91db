import { DOCUMENT } from '@angular/common';
import { computed, DestroyRef, effect, inject, Injectable, signal, untracked } from '@angular/core';

import { AuthService } from '../auth/auth.service';
import { ServiceApi } from './service-api';

export type ThemePreference = 'system' | 'light' | 'dark';
export type ReadingFont = 'sans' | 'serif';
export type ContentWidth = 'narrow' | 'medium' | 'wide';

export interface Preferences {
  theme: ThemePreference;
  accentColor: string;
  editorFontSize: number;
  readingFont: ReadingFont;
  contentWidth: ContentWidth;
  showLineNumbers: boolean;
  wideTables: boolean;
}

export const DEFAULT_PREFERENCES: Readonly<Preferences> = Object.freeze({
  theme: 'system',
  accentColor: 'terracotta',
  editorFontSize: 16,
  readingFont: 'sans',
  contentWidth: 'medium',
  showLineNumbers: false,
  wideTables: false,
});

const FIELDS = Object.keys(DEFAULT_PREFERENCES) as (keyof Preferences)[];
export const PREFERENCES_CHANNEL = 'wexly:preferences';
/** Read by the early script of index.html to paint the right theme before the app starts. */
export const THEME_STORAGE_KEY = 'wexly:theme';
export const SAVE_DELAY_MS = 500;
const DARK_QUERY = '(prefers-color-scheme: dark)';

const CONTENT_WIDTHS: Readonly<Record<string, string>> = { narrow: '620px', medium: '720px', wide: '860px' };

export function contentMaxWidthOf(width: string): string {
  return Object.hasOwn(CONTENT_WIDTHS, width) ? CONTENT_WIDTHS[width] : '720px';
}

const THEMES: readonly string[] = ['system', 'light', 'dark'];

function rememberedTheme(): ThemePreference | null {
  try {
    const v = localStorage.getItem(THEME_STORAGE_KEY);
    return v && THEMES.includes(v) ? (v as ThemePreference) : null;
  } catch {
    return null;
  }
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** Appearance and editor preferences: kept by the service, applied to the page, shared between windows. */
@Injectable({ providedIn: 'root' })
export class PreferencesStore {
  private readonly api = inject(ServiceApi);
  private readonly document = inject(DOCUMENT, { optional: true });

  private readonly state = signal<Preferences>({ ...DEFAULT_PREFERENCES });
  private readonly systemDark = signal(false);

  readonly theme = computed(() => this.state().theme);
  readonly accentColor = computed(() => this.state().accentColor);
  readonly editorFontSize = computed(() => this.state().editorFontSize);
  readonly readingFont = computed(() => this.state().readingFont);
  readonly contentWidth = computed(() => this.state().contentWidth);
  readonly showLineNumbers = computed(() => this.state().showLineNumbers);
  readonly wideTables = computed(() => this.state().wideTables);
  private readonly isLoadedState = signal(false);
  readonly isLoaded = this.isLoadedState.asReadonly();

  readonly effectiveTheme = computed<'dark' | 'light'>(() => {
    const theme = this.state().theme;
    if (theme === 'system') return this.systemDark() ? 'dark' : 'light';
    return theme === 'dark' ? 'dark' : 'light';
  });
  readonly contentMaxWidth = computed(() => contentMaxWidthOf(this.state().contentWidth));

  private saveTimer: ReturnType<typeof setTimeout> | null = null;
  /** Whether the service's copy was read; until then a save sends only the fields changed here. */
  private serviceCopyRead = false;
  private readonly changed = new Set<keyof Preferences>();
  private channel: BroadcastChannel | null = null;

  constructor() {
    const destroyRef = inject(DestroyRef);
    const auth = inject(AuthService);
    // Until the service answers, the theme is the one this device last used (the early script painted it).
    const remembered = rememberedTheme();
    if (remembered) this.state.update((s) => ({ ...s, theme: remembered }));
    this.applyAccent();
    this.followSystemScheme(destroyRef);
    this.openChannel(destroyRef);
    destroyRef.onDestroy(() => {
      if (this.saveTimer) clearTimeout(this.saveTimer);
    });
    // The service keeps the signed-in user's preferences: a signed-out visitor of the public pages is not sent
    // to the sign-in by a refused request; the load runs once a user is there.
    let loaded = false;
    effect(() => {
      if (!auth.user() || loaded) return;
      loaded = true;
      untracked(() => void this.loadPreferences());
    });
    if (!untracked(() => auth.user())) {
      this.isLoadedState.set(true);
      this.applyTheme();
    }
  }

  /** The seven stored fields as they are now. */
  snapshot(): Preferences {
    return { ...this.state() };
  }

  async loadPreferences(): Promise<void> {
    try {
      const answer = await this.api.get<unknown>('/preferences');
      const known = this.known(isObject(answer) ? answer : {});
      // Fields changed here before the answer came stay as they are; a save is on its way with them.
      for (const field of this.changed) delete known[field];
      this.state.update((s) => ({ ...s, ...known }));
      this.serviceCopyRead = true;
      if ('theme' in known) this.rememberTheme();
    } catch (e) {
      console.error('Failed to load preferences', e);
    }
    this.isLoadedState.set(true);
    this.applyTheme();
    this.applyAccent();
  }

  setTheme(theme: ThemePreference): void {
    this.change({ theme });
    this.applyTheme();
    this.rememberTheme();
  }

  setAccentColor(accentColor: string): void {
    this.change({ accentColor });
    this.applyAccent();
  }

  setEditorFontSize(editorFontSize: number): void {
    this.change({ editorFontSize });
  }

  setReadingFont(readingFont: ReadingFont): void {
    this.change({ readingFont });
  }

  setContentWidth(contentWidth: ContentWidth): void {
    this.change({ contentWidth });
  }

  setShowLineNumbers(showLineNumbers: boolean): void {
    this.change({ showLineNumbers });
  }

  setWideTables(wideTables: boolean): void {
    this.change({ wideTables });
    try {
      this.channel?.postMessage({ wideTables });
    } catch {
      // A closed channel: other windows keep their own flag.
    }
  }

  /** Preferences from another window: applied here, not saved again. */
  applyRemotePartial(partial: Partial<Preferences>): void {
    const known = this.known(partial);
    this.state.update((s) => ({ ...s, ...known }));
    this.applyPartial(known);
  }

  updatePreferences(partial: Partial<Preferences>): void {
    const known = this.known(partial);
    this.change(known);
    this.applyPartial(known);
  }

  private applyPartial(known: Partial<Preferences>): void {
    if ('theme' in known) {
      this.applyTheme();
      this.rememberTheme();
    }
    if ('accentColor' in known) this.applyAccent();
  }

  private known(source: Record<string, unknown>): Partial<Preferences> {
    const out: Record<string, unknown> = {};
    for (const field of FIELDS) if (Object.hasOwn(source, field) && source[field] !== undefined) out[field] = source[field];
    return out as Partial<Preferences>;
  }

  private change(partial: Partial<Preferences>): void {
    this.state.update((s) => ({ ...s, ...partial }));
    for (const field of Object.keys(partial) as (keyof Preferences)[]) this.changed.add(field);
    this.scheduleSave();
  }

  private scheduleSave(): void {
    if (this.saveTimer) clearTimeout(this.saveTimer);
    this.saveTimer = setTimeout(() => {
      this.saveTimer = null;
      void this.save();
    }, SAVE_DELAY_MS);
  }

  private async save(): Promise<void> {
    const all = this.snapshot();
    // Without the service's copy, sending the defaults of untouched fields would overwrite what it keeps.
    const body = this.serviceCopyRead ? all : Object.fromEntries([...this.changed].map((f) => [f, all[f]]));
    if (this.serviceCopyRead) this.changed.clear();
    try {
      await this.api.put('/preferences', body);
    } catch (e) {
      console.error('Failed to save preferences', e);
    }
  }

  private root(): HTMLElement | null {
    return this.document?.documentElement ?? null;
  }

  private applyTheme(): void {
    this.root()?.classList.toggle('dark', this.effectiveTheme() === 'dark');
  }

  private applyAccent(): void {
    this.root()?.setAttribute('data-accent', this.state().accentColor);
  }

  private rememberTheme(): void {
    try {
      localStorage.setItem(THEME_STORAGE_KEY, this.state().theme);
    } catch {
      // No storage: the early script falls back to the system scheme.
    }
  }

  private followSystemScheme(destroyRef: DestroyRef): void {
    const view = this.document?.defaultView;
    if (!view || typeof view.matchMedia !== 'function') return;
    const query = view.matchMedia(DARK_QUERY);
    this.systemDark.set(query.matches);
    const onChange = (e: MediaQueryListEvent) => {
      this.systemDark.set(e.matches);
      if (this.state().theme === 'system') this.applyTheme();
    };
    query.addEventListener('change', onChange);
    destroyRef.onDestroy(() => query.removeEventListener('change', onChange));
  }

  private openChannel(destroyRef: DestroyRef): void {
    if (typeof BroadcastChannel === 'undefined') return;
    try {
      this.channel = new BroadcastChannel(PREFERENCES_CHANNEL);
    } catch {
      return;
    }
    this.channel.onmessage = (e: MessageEvent) => {
      if (isObject(e.data)) this.applyRemotePartial(e.data as Partial<Preferences>);
    };
    destroyRef.onDestroy(() => this.channel?.close());
  }
}
