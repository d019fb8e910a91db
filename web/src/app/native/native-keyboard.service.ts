import { Injectable, signal } from '@angular/core';

import { raceTimeout } from './desktop-api';
import { iosRuntime } from './runtime';

interface KeyboardPlugin {
  addListener(
    event: 'keyboardWillShow' | 'keyboardWillHide',
    cb: (info?: { keyboardHeight?: number }) => void,
  ): Promise<{ remove(): void }>;
}

/** The height of the iOS on-screen keyboard (0 when hidden or anywhere else). */
@Injectable({ providedIn: 'root' })
export class NativeKeyboardService {
  private readonly current = signal(0);
  private started = false;
  private handles: { remove(): void }[] = [];

  readonly height = this.current.asReadonly();

  async init(): Promise<void> {
    if (this.started || !iosRuntime()) return;
    this.started = true;
    const plugin = await raceTimeout(
      Promise.resolve(iosRuntime()?.Plugins?.['Keyboard'] as KeyboardPlugin | undefined),
      1_500,
    );
    if (!plugin) return;
    try {
      this.handles = await Promise.all([
        plugin.addListener('keyboardWillShow', (info) => this.current.set(info?.keyboardHeight ?? 0)),
        plugin.addListener('keyboardWillHide', () => this.current.set(0)),
      ]);
    } catch (e) {
      console.error('[NativeKeyboardService] addListener failed', e);
    }
  }

  destroy(): void {
    for (const handle of this.handles.splice(0)) handle.remove();
    this.current.set(0);
    this.started = false;
  }
}
