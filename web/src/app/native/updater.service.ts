import { DestroyRef, inject, Injectable, signal } from '@angular/core';

import { I18n } from '../i18n/i18n';
import { DialogService } from '../shell/dialog.service';
import { ToastService } from '../shell/toast.service';
import { listenAll } from './listen-all';
import { NativeBridge } from './native-bridge';
import { isDesktopRuntime } from './runtime';

export interface AvailableUpdate {
  readonly version: string;
  readonly notes: string | null;
}

export interface UpdaterOptions {
  readonly autoCheck?: boolean;
  readonly autoCheckDelayMs?: number;
}

/** Offers an update the shell found and installs it when the user agrees. */
@Injectable({ providedIn: 'root' })
export class Updater {
  private readonly bridge = inject(NativeBridge);
  private readonly dialogs = inject(DialogService);
  private readonly toast = inject(ToastService);
  private readonly i18n = inject(I18n);
  private readonly current = signal<AvailableUpdate | null>(null);
  private readonly busy = signal(false);
  private started = false;
  private prompting = false;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private unlisteners: (() => void)[] = [];

  readonly available = this.current.asReadonly();
  readonly installing = this.busy.asReadonly();

  constructor() {
    inject(DestroyRef).onDestroy(() => this.dispose());
  }

  async init(options: UpdaterOptions = {}): Promise<void> {
    if (this.started || !isDesktopRuntime()) return;
    this.started = true;
    const { autoCheck = true, autoCheckDelayMs = 3_000 } = options;
    // A failed subscription is logged and the auto-check still runs: its answer then only waits for the next check.
    this.unlisteners = await listenAll(
      this.bridge,
      { 'updater://available': (payload: { version?: unknown; notes?: unknown } | null) => void this.onAvailable(payload) },
      '[Updater]',
    );
    if (autoCheck) {
      this.timer = setTimeout(() => {
        this.timer = null;
        this.bridge.checkForUpdates().catch((e) => console.error('[Updater] auto-check failed', e));
      }, autoCheckDelayMs);
    }
  }

  dismiss(): void {
    this.current.set(null);
  }

  dispose(): void {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
    for (const unlisten of this.unlisteners.splice(0)) unlisten();
    this.started = false;
  }

  private async onAvailable(payload: { version?: unknown; notes?: unknown } | null): Promise<void> {
    const version = String(payload?.version ?? '');
    const notes = typeof payload?.notes === 'string' ? payload.notes : null;
    this.current.set({ version, notes });
    if (this.prompting) return;
    this.prompting = true;
    const title = this.i18n.t('updater.updateAvailable');
    let confirmed: boolean;
    try {
      confirmed = await this.dialogs.confirm({
        title,
        message: `Wexly v${version} is ready to install. The app will restart to finish installing.`,
        confirmText: 'Install & Restart',
        cancelText: 'Later',
      });
    } finally {
      this.prompting = false;
    }
    if (!confirmed) return;
    this.busy.set(true);
    this.toast.info(this.i18n.t('updater.downloading'), title);
    try {
      await this.bridge.downloadAndInstallUpdate();
      this.toast.success(this.i18n.t('updater.restartToInstall'), title, 0);
    } catch (e) {
      console.error('[Updater] download_and_install failed', e);
      this.toast.error(this.i18n.t('updater.checkFailed'));
    } finally {
      this.busy.set(false);
    }
  }
}
