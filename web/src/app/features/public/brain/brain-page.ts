import { DOCUMENT } from '@angular/common';
import { afterNextRender, ChangeDetectionStrategy, Component, DestroyRef, inject, signal } from '@angular/core';
import { RouterLink } from '@angular/router';

import { SERVICE_CONFIG } from '../../../config/service-config';
import { provideChildIcons } from '../../../ui/icons';
import { UiIcon } from '../../../ui/icon.component';
import { readPlatformAdmin } from '../admin';
import { PUBLIC_ICONS } from '../public-icons';
import { ReadingPosition } from '../reading-position';
import { agentConfigSample, remoteConfigSample, serviceOrigin } from '../samples';
import { BRAIN_SECTIONS, BRAIN_TOOLS } from './brain-content';

/** The agent guide for platform administrators: how agents work with the notes through the tool server. */
@Component({
  selector: 'app-brain-page',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [RouterLink, UiIcon],
  providers: [provideChildIcons(PUBLIC_ICONS)],
  templateUrl: './brain-page.html',
  styleUrls: ['../reading-frame.css', '../reading-page.css'],
})
export class BrainPage {
  private readonly document = inject(DOCUMENT);
  private readonly service = serviceOrigin(inject(SERVICE_CONFIG).apiBaseUrl, this.document.location?.origin ?? '');

  protected readonly isAdmin = readPlatformAdmin();
  protected readonly sections = BRAIN_SECTIONS;
  protected readonly tools = BRAIN_TOOLS;
  protected readonly position = new ReadingPosition(BRAIN_SECTIONS[0].id);
  protected readonly tocOpen = signal(false);
  protected readonly endpoint = `${this.service}/api/mcp`;
  protected readonly cliConfig = agentConfigSample(this.service);
  protected readonly remoteConfig = remoteConfigSample(this.endpoint);

  constructor() {
    // The sections must be in the page before they can be watched.
    if (this.isAdmin) afterNextRender(() => this.position.watch(this.document));
    inject(DestroyRef).onDestroy(() => {
      this.position.stop();
    });
  }

  protected go(event: Event, id: string): void {
    event.preventDefault();
    this.position.go(id, this.document);
    this.tocOpen.set(false);
  }
}
