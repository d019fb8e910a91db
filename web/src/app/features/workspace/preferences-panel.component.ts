import { A11yModule } from '@angular/cdk/a11y';
import { ChangeDetectionStrategy, Component, inject } from '@angular/core';

import { I18n } from '../../i18n/i18n';
import { Haptics } from '../../native/haptics';
import { UiStore } from '../../shell/ui.store';
import { PreferencesStore, type ContentWidth, type ReadingFont, type ThemePreference } from '../../stores/preferences.store';
import { HlmButton } from '../../ui/button.directive';
import { UiSheetHandle } from '../../ui/sheet-handle.component';
import { UiSheet } from '../../ui/sheet.directive';

export const ACCENTS: readonly { name: string; swatch: string; label: string }[] = [
  { name: 'slate', swatch: '#8899aa', label: 'Slate' },
  { name: 'terracotta', swatch: '#D4634A', label: 'Terracotta' },
  { name: 'ocean', swatch: '#3A7CA5', label: 'Ocean' },
  { name: 'sage', swatch: '#5B8A72', label: 'Sage' },
  { name: 'amber', swatch: '#C4882B', label: 'Amber' },
  { name: 'lavender', swatch: '#7C6DAF', label: 'Lavender' },
  { name: 'graphite', swatch: '#6B6B6B', label: 'Graphite' },
];

const THEMES: readonly ThemePreference[] = ['light', 'system', 'dark'];
const WIDTHS: readonly ContentWidth[] = ['narrow', 'medium', 'wide'];

/** Appearance, editor and reading settings, applied as they are chosen. */
@Component({
  selector: 'app-preferences-panel',
  imports: [A11yModule, HlmButton, UiSheet, UiSheetHandle],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { '(document:keydown.escape)': 'onEscape()' },
  template: `
    @if (ui.preferencesOpen()) {
      <div class="fixed inset-0 z-[100] bg-black/40 backdrop-blur-sm" data-testid="preferences-backdrop" (click)="close()"></div>
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby="prefs-title"
        cdkTrapFocus
        [cdkTrapFocusAutoCapture]="true"
        data-testid="preferences-panel"
        [class]="
          ui.isMobile()
            ? 'wexly-sheet fixed inset-x-0 bottom-0 z-[101] flex h-[90dvh] flex-col rounded-t-2xl border-t bg-popover text-popover-foreground shadow-xl'
            : 'fixed left-1/2 top-1/2 z-[101] flex max-h-[85vh] w-[calc(100%-2rem)] max-w-md -translate-x-1/2 -translate-y-1/2 flex-col rounded-xl border bg-popover text-popover-foreground shadow-2xl'
        "
        [uiSheet]="ui.isMobile() ? '0 0.5 0.9' : null"
        sheetOpenAt="0.9"
        (swipedAway)="close()"
      >
        @if (ui.isMobile()) {
          <ui-sheet-handle />
        }
        <h2 id="prefs-title" class="px-5 pb-1 pt-4 text-base font-semibold">{{ t('title') }}</h2>
        <div class="min-h-0 flex-1 space-y-6 overflow-y-auto px-5 py-4 text-sm">
          <section>
            <h3 [class]="heading">{{ t('appearance') }}</h3>
            <p class="mb-1.5 font-medium">{{ t('theme') }}</p>
            <div [class]="segmented">
              @for (theme of themes; track theme) {
                <button type="button" [class]="segment(prefs.theme() === theme)" [attr.aria-pressed]="prefs.theme() === theme" [attr.data-theme]="theme" (click)="pick(() => prefs.setTheme(theme))">{{ t(theme) }}</button>
              }
            </div>
            <p class="mb-2 mt-4 font-medium">{{ t('accentColor') }}</p>
            <div class="flex gap-2.5">
              @for (a of accents; track a.name) {
                <button
                  type="button"
                  class="size-7 rounded-full ring-offset-2 ring-offset-popover transition-transform hover:scale-110"
                  [class.ring-2]="prefs.accentColor() === a.name"
                  [style.--tw-ring-color]="a.swatch"
                  [style.background]="a.swatch"
                  [title]="a.label"
                  [attr.aria-label]="a.label"
                  [attr.aria-pressed]="prefs.accentColor() === a.name"
                  (click)="pick(() => prefs.setAccentColor(a.name))"
                ></button>
              }
            </div>
          </section>
          <section>
            <h3 [class]="heading">{{ t('editor') }}</h3>
            <div class="flex items-center justify-between">
              <label class="font-medium" for="font-size">{{ t('fontSize') }}</label>
              <span class="tabular-nums text-muted-foreground" data-testid="font-size-value">{{ prefs.editorFontSize() }}px</span>
            </div>
            <input id="font-size" #size type="range" min="12" max="22" step="1" class="mt-2 w-full accent-[var(--color-primary)]" [value]="prefs.editorFontSize()" (input)="prefs.setEditorFontSize(+size.value)" (change)="haptics.select()" />
            <div class="mt-3 space-y-1">
              <button type="button" [class]="switchRow" role="switch" [attr.aria-checked]="prefs.showLineNumbers()" (click)="pick(() => prefs.setShowLineNumbers(!prefs.showLineNumbers()))">
                <span>{{ t('showLineNumbers') }}</span><span [class]="track(prefs.showLineNumbers())"><span [class]="thumb(prefs.showLineNumbers())"></span></span>
              </button>
              <button type="button" [class]="switchRow" role="switch" [attr.aria-checked]="prefs.wideTables()" (click)="pick(() => prefs.setWideTables(!prefs.wideTables()))">
                <span>{{ t('wideTables') }}</span><span [class]="track(prefs.wideTables())"><span [class]="thumb(prefs.wideTables())"></span></span>
              </button>
              <button type="button" [class]="switchRow" role="switch" [attr.aria-checked]="ui.typewriterMode()" (click)="pick(() => ui.toggleTypewriterMode())">
                <span class="text-left"><span class="block">{{ t('typewriterMode') }}</span><span class="block text-xs text-muted-foreground">{{ t('typewriterModeDesc') }}</span></span>
                <span [class]="track(ui.typewriterMode())"><span [class]="thumb(ui.typewriterMode())"></span></span>
              </button>
            </div>
          </section>
          <section>
            <h3 [class]="heading">{{ t('reading') }}</h3>
            <p class="mb-1.5 font-medium">{{ t('fontFamily') }}</p>
            <div [class]="segmented">
              <button type="button" [class]="segment(prefs.readingFont() === 'serif')" style="font-family: Georgia, serif" (click)="font('serif')">{{ t('serif') }}</button>
              <button type="button" [class]="segment(prefs.readingFont() === 'sans')" style="font-family: Inter, system-ui, sans-serif" (click)="font('sans')">{{ t('sansSerif') }}</button>
            </div>
            <p class="mb-1.5 mt-4 font-medium">{{ t('contentWidth') }}</p>
            <div [class]="segmented">
              @for (w of widths; track w) {
                <button type="button" [class]="segment(prefs.contentWidth() === w)" (click)="pick(() => prefs.setContentWidth(w))">{{ t(w) }}</button>
              }
            </div>
          </section>
          <section>
            <h3 [class]="heading">{{ t('language') }}</h3>
            <div [class]="segmented">
              <button type="button" [class]="segment(locale() === 'fr')" data-locale="fr" (click)="pick(() => i18n.setLocale('fr'))">Français</button>
              <button type="button" [class]="segment(locale() === 'en')" data-locale="en" (click)="pick(() => i18n.setLocale('en'))">English</button>
            </div>
          </section>
        </div>
        <div class="flex justify-end border-t px-5 py-3">
          <button hlmBtn type="button" data-testid="preferences-done" (click)="close()">{{ t('done') }}</button>
        </div>
      </div>
    }
  `,
})
export class PreferencesPanel {
  protected readonly ui = inject(UiStore);
  protected readonly prefs = inject(PreferencesStore);
  protected readonly i18n = inject(I18n);
  protected readonly haptics = inject(Haptics);
  protected readonly locale = this.i18n.locale;
  protected readonly accents = ACCENTS;
  protected readonly themes = THEMES;
  protected readonly widths = WIDTHS;
  protected readonly heading = 'mb-3 text-[11px] font-semibold uppercase tracking-wider text-muted-foreground';
  protected readonly segmented = 'grid auto-cols-fr grid-flow-col gap-1 rounded-lg bg-muted p-1';
  protected readonly switchRow = 'flex w-full items-center justify-between gap-4 rounded-md py-2 text-left';

  protected t(key: string): string {
    return this.i18n.t(`app.preferences.${key}`);
  }

  protected segment(active: boolean): string {
    return 'h-8 rounded-md px-3 text-sm font-medium transition-colors ' + (active ? 'bg-background text-foreground shadow-sm' : 'text-muted-foreground hover:text-foreground');
  }

  protected track(on: boolean): string {
    return 'relative inline-flex h-5 w-9 shrink-0 rounded-full transition-colors ' + (on ? 'bg-primary' : 'bg-input');
  }

  protected thumb(on: boolean): string {
    return 'absolute top-0.5 size-4 rounded-full bg-white shadow transition-transform ' + (on ? 'translate-x-4.5' : 'translate-x-0.5');
  }

  protected pick(change: () => void): void {
    void this.haptics.select();
    change();
  }

  protected font(font: ReadingFont): void {
    this.pick(() => this.prefs.setReadingFont(font));
  }

  close(): void {
    void this.haptics.light();
    this.ui.closePreferences();
  }

  protected onEscape(): void {
    if (this.ui.preferencesOpen()) this.close();
  }
}
