/**
 * A stand-in for the desktop shell's page bridge, installed as `window.__DESKTOP_INTERNALS__`. Commands answer
 * from a table (a function per command, or a value); every call is recorded; `emit` delivers an event to the
 * page's listeners the way the shell does.
 */
export type CommandAnswer = unknown | ((args: Record<string, unknown>) => unknown);

export interface FakeDesktop {
  readonly calls: { command: string; args: Record<string, unknown> }[];
  answers: Record<string, CommandAnswer>;
  emit(event: string, payload?: unknown): void;
  listenerCount(event: string): number;
  callsOf(command: string): Record<string, unknown>[];
  uninstall(): void;
}

export function installFakeDesktop(answers: Record<string, CommandAnswer> = {}): FakeDesktop {
  const listeners = new Map<string, Set<(message: unknown) => void>>();
  const fake: FakeDesktop = {
    calls: [],
    answers,
    emit(event, payload = null) {
      for (const handler of [...(listeners.get(event) ?? [])]) handler({ event, payload });
    },
    listenerCount: (event) => listeners.get(event)?.size ?? 0,
    callsOf: (command) => fake.calls.filter((c) => c.command === command).map((c) => c.args),
    uninstall() {
      delete (window as unknown as Record<string, unknown>)['__DESKTOP_INTERNALS__'];
    },
  };
  const internals = {
    invoke: async (command: string, args: Record<string, unknown> = {}) => {
      fake.calls.push({ command, args });
      if (!(command in fake.answers)) throw `Command ${command} not found`;
      const answer = fake.answers[command];
      return typeof answer === 'function' ? await (answer as (a: Record<string, unknown>) => unknown)(args) : answer;
    },
    listen: async (event: string, handler: (message: unknown) => void) => {
      let set = listeners.get(event);
      if (!set) listeners.set(event, (set = new Set()));
      set.add(handler);
      return () => set.delete(handler);
    },
    metadata: { currentWindow: { label: 'main' } },
  };
  Object.defineProperty(window, '__DESKTOP_INTERNALS__', { value: internals, configurable: true });
  return fake;
}

/** Lets pending promise callbacks run. */
export async function flush(times = 5): Promise<void> {
  for (let i = 0; i < times; i++) await Promise.resolve();
}
