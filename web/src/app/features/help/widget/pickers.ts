// Full-window overlays that let the user drag an area or point at an element to capture.

export const MIN_REGION_SIDE = 12;
const INLINE_TAGS = new Set(
  'a abbr b bdi bdo br cite code data dfn em i kbd label mark q s samp small span strong sub sup time u var wbr'.split(' '),
);
const OVERLAY_Z = '2147483001';

/** A full-window overlay of the widget's own, with a hint, a (hidden) box and a label inside the box. */
function pickerOverlay(kind: string, boxClass: string, labelClass: string, hintText: string) {
  const make = (className: string) => {
    const el = document.createElement('div');
    el.className = className;
    return el;
  };
  const overlay = make(`qbw-picker ${kind}`);
  overlay.setAttribute('data-qbw-own', '');
  overlay.style.zIndex = OVERLAY_Z;
  const hint = make('qbw-picker-hint');
  hint.textContent = hintText;
  const box = make(boxClass);
  box.hidden = true;
  const label = make(labelClass);
  box.append(label);
  overlay.append(hint, box);
  return { overlay, box, label };
}

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** Lets the user drag a rectangle; Escape gives null. */
export function pickRegion(hintText: string): Promise<Rect | null> {
  return new Promise((resolve) => {
    const { overlay, box, label: size } = pickerOverlay('qbw-picker-region', 'qbw-picker-box', 'qbw-picker-size', hintText);
    let start: { x: number; y: number } | null = null;
    let rect: Rect | null = null;
    const finish = (result: Rect | null) => {
      overlay.remove();
      document.removeEventListener('keydown', onKey, true);
      resolve(result);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') {
        e.preventDefault();
        e.stopPropagation();
        finish(null);
      }
    };
    overlay.addEventListener('pointerdown', (e) => {
      start = { x: e.clientX, y: e.clientY };
      rect = { x: e.clientX, y: e.clientY, width: 0, height: 0 };
      overlay.setPointerCapture?.(e.pointerId);
    });
    overlay.addEventListener('pointermove', (e) => {
      if (!start) return;
      rect = {
        x: Math.min(start.x, e.clientX),
        y: Math.min(start.y, e.clientY),
        width: Math.abs(e.clientX - start.x),
        height: Math.abs(e.clientY - start.y),
      };
      box.hidden = false;
      Object.assign(box.style, { left: `${rect.x}px`, top: `${rect.y}px`, width: `${rect.width}px`, height: `${rect.height}px` });
      size.textContent = `${Math.round(rect.width)} × ${Math.round(rect.height)}`;
      size.classList.toggle('qbw-picker-size-above', rect.y + rect.height + 28 > window.innerHeight);
    });
    overlay.addEventListener('pointerup', () => {
      const r = rect;
      start = null;
      if (!r || r.width < MIN_REGION_SIDE || r.height < MIN_REGION_SIDE) {
        rect = null;
        box.hidden = true;
        return;
      }
      finish(r);
    });
    document.addEventListener('keydown', onKey, true);
    document.body.append(overlay);
  });
}

/** The element a capture would take under a point: not inline text, at least 48 × 48, not the whole window. */
export function candidateAt(start: Element | null, isOwn: (n: Node) => boolean): Element | null {
  const area = window.innerWidth * window.innerHeight;
  let cur = start;
  for (let i = 0; cur && i < 40; i++, cur = cur.parentElement) {
    if (cur === document.body || cur === document.documentElement) return null;
    if (isOwn(cur)) return null;
    const r = cur.getBoundingClientRect();
    if (r.width * r.height > area * 0.9) return null;
    if (r.width >= 48 && r.height >= 48 && !INLINE_TAGS.has(cur.tagName.toLowerCase())) return cur;
  }
  return null;
}

/** Lets the user point at an element and click it; Escape gives null. */
export function pickElement(hintText: string, isOwn: (n: Node) => boolean, label: (el: Element) => string): Promise<Element | null> {
  return new Promise((resolve) => {
    const { overlay, box, label: tag } = pickerOverlay('qbw-picker-element', 'qbw-picker-highlight', 'qbw-picker-label', hintText);
    const cursor = document.documentElement.style.cursor;
    document.documentElement.style.cursor = 'crosshair';
    let candidate: Element | null = null;
    let last: { x: number; y: number } | null = null;
    let frame = 0;
    const update = () => {
      frame = 0;
      if (!last) return;
      candidate = candidateAt(document.elementFromPoint(last.x, last.y), isOwn);
      if (!candidate) {
        box.hidden = true;
        return;
      }
      const r = candidate.getBoundingClientRect();
      box.hidden = false;
      Object.assign(box.style, { left: `${r.left}px`, top: `${r.top}px`, width: `${r.width}px`, height: `${r.height}px` });
      tag.textContent = `${label(candidate)} · ${Math.round(r.width)} × ${Math.round(r.height)}`;
      tag.classList.toggle('qbw-picker-label-inside', r.top < 24);
    };
    const schedule = () => {
      if (!frame) frame = requestAnimationFrame(update);
    };
    const onMove = (e: PointerEvent) => {
      last = { x: e.clientX, y: e.clientY };
      schedule();
    };
    const finish = (result: Element | null) => {
      if (frame) cancelAnimationFrame(frame);
      overlay.remove();
      document.documentElement.style.cursor = cursor;
      document.removeEventListener('pointermove', onMove, true);
      document.removeEventListener('click', onClick, true);
      document.removeEventListener('keydown', onKey, true);
      window.removeEventListener('scroll', schedule, true);
      window.removeEventListener('resize', schedule);
      resolve(result);
    };
    const onClick = (e: MouseEvent) => {
      e.preventDefault();
      e.stopPropagation();
      last = { x: e.clientX, y: e.clientY };
      update();
      finish(candidate);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') {
        e.preventDefault();
        e.stopPropagation();
        finish(null);
      }
    };
    document.addEventListener('pointermove', onMove, true);
    document.addEventListener('click', onClick, true);
    document.addEventListener('keydown', onKey, true);
    window.addEventListener('scroll', schedule, true);
    window.addEventListener('resize', schedule);
    document.body.append(overlay);
  });
}
