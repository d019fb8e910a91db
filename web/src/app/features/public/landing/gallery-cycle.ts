import { signal } from '@angular/core';

export const GALLERY_STEP_MS = 5_000;
export const GALLERY_PAUSE_MS = 10_000;

/**
 * The gallery's active tab: it advances every 5 s and wraps; a choice shows that tab, stops the cycle and
 * restarts it 10 s later (a newer choice restarts that delay).
 */
export class GalleryCycle {
  private readonly current = signal(0);
  private ticker: ReturnType<typeof setInterval> | null = null;
  private resume: ReturnType<typeof setTimeout> | null = null;

  readonly active = this.current.asReadonly();

  constructor(readonly count: number) {}

  start(): void {
    this.stopTicker();
    this.ticker = setInterval(() => this.current.update((i) => (i + 1) % this.count), GALLERY_STEP_MS);
  }

  choose(index: number): void {
    if (index < 0 || index >= this.count) return;
    this.current.set(index);
    this.stopTicker();
    if (this.resume) clearTimeout(this.resume);
    this.resume = setTimeout(() => {
      this.resume = null;
      this.start();
    }, GALLERY_PAUSE_MS);
  }

  stop(): void {
    this.stopTicker();
    if (this.resume) clearTimeout(this.resume);
    this.resume = null;
  }

  private stopTicker(): void {
    if (this.ticker) clearInterval(this.ticker);
    this.ticker = null;
  }
}
