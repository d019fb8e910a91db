/** Scheduling hooks, replaceable in tests. */
export interface EmissionClock {
  now(): number;
  requestFrame(run: () => void): number | null;
  cancelFrame(id: number): void;
}

const pageClock: EmissionClock = {
  now: () => performance.now(),
  requestFrame: (run) => (typeof requestAnimationFrame === 'function' ? requestAnimationFrame(run) : null),
  cancelFrame: (id) => cancelAnimationFrame(id),
};

/** A run that takes longer than this waits for a pause in typing instead of the next frame. */
export const SLOW_RUN_MS = 8;
/** The longest pause waited for, and how many times its own cost a slow run waits. */
export const MAX_PAUSE_MS = 1000;
const PAUSE_PER_COST = 10;
/** Covers pages whose frames are paused (a hidden tab or window). */
const FRAME_FALLBACK_MS = 100;

/**
 * Runs `run` at most once per animation frame however often it is scheduled. When a run turns out slow (a
 * long note takes long to serialise), later runs wait until scheduling pauses, so typing is not held up by
 * them. `flush` runs a pending run at once.
 */
export class CoalescedEmission {
  private frame: number | null = null;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private lastCostMs = 0;

  constructor(
    private readonly run: () => void,
    private readonly slowHint: () => boolean = () => false,
    private readonly clock: EmissionClock = pageClock,
  ) {}

  get pending(): boolean {
    return this.timer !== null;
  }

  schedule(): void {
    const unknownButSlow = this.lastCostMs === 0 && this.slowHint();
    if (unknownButSlow || this.lastCostMs > SLOW_RUN_MS) {
      this.cancel();
      const pause = unknownButSlow ? MAX_PAUSE_MS : Math.min(MAX_PAUSE_MS, this.lastCostMs * PAUSE_PER_COST);
      this.timer = setTimeout(() => this.flush(), pause);
      return;
    }
    if (this.pending) return;
    this.timer = setTimeout(() => this.flush(), FRAME_FALLBACK_MS);
    this.frame = this.clock.requestFrame(() => this.flush());
  }

  flush(): void {
    if (!this.pending) return;
    this.cancel();
    const start = this.clock.now();
    this.run();
    this.lastCostMs = Math.max(this.clock.now() - start, Number.MIN_VALUE);
  }

  cancel(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    if (this.frame !== null) this.clock.cancelFrame(this.frame);
    this.frame = null;
  }
}
