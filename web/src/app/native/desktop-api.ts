/**
 * The desktop shell's page interface, reached through `window.__DESKTOP_INTERNALS__`:
 *
 *   invoke(command, args = {}) → Promise of the JSON answer; rejects with the shell's error text
 *   listen(event, handler)     → Promise of an unlisten function; the handler gets { event, payload }
 *                                 (a bare payload is accepted too)
 *   metadata.currentWindow.label
 *
 * Shell commands go by bare name (`get_app_version`), framework services as `service|command`
 * (`window|is_fullscreen`, `dialog|save`, `fs|write_file`, `sql|load`). Window events arrive as the events
 * "window://resized", "window://moved" and "window://focus-changed" (payload: the window label or an object
 * with `label`); the page's own resize, focus and blur events count as well. Everything the front end asks of
 * the shell goes through this one module.
 */

export type InvokeFn = <T = unknown>(command: string, args?: Record<string, unknown>) => Promise<T>;
export type UnlistenFn = () => void;
export type ListenFn = <T = unknown>(event: string, handler: (payload: T) => void) => Promise<UnlistenFn>;

interface DesktopInternals {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (message: unknown) => void): Promise<UnlistenFn> | UnlistenFn;
  metadata?: { currentWindow?: { label?: string } };
}

export const WINDOW_EVENTS = {
  resized: 'window://resized',
  moved: 'window://moved',
  focusChanged: 'window://focus-changed',
} as const;

function internals(): DesktopInternals {
  const w = typeof window === 'undefined' ? undefined : (window as unknown as { __DESKTOP_INTERNALS__?: DesktopInternals });
  const bridge = w?.__DESKTOP_INTERNALS__;
  if (!bridge || typeof bridge.invoke !== 'function') throw new Error('desktop bridge is not available');
  return bridge;
}

function unwrapPayload(message: unknown): unknown {
  if (message && typeof message === 'object' && 'payload' in message && 'event' in message) {
    return (message as { payload: unknown }).payload;
  }
  return message;
}

/** The framework's command call. Rejects when the page is not inside the desktop shell. */
export async function loadCore(): Promise<{ invoke: InvokeFn }> {
  const bridge = internals();
  return { invoke: ((command, args) => bridge.invoke(command, args ?? {})) as InvokeFn };
}

/** The framework's event module. */
export async function loadEvent(): Promise<{ listen: ListenFn }> {
  const bridge = internals();
  const listen: ListenFn = async (event, handler) => {
    const unlisten = await bridge.listen(event, (message) => handler(unwrapPayload(message) as never));
    return typeof unlisten === 'function' ? unlisten : () => undefined;
  };
  return { listen };
}

export interface DesktopWindow {
  readonly label: string;
  isFullscreen(): Promise<boolean>;
  onResized(handler: () => void): Promise<UnlistenFn>;
  onMoved(handler: () => void): Promise<UnlistenFn>;
  onFocusChanged(handler: (focused: unknown) => void): Promise<UnlistenFn>;
}

/** The framework's window module: the current window with its state query and events. */
export async function loadWindow(): Promise<{ getCurrentWindow(): DesktopWindow }> {
  const bridge = internals();
  const { invoke } = await loadCore();
  const { listen } = await loadEvent();
  const label = bridge.metadata?.currentWindow?.label ?? 'main';
  const forThisWindow = (payload: unknown): boolean => {
    if (typeof payload === 'string') return payload === label;
    if (payload && typeof payload === 'object' && 'label' in payload) return (payload as { label: unknown }).label === label;
    return true;
  };
  // The page's own window events stand in when the shell does not send its window events.
  const withDomEvents = async (
    event: string,
    domEvents: readonly string[],
    handler: (payload: unknown) => void,
  ): Promise<UnlistenFn> => {
    const unlisten = await listen(event, (p) => forThisWindow(p) && handler(p));
    const onDom = (e: Event) => handler(e.type === 'blur' ? { label, focused: false } : e.type === 'focus' ? { label, focused: true } : label);
    for (const name of domEvents) window.addEventListener(name, onDom);
    return () => {
      unlisten();
      for (const name of domEvents) window.removeEventListener(name, onDom);
    };
  };
  const focusedOf = (p: unknown) => (p && typeof p === 'object' && 'focused' in p ? (p as { focused: unknown }).focused : p);
  const win: DesktopWindow = {
    label,
    isFullscreen: async () => (await invoke<boolean>('window|is_fullscreen', { label })) === true,
    onResized: (handler) => withDomEvents(WINDOW_EVENTS.resized, ['resize'], () => handler()),
    onMoved: (handler) => withDomEvents(WINDOW_EVENTS.moved, [], () => handler()),
    onFocusChanged: (handler) => withDomEvents(WINDOW_EVENTS.focusChanged, ['focus', 'blur'], (p) => handler(focusedOf(p))),
  };
  return { getCurrentWindow: () => win };
}

/** Resolves with the value, or with null once `ms` have passed. */
export function raceTimeout<T>(promise: Promise<T>, ms: number): Promise<T | null> {
  return new Promise<T | null>((resolve, reject) => {
    const timer = setTimeout(() => resolve(null), ms);
    promise.then(
      (v) => {
        clearTimeout(timer);
        resolve(v);
      },
      (e) => {
        clearTimeout(timer);
        reject(e);
      },
    );
  });
}
