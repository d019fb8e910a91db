import { ChangeDetectionStrategy, Component, computed, input, output, signal } from '@angular/core';
import { RouterLink } from '@angular/router';

import { provideChildIcons } from '../../../ui/icons';
import { UiIcon } from '../../../ui/icon.component';
import { LanguageSwitch } from '../language-switch';
import { PUBLIC_ICONS } from '../public-icons';
import {
  type ChangelogBranding,
  type ChangelogFilter,
  type ChangelogItem,
  type ChangelogLocale,
  type ChangelogTexts,
  type ChangelogVersion,
  type ChangeType,
  effectiveFilter,
  type FooterLink,
  formatReleaseDate,
  visibleVersions,
} from './changelog-model';

/** The platform's privacy page, used when the host gives neither footer links nor a privacy address. */
export const PLATFORM_PRIVACY_URL = 'https://wexly.to/privacy';

const FILTER_LABEL: Record<ChangeType, keyof ChangelogTexts> = {
  feature: 'filterFeatures',
  improvement: 'filterImprovements',
  fix: 'filterFixes',
  security: 'filterSecurity',
  internal: 'filterInternal',
};

export const FILTER_DOT: Record<ChangeType, string> = {
  feature: 'hsl(142 71% 45%)',
  improvement: 'hsl(217 91% 60%)',
  fix: 'hsl(25 95% 53%)',
  security: 'hsl(0 72% 51%)',
  internal: 'hsl(270 60% 55%)',
};

/** A release history with filters by kind of change, in English or French. */
@Component({
  selector: 'platform-changelog-view',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [RouterLink, UiIcon, LanguageSwitch],
  providers: [provideChildIcons(PUBLIC_ICONS)],
  templateUrl: './changelog-view.html',
  styleUrls: ['../reading-frame.css', './changelog-view.css'],
  host: {
    '[style.--cl-gradient-from]': 'branding().gradientFrom',
    '[style.--cl-gradient-to]': 'branding().gradientTo',
    '[style.--changelog-primary]': 'branding().primary',
  },
})
export class ChangelogView {
  readonly versions = input.required<readonly ChangelogVersion[]>();
  readonly translations = input.required<Record<ChangelogLocale, ChangelogTexts>>();
  readonly branding = input.required<ChangelogBranding>();
  readonly currentLocale = input<ChangelogLocale>('en');
  readonly isPlatformAdmin = input(false);
  readonly backRoute = input('/');
  readonly homeRoute = input('/');
  readonly showLanguageSwitcher = input(true);
  readonly showFooter = input(true);
  readonly footerLinks = input<readonly FooterLink[]>([]);
  readonly privacyUrl = input<string | undefined>(undefined);
  readonly localeChange = output<ChangelogLocale>();

  private readonly chosen = signal<ChangelogFilter>('all');

  protected readonly filter = computed(() => effectiveFilter(this.chosen(), this.isPlatformAdmin()));
  protected readonly texts = computed(() => this.translations()[this.currentLocale()] ?? this.translations().en);
  protected readonly shown = computed(() => visibleVersions(this.versions(), this.filter(), this.isPlatformAdmin()));
  protected readonly filters = computed<ChangelogFilter[]>(() =>
    this.isPlatformAdmin() ? ['all', 'feature', 'improvement', 'fix', 'security', 'internal'] : ['all', 'feature', 'improvement', 'fix', 'security'],
  );
  protected readonly links = computed<FooterLink[]>(() => {
    const given = this.footerLinks();
    if (given.length) return [...given];
    const t = this.texts();
    return [
      { label: t.docsLink, route: '/docs' },
      { label: t.privacyLink, href: this.privacyUrl() || PLATFORM_PRIVACY_URL },
      { label: t.termsLink, route: '/terms' },
    ];
  });
  protected readonly dot = FILTER_DOT;

  protected setFilter(filter: ChangelogFilter): void {
    this.chosen.set(filter);
  }

  protected filterLabel(filter: ChangelogFilter): string {
    return filter === 'all' ? this.texts().filterAll : this.texts()[FILTER_LABEL[filter]];
  }

  protected date(v: ChangelogVersion): string {
    return formatReleaseDate(v.date, this.currentLocale());
  }

  protected title(v: ChangelogVersion): string {
    return this.currentLocale() === 'fr' ? v.titleFr : v.titleEn;
  }

  protected summary(v: ChangelogVersion): string {
    return this.currentLocale() === 'fr' ? v.summaryFr : v.summaryEn;
  }

  protected entryTitle(e: ChangelogItem): string {
    return this.currentLocale() === 'fr' ? e.titleFr : e.titleEn;
  }

  protected entryDesc(e: ChangelogItem): string {
    return this.currentLocale() === 'fr' ? e.descFr : e.descEn;
  }
}
