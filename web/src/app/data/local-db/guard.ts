/** The base unit of the local database's time-outs. */
export const TIMEOUT_UNIT_MS = 1_500;
export const OPEN_TIMEOUT_MS = 4 * TIMEOUT_UNIT_MS;
export const STATEMENT_TIMEOUT_MS = 2 * TIMEOUT_UNIT_MS;
export const TRANSACTION_TIMEOUT_MS = 8 * TIMEOUT_UNIT_MS;
export const WORKER_OPEN_TIMEOUT_MS = 8_000;

const TIMED_OUT = Symbol('timed out');

/**
 * Races `work` against a timer. A failure and a time-out both give `undefined`; nothing is logged here.
 */
export async function guarded<T>(work: () => Promise<T>, ms: number): Promise<T | undefined> {
  const outcome = await raceTimeout(work, ms).catch(() => undefined);
  return outcome === TIMED_OUT ? undefined : (outcome as T | undefined);
}

/** Like `guarded`, but a time-out and a failure reject (with the failure's own error). */
export async function withTimeout<T>(work: () => Promise<T>, ms: number, what: string): Promise<T> {
  const outcome = await raceTimeout(work, ms);
  if (outcome === TIMED_OUT) throw new Error(`${what} timed out after ${ms} ms`);
  return outcome as T;
}

function raceTimeout<T>(work: () => Promise<T>, ms: number): Promise<T | typeof TIMED_OUT> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<typeof TIMED_OUT>((resolve) => {
    timer = setTimeout(() => resolve(TIMED_OUT), ms);
  });
  let running: Promise<T>;
  try {
    running = work();
  } catch (e) {
    running = Promise.reject(e);
  }
  return Promise.race([running, timeout]).finally(() => clearTimeout(timer));
}

/** Runs transactions one after another in call order; a failed one does not stop the queue. */
export class SerialQueue {
  private tail: Promise<unknown> = Promise.resolve();

  run<T>(job: () => Promise<T>): Promise<T> {
    const next = this.tail.then(job, job);
    this.tail = next.catch(() => undefined);
    return next;
  }
}

export function errorText(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}
