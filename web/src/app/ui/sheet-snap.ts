/**
 * Where a bottom sheet comes to rest when the finger lets go of it. Heights are the sheet's visible part in
 * pixels; velocities are pixels per second, positive while the sheet grows (the finger moving up).
 */

/** A release faster than this is a fling: the sheet goes on to the next stop in the direction of travel. */
export const FLING_VELOCITY = 500;
/** Only the last part of a drag tells how fast the finger left; older samples are ignored. */
export const VELOCITY_WINDOW_MS = 100;
/** A stop the sheet already stands on (within this many pixels) is not "the next one" for a fling. */
const AT_STOP = 1;

export interface DragSample {
  /** Event time in milliseconds. */
  readonly t: number;
  /** Pointer position from the top of the viewport. */
  readonly y: number;
}

/**
 * The stop to settle on. `stops` are the resting heights (0 = swiped away), in any order. A fling goes to the
 * next stop beyond the current height in its direction (or the last one there is); anything slower goes to the
 * nearest stop, the higher one on a tie, so a sheet is swiped away once it is dragged past half its lowest height.
 */
export function snapTarget(stops: readonly number[], visible: number, velocity: number): number {
  const sorted = [...stops].sort((a, b) => a - b);
  if (!sorted.length) return 0;
  if (velocity >= FLING_VELOCITY) return sorted.find((s) => s > visible + AT_STOP) ?? sorted[sorted.length - 1];
  if (velocity <= -FLING_VELOCITY) return [...sorted].reverse().find((s) => s < visible - AT_STOP) ?? sorted[0];
  let best = sorted[0];
  for (const s of sorted) if (Math.abs(s - visible) <= Math.abs(best - visible)) best = s;
  return best;
}

/**
 * How fast the sheet was growing when the finger let go, from the samples of the last `VELOCITY_WINDOW_MS`
 * (the release itself being the last sample). A finger that stood still before lifting gives 0.
 */
export function releaseVelocity(samples: readonly DragSample[]): number {
  const last = samples[samples.length - 1];
  if (!last) return 0;
  const first = samples.find((s) => s.t >= last.t - VELOCITY_WINDOW_MS) ?? last;
  const dt = last.t - first.t;
  if (dt <= 0) return 0;
  // Moving down shrinks the sheet.
  return ((first.y - last.y) / dt) * 1000;
}
