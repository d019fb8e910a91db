import { DestroyRef, DOCUMENT, inject, Injectable } from '@angular/core';

import { loadCore, loadWindow, type DesktopWindow, type InvokeFn } from './desktop-api';
import { isDesktopRuntime } from './runtime';

/** Keeps `data-fullscreen` and the shell's hidden toolbar in step with the window's full-screen state. */
@Injectable({ providedIn: 'root' })
export class Fullscreen {
  private readonly document = inject(DOCUMENT);
  private started = false;
  private last: boolean | null = null;
  private invoke: InvokeFn | null = null;
  private win: DesktopWindow | null = null;
  private unlisteners: (() => void)[] = [];
  private queue: Promise<void> = Promise.resolve();

  constructor() {
    inject(DestroyRef).onDestroy(() => this.dispose());
  }

  async init(): Promise<void> {
    if (this.started || !isDesktopRuntime()) return;
    this.started = true;
    try {
      this.win = (await loadWindow()).getCurrentWindow();
    } catch (e) {
      console.error('[Fullscreen] window API import failed', e);
      return;
    }
    try {
      this.invoke = (await loadCore()).invoke;
    } catch (e) {
      console.error('[Fullscreen] core API import failed', e);
    }
    await this.update('init');
    const win = this.win;
    const subscriptions: [string, () => Promise<() => void>][] = [
      ['onResized', () => win.onResized(() => void this.update('onResized'))],
      ['onMoved', () => win.onMoved(() => void this.update('onMoved'))],
      ['onFocusChanged', () => win.onFocusChanged(() => void this.update('onFocusChanged'))],
    ];
    for (const [name, subscribe] of subscriptions) {
      try {
        this.unlisteners.push(await subscribe());
      } catch (e) {
        console.error(`[Fullscreen] ${name} listener failed`, e);
      }
    }
  }

  /** Asks the window for its state and acts only when it changed since the last answer. */
  update(reason: string): Promise<void> {
    // One at a time, so that two events close together cannot both see a change.
    this.queue = this.queue.then(() => this.check(reason));
    return this.queue;
  }

  private async check(reason: string): Promise<void> {
    if (!this.win) return;
    let fullscreen: boolean;
    try {
      fullscreen = await this.win.isFullscreen();
    } catch {
      return;
    }
    if (fullscreen === this.last) return;
    this.last = fullscreen;
    const root = this.document.documentElement;
    if (fullscreen) root.setAttribute('data-fullscreen', 'true');
    else root.removeAttribute('data-fullscreen');
    if (this.invoke) {
      try {
        await this.invoke('set_macos_toolbar', { attached: !fullscreen });
      } catch (e) {
        console.error('[Fullscreen] set_macos_toolbar failed', e);
      }
    }
    console.info(`[Fullscreen] ${reason} -> ${fullscreen ? 'enter' : 'leave'}`);
  }

  dispose(): void {
    for (const unlisten of this.unlisteners.splice(0)) unlisten();
    this.started = false;
    this.last = null;
    this.win = null;
  }
}
