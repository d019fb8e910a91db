// The full-screen diagram viewer: pan and zoom with buttons, the wheel, a pinch or a drag. One at a time.
import { diagramIcon } from './diagram-icons';
import { diagramText } from './diagram-texts';

export const MIN_SCALE = 0.05;
export const MAX_SCALE = 12;
export const MAX_FIT_SCALE = 4;
export const FIT_MARGIN = 0.94;
export const BUTTON_ZOOM = 1.25;

export interface ViewTransform {
  k: number;
  x: number;
  y: number;
}

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

/** The transform that shows the whole picture centred, never enlarged past 400 %. */
export function fitTransform(natural: { width: number; height: number }, viewport: { width: number; height: number }): ViewTransform {
  const k = clamp(Math.min((viewport.width * FIT_MARGIN) / natural.width, (viewport.height * FIT_MARGIN) / natural.height), MIN_SCALE, MAX_FIT_SCALE);
  return { k, x: (viewport.width - natural.width * k) / 2, y: (viewport.height - natural.height * k) / 2 };
}

/** Zooms by `factor` about a point of the viewport, keeping that point where it is. */
export function zoomAbout(t: ViewTransform, factor: number, px: number, py: number): ViewTransform {
  const k = clamp(t.k * factor, MIN_SCALE, MAX_SCALE);
  const r = k / t.k;
  return { k, x: px - (px - t.x) * r, y: py - (py - t.y) * r };
}

/** The picture's natural size: its view box when usable, else its drawn size, else 800 by 600. */
export function naturalSize(svg: SVGSVGElement): { width: number; height: number } {
  const vb = svg.viewBox?.baseVal;
  if (vb && vb.width > 0 && vb.height > 0) return { width: vb.width, height: vb.height };
  const r = svg.getBoundingClientRect();
  if (r.width > 0 && r.height > 0) return { width: r.width, height: r.height };
  return { width: 800, height: 600 };
}

let current: DiagramViewer | null = null;

export class DiagramViewer {
  private readonly overlay: HTMLElement;
  private readonly viewport: HTMLElement;
  private readonly stage: HTMLElement;
  private readonly buttons: HTMLButtonElement[];
  private readonly natural: { width: number; height: number };
  private t: ViewTransform = { k: 1, x: 0, y: 0 };
  private readonly pointers = new Map<number, { x: number; y: number }>();
  private pinch: number | null = null;
  private readonly bodyOverflow: string;
  private readonly cleanups: (() => void)[] = [];
  private closed = false;

  /** Opens a viewer on a copy of the picture; a viewer already open closes first. */
  static open(svg: SVGSVGElement, returnFocus: HTMLElement | null): DiagramViewer {
    current?.close();
    current = new DiagramViewer(svg, returnFocus);
    return current;
  }

  static closeAll(): void {
    current?.close();
  }

  private constructor(source: SVGSVGElement, private readonly returnFocus: HTMLElement | null) {
    const doc = source.ownerDocument;
    this.natural = naturalSize(source);
    const copy = source.cloneNode(true) as SVGSVGElement;
    copy.removeAttribute('style');
    copy.removeAttribute('max-width');
    copy.setAttribute('width', String(this.natural.width));
    copy.setAttribute('height', String(this.natural.height));
    if (!copy.getAttribute('viewBox')) copy.setAttribute('viewBox', `0 0 ${this.natural.width} ${this.natural.height}`);
    copy.classList.add('mermaid-fs-svg');

    this.overlay = doc.createElement('div');
    this.overlay.className = 'mermaid-fs-overlay';
    this.overlay.setAttribute('role', 'dialog');
    this.overlay.setAttribute('aria-modal', 'true');
    this.overlay.setAttribute('aria-label', diagramText('viewer', doc));
    this.viewport = doc.createElement('div');
    this.viewport.className = 'mermaid-fs-viewport';
    this.stage = doc.createElement('div');
    this.stage.className = 'mermaid-fs-stage';
    this.stage.append(copy);
    this.viewport.append(this.stage);
    const controls = doc.createElement('div');
    controls.className = 'mermaid-fs-controls';
    const button = (label: string, icon: Parameters<typeof diagramIcon>[0], action: () => void) => {
      const b = doc.createElement('button');
      b.type = 'button';
      b.className = 'mermaid-fs-btn';
      b.title = label;
      b.setAttribute('aria-label', label);
      b.append(diagramIcon(icon, doc));
      b.addEventListener('click', action);
      return b;
    };
    this.buttons = [
      button(diagramText('zoomIn', doc), 'plus', () => this.zoomCentre(BUTTON_ZOOM)),
      button(diagramText('zoomOut', doc), 'minus', () => this.zoomCentre(1 / BUTTON_ZOOM)),
      button(diagramText('fit', doc), 'fit', () => this.fitToView()),
      button(diagramText('close', doc), 'close', () => this.close()),
    ];
    controls.append(...this.buttons);
    this.overlay.append(this.viewport, controls);
    doc.body.append(this.overlay);

    this.bodyOverflow = doc.body.style.overflow;
    doc.body.style.overflow = 'hidden';
    this.listen(this.viewport, 'wheel', (e: WheelEvent) => {
      e.preventDefault();
      const r = this.viewport.getBoundingClientRect();
      const factor = Math.exp(-e.deltaY * (e.ctrlKey ? 0.01 : 0.002));
      this.apply(zoomAbout(this.t, factor, e.clientX - r.left, e.clientY - r.top));
    }, { passive: false });
    this.listen(this.viewport, 'pointerdown', (e: PointerEvent) => {
      this.viewport.setPointerCapture?.(e.pointerId);
      this.pointers.set(e.pointerId, { x: e.clientX, y: e.clientY });
      this.viewport.classList.add('is-grabbing');
    });
    this.listen(this.viewport, 'pointermove', (e: PointerEvent) => this.onMove(e));
    for (const type of ['pointerup', 'pointercancel'] as const) {
      this.listen(this.viewport, type, (e: PointerEvent) => {
        this.pointers.delete(e.pointerId);
        this.pinch = null;
        if (!this.pointers.size) this.viewport.classList.remove('is-grabbing');
      });
    }
    this.listen(doc, 'keydown', (e: KeyboardEvent) => this.onKey(e), { capture: true });
    this.listen(doc.defaultView ?? window, 'resize', () => this.fitToView());
    this.fitToView();
    this.buttons[3].focus();
  }

  get transform(): ViewTransform {
    return { ...this.t };
  }

  close(): void {
    if (this.closed) return;
    this.closed = true;
    for (const c of this.cleanups) c();
    this.overlay.remove();
    this.overlay.ownerDocument.body.style.overflow = this.bodyOverflow;
    if (current === this) current = null;
    this.returnFocus?.focus?.();
  }

  private listen<E extends Event>(target: EventTarget, type: string, fn: (e: E) => void, options?: AddEventListenerOptions): void {
    const handler = fn as EventListener;
    target.addEventListener(type, handler, options);
    this.cleanups.push(() => target.removeEventListener(type, handler, options));
  }

  private apply(t: ViewTransform): void {
    this.t = t;
    this.stage.style.transform = `translate(${t.x}px, ${t.y}px) scale(${t.k})`;
  }

  private viewportSize(): { width: number; height: number } {
    const r = this.viewport.getBoundingClientRect();
    const win = this.overlay.ownerDocument.defaultView;
    return { width: r.width || win?.innerWidth || 800, height: r.height || win?.innerHeight || 600 };
  }

  private fitToView(): void {
    this.apply(fitTransform(this.natural, this.viewportSize()));
  }

  private zoomCentre(factor: number): void {
    const v = this.viewportSize();
    this.apply(zoomAbout(this.t, factor, v.width / 2, v.height / 2));
  }

  private onMove(e: PointerEvent): void {
    const last = this.pointers.get(e.pointerId);
    if (!last) return;
    this.pointers.set(e.pointerId, { x: e.clientX, y: e.clientY });
    if (this.pointers.size === 1) {
      this.apply({ ...this.t, x: this.t.x + e.clientX - last.x, y: this.t.y + e.clientY - last.y });
      return;
    }
    const [a, b] = [...this.pointers.values()];
    const distance = Math.hypot(a.x - b.x, a.y - b.y);
    if (this.pinch && distance > 0) {
      const r = this.viewport.getBoundingClientRect();
      this.apply(zoomAbout(this.t, distance / this.pinch, (a.x + b.x) / 2 - r.left, (a.y + b.y) / 2 - r.top));
    }
    this.pinch = distance;
  }

  private onKey(e: KeyboardEvent): void {
    if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      this.close();
      return;
    }
    if (e.key !== 'Tab') return;
    e.preventDefault();
    e.stopPropagation();
    const at = this.buttons.indexOf(this.overlay.ownerDocument.activeElement as HTMLButtonElement);
    const n = this.buttons.length;
    const next = at < 0 ? 0 : (at + (e.shiftKey ? n - 1 : 1)) % n;
    this.buttons[next].focus();
  }
}
