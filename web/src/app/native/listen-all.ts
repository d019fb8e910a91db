import type { UnlistenFn } from './desktop-api';

type Listen = <T>(event: string, handler: (payload: T) => void) => Promise<UnlistenFn>;

/**
 * Installs one listener per event of the table. A listener that cannot be installed is logged under the
 * service's prefix; the others still work and their unlisten functions are all answered.
 */
export async function listenAll(
  bridge: { listen: Listen },
  handlers: Readonly<Record<string, (payload: never) => void>>,
  prefix: string,
): Promise<UnlistenFn[]> {
  const events = Object.keys(handlers);
  const settled = await Promise.allSettled(events.map((event) => bridge.listen(event, handlers[event] as (payload: unknown) => void)));
  const out: UnlistenFn[] = [];
  settled.forEach((s, i) => {
    if (s.status === 'fulfilled') out.push(s.value);
    else console.error(`${prefix} failed to register listener ${events[i]}`, s.reason);
  });
  return out;
}
