import { Injectable } from '@angular/core';

import { iosRuntime } from './runtime';

interface HapticsPlugin {
  impact(options: { style: 'LIGHT' | 'MEDIUM' | 'HEAVY' }): Promise<void>;
  selectionChanged(): Promise<void>;
  notification(options: { type: 'SUCCESS' | 'WARNING' | 'ERROR' }): Promise<void>;
}

/** Haptic feedback on iOS; nothing anywhere else. Failures are ignored. */
@Injectable({ providedIn: 'root' })
export class Haptics {
  light(): Promise<void> {
    return this.run((p) => p.impact({ style: 'LIGHT' }));
  }
  medium(): Promise<void> {
    return this.run((p) => p.impact({ style: 'MEDIUM' }));
  }
  heavy(): Promise<void> {
    return this.run((p) => p.impact({ style: 'HEAVY' }));
  }
  select(): Promise<void> {
    return this.run((p) => p.selectionChanged());
  }
  success(): Promise<void> {
    return this.run((p) => p.notification({ type: 'SUCCESS' }));
  }
  warning(): Promise<void> {
    return this.run((p) => p.notification({ type: 'WARNING' }));
  }
  error(): Promise<void> {
    return this.run((p) => p.notification({ type: 'ERROR' }));
  }
  async double(): Promise<void> {
    await this.light();
    await new Promise((r) => setTimeout(r, 50));
    await this.light();
  }

  private async run(action: (plugin: HapticsPlugin) => Promise<void>): Promise<void> {
    try {
      const plugin = iosRuntime()?.Plugins?.['Haptics'] as HapticsPlugin | undefined;
      if (plugin) await action(plugin);
    } catch {
      // Feedback is a nicety; never let it fail a user action.
    }
  }
}
