import { ChangeDetectionStrategy, Component, computed, inject } from '@angular/core';
import { Title } from '@angular/platform-browser';

import { en, type Dictionary } from '../../../i18n/en';
import { fr } from '../../../i18n/fr';
import { I18n } from '../../../i18n/i18n';
import { readPlatformAdmin } from '../admin';
import { CHANGELOG_INTERNAL_ENTRIES, CHANGELOG_INTERNAL_RELEASES, CHANGELOG_VERSIONS } from './changelog-data';
import { type ChangelogBranding, type ChangelogLocale, type ChangelogTexts, mergeForAdmin } from './changelog-model';
import { ChangelogView } from './changelog-view';

function textsOf(d: Dictionary): ChangelogTexts {
  const c = d.changelog;
  return {
    navTitle: c.navTitle,
    backToApp: c.backToApp,
    heroTitle: c.heroTitle,
    heroSubtitle: c.heroSubtitle,
    filterAll: c.filterAll,
    filterFeatures: c.filterFeatures,
    filterImprovements: c.filterImprovements,
    filterFixes: c.filterFixes,
    filterSecurity: c.filterSecurity,
    filterInternal: c.filterInternal,
    platformPillLabel: c.platformPill,
    footerCopyright: d.docs.footerCopyright,
    docsLink: d.footer.docs,
    privacyLink: d.footer.privacy,
    termsLink: d.footer.terms,
  };
}

export const CHANGELOG_TEXTS: Record<ChangelogLocale, ChangelogTexts> = { en: textsOf(en), fr: textsOf(fr) };

export const WEXLY_BRANDING: ChangelogBranding = {
  name: 'Wexly',
  nameParts: ['Wex', 'ly'],
  gradientFrom: '#e8654a',
  gradientTo: '#d44a2e',
  initial: '#',
  primary: '8 75% 55%',
};

/** The public release history. */
@Component({
  selector: 'app-changelog-page',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [ChangelogView],
  template: `
    <platform-changelog-view
      [versions]="versions"
      [translations]="texts"
      [branding]="branding"
      [currentLocale]="locale()"
      [isPlatformAdmin]="isAdmin"
      backRoute="/dashboard"
      homeRoute="/"
      [footerLinks]="footerLinks()"
      (localeChange)="i18n.setLocale($event)"
    />
  `,
})
export class ChangelogPage {
  protected readonly i18n = inject(I18n);
  protected readonly isAdmin = readPlatformAdmin();
  protected readonly versions = this.isAdmin
    ? mergeForAdmin(CHANGELOG_VERSIONS, CHANGELOG_INTERNAL_ENTRIES, CHANGELOG_INTERNAL_RELEASES)
    : CHANGELOG_VERSIONS;
  protected readonly texts = CHANGELOG_TEXTS;
  protected readonly branding = WEXLY_BRANDING;
  protected readonly locale = computed<ChangelogLocale>(() => (this.i18n.locale() === 'fr' ? 'fr' : 'en'));
  protected readonly footerLinks = computed(() => [{ label: this.i18n.t('footer.docs'), route: '/docs' }]);

  constructor() {
    inject(Title).setTitle('Changelog — Wexly');
  }
}
