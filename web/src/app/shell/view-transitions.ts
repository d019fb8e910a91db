import type { ActivatedRouteSnapshot, ViewTransitionInfo } from '@angular/router';

export type ViewTransitionKind = 'forward' | 'back' | 'section';

export const VIEW_TRANSITION_STYLE_ID = 'ui-view-transitions';
export const VIEW_TRANSITION_EVENT = 'ui-view-transition';

/** forward: deeper along the same path; back: up along it; section: anywhere else. */
export function transitionKind(from: readonly string[], to: readonly string[]): ViewTransitionKind {
  const startsWith = (long: readonly string[], short: readonly string[]) => short.every((s, i) => long[i] === s);
  if (to.length > from.length && startsWith(to, from)) return 'forward';
  if (to.length < from.length && startsWith(from, to)) return 'back';
  return 'section';
}

/** The URL path segments of a route tree, root first, along the primary outlet. */
export function pathSegments(snapshot: ActivatedRouteSnapshot | null | undefined): string[] {
  const out: string[] = [];
  for (let node = snapshot; node; node = node.firstChild) {
    for (const s of node.url) out.push(s.path);
  }
  return out;
}

export const VIEW_TRANSITION_CSS = `
:root.ui-vt [data-vt-shell="rail"] { view-transition-name: vt-shell-rail; }
:root.ui-vt [data-vt-shell="panel"] { view-transition-name: vt-shell-panel; }
:root.ui-vt [data-vt-shell="header"] { view-transition-name: vt-shell-header; }
@keyframes ui-vt-fade-out { to { opacity: 0; } }
@keyframes ui-vt-fade-in { from { opacity: 0; } }
::view-transition-old(root) {
  animation: ui-vt-fade-out var(--dur-fast, 120ms) var(--ease-exit, cubic-bezier(1, 0, .68, .28)) both;
}
::view-transition-new(root) {
  animation: ui-vt-fade-in var(--dur-pop, 180ms) var(--ease, cubic-bezier(.32, .72, 0, 1)) both;
}
::view-transition-group(root),
::view-transition-group(vt-shell-rail),
::view-transition-group(vt-shell-panel),
::view-transition-group(vt-shell-header) { animation: none; }
::view-transition-old(vt-shell-rail),
::view-transition-old(vt-shell-panel),
::view-transition-old(vt-shell-header) { display: none; }
::view-transition-new(vt-shell-rail),
::view-transition-new(vt-shell-panel),
::view-transition-new(vt-shell-header) { animation: none; }
@media (prefers-reduced-motion: reduce) {
  ::view-transition-group(*), ::view-transition-old(*), ::view-transition-new(*) { animation: none !important; }
}
`;

/** The router's view-transition hook: marks the root with the kind of move and announces it. */
export function onViewTransitionCreated(info: ViewTransitionInfo, doc: Document = document): void {
  if (!doc.getElementById(VIEW_TRANSITION_STYLE_ID)) {
    const style = doc.createElement('style');
    style.id = VIEW_TRANSITION_STYLE_ID;
    const nonce = (doc.querySelector('[ngCspNonce]') as HTMLElement | null)?.getAttribute('ngCspNonce');
    if (nonce) style.setAttribute('nonce', nonce);
    style.textContent = VIEW_TRANSITION_CSS;
    doc.head.appendChild(style);
  }
  const root = doc.documentElement;
  root.classList.add('ui-vt');
  const kind = transitionKind(pathSegments(info.from), pathSegments(info.to));
  root.setAttribute('data-ui-vt', kind);
  const clear = () => {
    root.classList.remove('ui-vt');
    root.removeAttribute('data-ui-vt');
  };
  info.transition.finished.then(clear, clear);
  doc.dispatchEvent(new CustomEvent(VIEW_TRANSITION_EVENT, { detail: { transition: info.transition, kind } }));
}
