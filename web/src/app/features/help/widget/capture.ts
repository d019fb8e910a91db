// Screenshots of the page for a report: the whole window, a dragged area or one element, encoded under a size budget.
import { elementSelector } from './selector';

export type ShotMode = 'viewport' | 'region' | 'element';
export type ShotMetadata =
  | { mode: 'viewport' }
  | { mode: 'region' }
  | { mode: 'element'; selector: string; tag: string; rect: { width: number; height: number } };

export interface ScreenshotAttachment {
  id: string;
  blob: Blob;
  previewUrl: string;
  width: number;
  height: number;
  metadata: ShotMetadata;
}

export type CaptureFailure = 'cancelled' | 'too-large' | 'unsupported' | 'timeout' | 'failed';

export class CaptureError extends Error {
  constructor(readonly reason: CaptureFailure) {
    super(reason);
    this.name = 'CaptureError';
  }
}

export const SHOT_LIMITS = {
  totalBytes: 6_291_456,
  oneBytes: 1_572_864,
  longestSide: 2_000,
  captureMs: 8_000,
  resourceMs: 2_000,
  resourceBudgetMs: 2_500,
} as const;

const ONE_PIXEL = 'data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7';

export interface CaptureTarget {
  mode: ShotMode;
  /** The area, in window pixels (region mode). */
  rect?: { x: number; y: number; width: number; height: number };
  element?: Element;
}

export interface CaptureEnv {
  /** The widget's own elements and the pickers' overlays: left out of the picture. */
  isOwn: (node: Node) => boolean;
  externalLabel: string;
}

function sameOriginFrame(src: string): boolean {
  if (!src || src.startsWith('about:')) return true;
  try {
    return new URL(src, location.href).origin === location.origin;
  } catch {
    return true;
  }
}

/** Canvases and frames of other origins cannot be drawn from the copy: a grey box of the same size says so. */
function replaceUncapturable(clone: Node, label: string): void {
  if (!(clone instanceof Element)) return;
  const targets = [clone, ...Array.from(clone.querySelectorAll('canvas, iframe'))].filter(
    (el) => el.tagName === 'CANVAS' || (el.tagName === 'IFRAME' && !sameOriginFrame(el.getAttribute('src') ?? '')),
  );
  for (const el of targets) {
    const box = document.createElement('div');
    const style = (el as HTMLElement).style;
    box.style.cssText = `width:${style.width || (el as HTMLCanvasElement).width + 'px'};height:${style.height || (el as HTMLCanvasElement).height + 'px'};` +
      'background:#d1d5db;color:#374151;display:flex;align-items:center;justify-content:center;font:12px sans-serif;';
    box.textContent = label;
    el.replaceWith(box);
  }
}

/** The first non-transparent background among the element and its ancestors, else the body's, else white. */
export function effectiveBackground(el: Element): string {
  const transparent = (c: string) => !c || c === 'transparent' || /rgba\(\s*0,\s*0,\s*0,\s*0\s*\)/.test(c);
  let cur: Element | null = el;
  for (let i = 0; cur && i < 40; i++, cur = cur.parentElement) {
    const c = getComputedStyle(cur).backgroundColor;
    if (!transparent(c)) return c;
  }
  const body = getComputedStyle(document.body).backgroundColor;
  return transparent(body) ? '#ffffff' : body;
}

function withTimeout<T>(work: Promise<T>, ms: number): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const t = setTimeout(() => reject(new CaptureError('timeout')), ms);
    work.then(
      (v) => {
        clearTimeout(t);
        resolve(v);
      },
      (e) => {
        clearTimeout(t);
        reject(e);
      },
    );
  });
}

export async function captureCanvas(target: CaptureTarget, env: CaptureEnv): Promise<HTMLCanvasElement> {
  let lib: typeof import('modern-screenshot');
  try {
    lib = await import('modern-screenshot');
  } catch {
    throw new CaptureError('unsupported');
  }
  const scale = Math.min(window.devicePixelRatio || 1, 3);
  const started = performance.now();
  const options = {
    scale,
    font: false as const,
    timeout: SHOT_LIMITS.resourceMs,
    filter: (node: Node) => !env.isOwn(node),
    // Resources asked for late would hold the picture up: they come out as an empty pixel.
    fetchFn: async () => (performance.now() - started > SHOT_LIMITS.resourceBudgetMs ? ONE_PIXEL : false),
    onCloneNode: (clone: Node) => replaceUncapturable(clone, env.externalLabel),
  };
  const work = (async () => {
    if (target.mode === 'element' && target.element) {
      return lib.domToCanvas(target.element, { ...options, backgroundColor: effectiveBackground(target.element) });
    }
    const body = document.body;
    const width = Math.min(window.innerWidth, document.documentElement.clientWidth || window.innerWidth);
    const height = Math.min(window.innerHeight, document.documentElement.clientHeight || window.innerHeight, body.getBoundingClientRect().bottom || window.innerHeight);
    const page = await lib.domToCanvas(body, {
      ...options,
      width,
      height,
      backgroundColor: effectiveBackground(body),
      style: { width: `${body.clientWidth}px`, height: 'auto', maxHeight: 'none', minHeight: '0', margin: getComputedStyle(body).margin },
    });
    if (target.mode !== 'region' || !target.rect) return page;
    const r = target.rect;
    const cut = document.createElement('canvas');
    cut.width = Math.max(1, Math.round(r.width * scale));
    cut.height = Math.max(1, Math.round(r.height * scale));
    cut.getContext('2d')?.drawImage(page, r.x * scale, r.y * scale, r.width * scale, r.height * scale, 0, 0, cut.width, cut.height);
    return cut;
  })();
  const canvas = await withTimeout(work, SHOT_LIMITS.captureMs);
  if (!canvas || !canvas.width || !canvas.height) throw new CaptureError('failed');
  return canvas;
}

function toBlob(canvas: HTMLCanvasElement, type: string, quality: number): Promise<Blob | null> {
  return new Promise((resolve) => canvas.toBlob((b) => resolve(b), type, quality));
}

/** Scaled to at most 2,000 pixels on its longest side, then WebP (JPEG where WebP is missing) at falling quality. */
export async function encodeCanvas(source: HTMLCanvasElement): Promise<{ blob: Blob; width: number; height: number }> {
  const ratio = Math.min(1, SHOT_LIMITS.longestSide / Math.max(source.width, source.height));
  let canvas = source;
  if (ratio < 1) {
    canvas = document.createElement('canvas');
    canvas.width = Math.round(source.width * ratio);
    canvas.height = Math.round(source.height * ratio);
    const ctx = canvas.getContext('2d');
    if (!ctx) throw new CaptureError('failed');
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = 'high';
    ctx.drawImage(source, 0, 0, canvas.width, canvas.height);
  }
  // Some engines answer PNG when asked for WebP: the answer's own type decides.
  let type = 'image/webp';
  const probe = await toBlob(canvas, type, 0.85);
  if (!probe || probe.type !== 'image/webp') type = 'image/jpeg';
  for (const quality of [0.85, 0.7, 0.55]) {
    const blob = quality === 0.85 && type === 'image/webp' ? probe : await toBlob(canvas, type, quality);
    if (!blob) throw new CaptureError('failed');
    if (blob.size <= SHOT_LIMITS.oneBytes) return { blob, width: canvas.width, height: canvas.height };
  }
  throw new CaptureError('too-large');
}

export function elementMetadata(el: Element): ShotMetadata {
  const r = el.getBoundingClientRect();
  return { mode: 'element', selector: elementSelector(el), tag: el.tagName.toLowerCase(), rect: { width: Math.round(r.width), height: Math.round(r.height) } };
}

/** "capture-1.webp" and so on, after the image's type. */
export function attachmentName(index: number, type: string): string {
  const ext = type === 'image/jpeg' ? 'jpg' : type === 'image/png' ? 'png' : 'webp';
  return `capture-${index + 1}.${ext}`;
}
