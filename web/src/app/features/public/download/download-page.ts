import { DOCUMENT } from '@angular/common';
import { ChangeDetectionStrategy, Component, DestroyRef, inject, signal } from '@angular/core';
import { RouterLink } from '@angular/router';

import { I18n } from '../../../i18n/i18n';
import { MacWindow } from '../mac-window';
import { applyPageMeta } from '../page-meta';
import { APPLE_GLYPH } from '../public-icons';
import {
  ARCHITECTURE,
  DESKTOP_VERSION,
  DISK_IMAGE_URL,
  DOWNLOAD_SIZE,
  FIRST_RUN_COMMAND,
  IOS_APP_STORE_URL,
  IOS_STATE,
  IOS_TESTFLIGHT_URL,
  isMacVisitor,
  OLDER_VERSIONS_URL,
  WEB_VERSION,
} from '../platform';
import { Wordmark } from '../wordmark';

export const COPIED_MS = 2_000;
const DESCRIPTION =
  'Wexly for Mac: offline-first notes, quick capture from the menu bar, the ⌘K command palette, drag-and-drop imports and native notifications.';

/** The desktop download page: the disk image, what the app offers, the requirements and the first launch. */
@Component({
  selector: 'app-download-page',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [RouterLink, MacWindow, Wordmark],
  templateUrl: './download-page.html',
  styleUrls: ['../marketing.css', '../window.css', './download-page.css'],
})
export class DownloadPage {
  private readonly i18n = inject(I18n);
  private readonly document = inject(DOCUMENT);
  private copiedTimer: ReturnType<typeof setTimeout> | null = null;

  protected readonly macVisitor = isMacVisitor();
  protected readonly appleGlyph = APPLE_GLYPH;
  protected readonly diskImageUrl = DISK_IMAGE_URL;
  protected readonly olderVersionsUrl = OLDER_VERSIONS_URL;
  protected readonly desktopVersion = DESKTOP_VERSION;
  protected readonly webVersion = WEB_VERSION;
  protected readonly architecture = ARCHITECTURE;
  protected readonly size = DOWNLOAD_SIZE;
  protected readonly command = FIRST_RUN_COMMAND;
  protected readonly iosState = IOS_STATE;
  protected readonly iosAppStoreUrl = IOS_APP_STORE_URL;
  protected readonly iosTestflightUrl = IOS_TESTFLIGHT_URL;
  protected readonly valueProps = [1, 2, 3, 4, 5, 6];
  protected readonly copied = signal(false);
  protected readonly email = signal('');
  protected readonly submitted = signal(false);

  constructor() {
    applyPageMeta({ title: 'Download Wexly for Mac', description: DESCRIPTION, ogDescription: DESCRIPTION });
    const view = this.document.defaultView;
    if (view && !view.location.hash) view.scrollTo(0, 0);
    inject(DestroyRef).onDestroy(() => {
      if (this.copiedTimer) clearTimeout(this.copiedTimer);
    });
  }

  protected t(key: string): string {
    return this.i18n.t(key);
  }

  /** The teaser's product line; the catalogue has no key for it. */
  protected onTheWeb(): string {
    return this.i18n.locale() === 'fr' ? 'Wexly sur le web' : 'Wexly on the web';
  }

  protected typed(event: Event): void {
    this.email.set((event.target as HTMLInputElement).value);
  }

  protected scrollToFirstRun(event: Event): void {
    event.preventDefault();
    this.document.getElementById('first-run')?.scrollIntoView({ behavior: 'smooth', block: 'start' });
  }

  protected async copyCommand(): Promise<void> {
    try {
      await this.document.defaultView?.navigator.clipboard.writeText(this.command);
    } catch {
      return;
    }
    this.copied.set(true);
    if (this.copiedTimer) clearTimeout(this.copiedTimer);
    this.copiedTimer = setTimeout(() => {
      this.copiedTimer = null;
      this.copied.set(false);
    }, COPIED_MS);
  }

  /** The address stays on the page: the waitlist only acknowledges it. */
  protected submitWaitlist(event: Event): void {
    event.preventDefault();
    if (!this.email().trim() || this.submitted()) return;
    this.submitted.set(true);
  }
}
