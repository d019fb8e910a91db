// The technical log: console errors and warnings, window errors and unhandled rejections since the panel started,
// masked, for bug reports. Recording must never disturb the page: nothing here throws into the caller.
import { maskText } from './mask';

export type DiagnosticsLevel = 'error' | 'warn' | 'log' | 'onerror' | 'unhandledrejection';

export interface DiagnosticsEntry {
  level: DiagnosticsLevel;
  message: string;
  /** Ms since the recorder started. */
  at: number;
  stack?: string;
}

export const MAX_ENTRIES = 200;
const OWN_PREFIX = /^\s*\[quillbox(?:-widget)?\]/i;

type ConsoleFn = (...args: unknown[]) => void;

/** Where the recorder listens: the window, or a stand-in in tests. */
export type LogTarget = Pick<Window, 'addEventListener' | 'removeEventListener'> & { console: Console };

/** How a logged value reads in the log. */
export function describeValue(v: unknown): string {
  try {
    if (typeof v === 'string') return v;
    if (v instanceof Error) return v.message ? `${v.name}: ${v.message}` : v.name;
    if (v === null) return 'null';
    if (v === undefined) return 'undefined';
    if (typeof v === 'object') {
      try {
        const json = JSON.stringify(v);
        if (typeof json === 'string') return json;
      } catch {
        // Not serialisable: its text form below.
      }
      try {
        return String(v);
      } catch {
        return '[object]';
      }
    }
    return String(v);
  } catch {
    return '[unserializable]';
  }
}

export class TechnicalLogRecorder {
  private list: DiagnosticsEntry[] = [];
  private started = 0;
  private recording = false;
  private wrapped: { level: 'error' | 'warn' | 'log'; original: ConsoleFn; wrapper: ConsoleFn }[] = [];
  private readonly onError = (e: ErrorEvent) =>
    this.record('onerror', e.message || describeValue(e.error), e.error instanceof Error ? e.error.stack : undefined);
  private readonly onRejection = (e: PromiseRejectionEvent) =>
    this.record('unhandledrejection', describeValue(e.reason), e.reason instanceof Error ? e.reason.stack : undefined);

  constructor(
    private readonly target: LogTarget = window,
    private readonly now: () => number = () => performance.now(),
    private readonly captureLog = false,
  ) {}

  get running(): boolean {
    return this.wrapped.length > 0;
  }

  entries(): readonly DiagnosticsEntry[] {
    return this.list;
  }

  start(): void {
    if (this.running) return;
    this.started = this.now();
    const levels: ('error' | 'warn' | 'log')[] = this.captureLog ? ['error', 'warn', 'log'] : ['error', 'warn'];
    const c = this.target.console as unknown as Record<string, ConsoleFn>;
    for (const level of levels) {
      const original = c[level];
      const wrapper: ConsoleFn = (...args: unknown[]) => {
        original.apply(this.target.console, args);
        this.recordConsole(level, args);
      };
      c[level] = wrapper;
      this.wrapped.push({ level, original, wrapper });
    }
    this.target.addEventListener('error', this.onError as EventListener);
    this.target.addEventListener('unhandledrejection', this.onRejection as EventListener);
  }

  /** Puts back the console functions it replaced, unless someone replaced them again since. */
  stop(): void {
    const c = this.target.console as unknown as Record<string, ConsoleFn>;
    for (const w of this.wrapped) if (c[w.level] === w.wrapper) c[w.level] = w.original;
    this.wrapped = [];
    this.target.removeEventListener('error', this.onError as EventListener);
    this.target.removeEventListener('unhandledrejection', this.onRejection as EventListener);
  }

  private recordConsole(level: 'error' | 'warn' | 'log', args: unknown[]): void {
    try {
      const firstError = args.find((a): a is Error => a instanceof Error);
      this.record(level, args.map(describeValue).join(' '), firstError?.stack);
    } catch {
      // Never into the caller.
    }
  }

  private record(level: DiagnosticsLevel, message: string, stack: string | undefined): void {
    if (this.recording) return;
    this.recording = true;
    try {
      if (OWN_PREFIX.test(message)) return;
      const entry: DiagnosticsEntry = {
        level,
        message: maskText(message),
        at: Math.max(0, Math.round(this.now() - this.started)),
      };
      if (stack) entry.stack = maskText(stack);
      this.list = [...this.list, entry].slice(-MAX_ENTRIES);
    } catch {
      // Never into the caller.
    } finally {
      this.recording = false;
    }
  }
}
