import { DOCUMENT } from '@angular/common';
import { afterNextRender, ChangeDetectionStrategy, Component, computed, DestroyRef, inject, signal } from '@angular/core';
import { RouterLink } from '@angular/router';

import { SERVICE_CONFIG } from '../../../config/service-config';
import { I18n } from '../../../i18n/i18n';
import { provideChildIcons } from '../../../ui/icons';
import { UiIcon } from '../../../ui/icon.component';
import { readPlatformAdmin } from '../admin';
import { LanguageSwitch } from '../language-switch';
import { PUBLIC_ICONS } from '../public-icons';
import { ReadingPosition } from '../reading-position';
import { agentConfigSample, remoteConfigSample, serviceOrigin } from '../samples';
import {
  descKey,
  DIAGRAM_SAMPLES,
  DOC_SECTIONS,
  type DocPicture,
  KEYBOARD_ROWS,
  MARKDOWN_SAMPLE,
  REMOTE_TEXT,
  ROADMAP_URL,
  roleHas,
  ROLE_ROWS,
  TOOL_ROWS,
} from './docs-content';

/** The user guide: one long page of sections with a table of contents that follows the reading position. */
@Component({
  selector: 'app-docs-page',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [RouterLink, UiIcon, LanguageSwitch],
  providers: [provideChildIcons(PUBLIC_ICONS)],
  templateUrl: './docs-page.html',
  styleUrls: ['../reading-frame.css', '../reading-page.css'],
})
export class DocsPage {
  private readonly i18n = inject(I18n);
  private readonly document = inject(DOCUMENT);
  private readonly service = serviceOrigin(inject(SERVICE_CONFIG).apiBaseUrl, this.document.location?.origin ?? '');
  private readonly themeWatcher: MutationObserver | null = null;

  protected readonly sections = DOC_SECTIONS;
  protected readonly position = new ReadingPosition(DOC_SECTIONS[0].id);
  protected readonly tocOpen = signal(false);
  protected readonly dark = signal(this.document.documentElement.classList.contains('dark'));
  protected readonly isAdmin = readPlatformAdmin();
  protected readonly locale = this.i18n.locale;
  protected readonly local = computed(() => REMOTE_TEXT[this.locale() === 'fr' ? 'fr' : 'en']);
  protected readonly keyboardRows = KEYBOARD_ROWS;
  protected readonly roleRows = ROLE_ROWS;
  protected readonly roles = ['owner', 'editor', 'viewer'] as const;
  protected readonly roleHas = roleHas;
  protected readonly tools = TOOL_ROWS;
  protected readonly diagrams = DIAGRAM_SAMPLES;
  protected readonly markdownSample = MARKDOWN_SAMPLE;
  protected readonly agentConfig = agentConfigSample(this.service);
  protected readonly endpoint = `${this.service}/api/mcp`;
  protected readonly remoteConfig = remoteConfigSample(this.endpoint);
  protected readonly roadmapUrl = ROADMAP_URL;
  protected readonly descKey = descKey;

  constructor() {
    const root = this.document.documentElement;
    if (typeof MutationObserver !== 'undefined') {
      this.themeWatcher = new MutationObserver(() => this.dark.set(root.classList.contains('dark')));
      this.themeWatcher.observe(root, { attributes: true, attributeFilter: ['class'] });
    }
    // The sections must be in the page before they can be watched.
    afterNextRender(() => this.position.watch(this.document));
    inject(DestroyRef).onDestroy(() => {
      this.themeWatcher?.disconnect();
      this.position.stop();
    });
  }

  protected t(key: string): string {
    return this.i18n.t(key);
  }

  /** A section's label: its title in the active dictionary, else the key itself. */
  protected title(key: string): string {
    const text = this.i18n.t(`docs.${key}.title`);
    return text === `docs.${key}.title` ? key : text;
  }

  protected pictureSrc(p: DocPicture): string {
    return `/docs/${p.name}${p.light && !this.dark() ? '-light' : ''}.jpg`;
  }

  protected setLocale(locale: 'fr' | 'en'): void {
    this.i18n.setLocale(locale);
  }

  protected go(event: Event, id: string): void {
    event.preventDefault();
    this.position.go(id, this.document);
    this.tocOpen.set(false);
  }

  protected fixed(text: { en: string; fr: string }): string {
    return this.locale() === 'fr' ? text.fr : text.en;
  }
}
