import { afterNextRender, DestroyRef, Directive, effect, ElementRef, inject, input, output, untracked } from '@angular/core';

import { releaseVelocity, snapTarget, type DragSample } from './sheet-snap';

/** A pointer has to travel this far up or down before the sheet follows it, so taps stay taps. */
const DRAG_SLOP = 6;
const EASE = 'cubic-bezier(0.32, 0.72, 0, 1)';
const SETTLE = `transform 320ms ${EASE}`;
/** Inner parts that keep the pointer to themselves: their own scrolling and text editing. */
const OWN_GESTURES = 'input, textarea, select, [contenteditable="true"]';

/** "0 0.5 0.9" or "0, 0.75, 1" → [0, 0.5, 0.9]: fractions of the viewport height. Null leaves the element alone. */
function parseStops(value: string | readonly number[] | null | undefined): number[] {
  if (value === null || value === undefined) return [];
  const list = typeof value === 'string' ? value.split(/[\s,]+/).filter(Boolean).map(Number) : [...value];
  const stops = list.filter((n) => Number.isFinite(n) && n >= 0 && n <= 1).sort((a, b) => a - b);
  return stops.some((s) => s > 0) ? stops : [0, 1];
}

/** An element that scrolls its content up and down (and has something to scroll). */
function scrolls(el: Element): boolean {
  const overflow = getComputedStyle(el).overflowY;
  return (overflow === 'auto' || overflow === 'scroll') && el.scrollHeight > el.clientHeight;
}

/**
 * A bottom sheet that rests at the given heights (fractions of the viewport height; 0 means it can be swiped
 * away). A finger drags it from anywhere outside its scrolling parts and text fields, a mouse by its handle
 * (`ui-sheet-handle`). Let go, it settles on the nearest height or flings on to the next one, and slides away
 * below half its lowest height.
 *
 * With several open heights the sheet is as tall as the highest one and shows as much as the current one, its
 * content laid out within what shows; with one, it is as tall as its content, up to that height. Dragging moves it
 * with a transform only; reduced motion drops the animations. The host closes the sheet on `swipedAway`. An
 * element that is a sheet on phones only binds null elsewhere, which leaves it untouched.
 *
 *   <div class="wexly-sheet fixed inset-x-0 bottom-0" uiSheet="0 0.5 0.9" sheetOpenAt="0.9" (swipedAway)="close()">
 *   <div [class]="..." [uiSheet]="mobile() ? '0 0.75 1' : null" sheetOpenAt="0.75" (swipedAway)="close()">
 */
@Directive({
  selector: '[uiSheet]',
  host: {
    '[attr.data-sheet]': 'stops().length ? "" : null',
    '(pointerdown)': 'down($event)',
    '(pointermove)': 'move($event)',
    '(pointerup)': 'up($event)',
    '(pointercancel)': 'cancel()',
    '(window:resize)': 'measure()',
  },
})
export class UiSheet {
  readonly stops = input<number[], string | readonly number[] | null | undefined>([0, 1], { alias: 'uiSheet', transform: parseStops });
  /** The height it opens at; the highest stop when not given. */
  readonly openAt = input<number | undefined, string | number | undefined>(undefined, {
    alias: 'sheetOpenAt',
    transform: (v) => (v === undefined || v === '' ? undefined : Number(v)),
  });
  /** The sheet was dragged or flung away; it has already slid out of sight. */
  readonly swipedAway = output<void>();

  private readonly el = inject<ElementRef<HTMLElement>>(ElementRef).nativeElement;
  /** The current resting height (a fraction of the viewport). */
  private stop = 0;
  /** How far the sheet is pushed down from its full height, in pixels. */
  private offset = 0;
  private press: { id: number; x: number; y: number; offset: number; dragging: boolean; samples: DragSample[] } | null = null;
  /** The click that ends a drag is not a tap on whatever was under the finger. */
  private swallowClicksUntil = 0;
  private gone = false;
  private rendered = false;
  private active = false;

  constructor() {
    const swallow = (e: Event) => {
      if (performance.now() > this.swallowClicksUntil) return;
      this.swallowClicksUntil = 0;
      e.stopPropagation();
      e.preventDefault();
    };
    this.el.addEventListener('click', swallow, true);
    inject(DestroyRef).onDestroy(() => this.el.removeEventListener('click', swallow, true));
    afterNextRender(() => {
      this.rendered = true;
      this.follow();
    });
    effect(() => {
      this.stops();
      untracked(() => this.follow());
    });
  }

  /** Becomes a sheet, or lets go of the element, as the stops come and go (a phone turning into a wide window). */
  private follow(): void {
    const on = this.stops().length > 0;
    if (!this.rendered || on === this.active) return;
    this.active = on;
    this.press = null;
    if (on) return this.open();
    const s = this.el.style;
    for (const prop of ['height', 'maxHeight', 'transform', 'transition', 'paddingBottom', 'touchAction'] as const) s[prop] = '';
    this.el.removeAttribute('data-sheet-dragging');
  }

  /** The resting heights in pixels, one for each stop. */
  private heights(): number[] {
    const vh = window.innerHeight;
    const stops = this.stops();
    const open = stops.filter((s) => s > 0);
    if (open.length > 1) return stops.map((s) => s * vh);
    // One open height: as tall as the content, capped there.
    const cap = (open[0] ?? 1) * vh;
    const own = this.el.offsetHeight || cap;
    return stops.map((s) => (s > 0 ? Math.min(own, cap) : 0));
  }

  private full(): number {
    return Math.max(0, ...this.heights());
  }

  private open(): void {
    const stops = this.stops();
    const wanted = this.openAt();
    this.stop = wanted !== undefined && stops.includes(wanted) ? wanted : (stops[stops.length - 1] ?? 1);
    this.sizeFrame();
    this.rest(false);
    if (this.reducedMotion() || typeof this.el.animate !== 'function') return;
    // Slides up from out of sight to the opening height.
    const from = `translateY(${this.full() || window.innerHeight}px)`;
    this.el.animate([{ transform: from }, { transform: this.el.style.transform || 'none' }], { duration: 320, easing: EASE });
  }

  /** Height of the frame: the highest stop when there are several, else the content's up to the stop. */
  private sizeFrame(): void {
    const vh = window.innerHeight;
    const open = this.stops().filter((s) => s > 0);
    const s = this.el.style;
    if (open.length > 1) {
      s.height = `${open[open.length - 1] * vh}px`;
      s.maxHeight = 'none';
    } else {
      s.maxHeight = `${(open[0] ?? 1) * vh}px`;
    }
    // The sheet takes every touch but those its scrolling parts need for themselves.
    s.touchAction = scrolls(this.el) ? '' : 'none';
  }

  protected measure(): void {
    if (!this.active || this.gone || this.press?.dragging) return;
    this.sizeFrame();
    this.rest(false);
  }

  /** Moves to the current stop and lays the content out within what shows. */
  private rest(animate: boolean): void {
    const vh = window.innerHeight;
    const full = this.full();
    const target = this.stops().filter((s) => s > 0).length > 1 ? Math.max(0, full - this.stop * vh) : 0;
    const growing = target < this.offset;
    this.offset = target;
    // Growing lays the content out at the new height at once, so it fills the part coming into view; shrinking
    // waits until the sheet has settled, so nothing reflows under the finger's last position.
    if (!animate || growing) this.el.style.paddingBottom = target ? `${target}px` : '';
    else this.afterSettle(() => (this.el.style.paddingBottom = target ? `${target}px` : ''));
    this.paint(animate);
  }

  private paint(animate: boolean): void {
    const s = this.el.style;
    s.transition = animate && !this.reducedMotion() ? SETTLE : 'none';
    s.transform = this.offset ? `translateY(${this.offset}px)` : '';
  }

  private afterSettle(then: () => void): void {
    if (this.reducedMotion()) return then();
    let done = false;
    const finish = () => {
      if (done) return;
      done = true;
      this.el.removeEventListener('transitionend', onEnd);
      then();
    };
    const onEnd = (e: TransitionEvent) => e.target === this.el && finish();
    this.el.addEventListener('transitionend', onEnd);
    // A transition that never runs (the element left the page, or nothing moved) sends no end event.
    setTimeout(finish, 400);
  }

  protected down(e: PointerEvent): void {
    this.swallowClicksUntil = 0;
    if (!this.active || this.gone || this.press || (e.pointerType === 'mouse' && e.button !== 0)) return;
    if (this.ownsGesture(e.target)) return;
    // A mouse selects text in the sheet as anywhere else; it moves the sheet by its handle.
    if (e.pointerType === 'mouse' && !(e.target instanceof Element && e.target.closest('ui-sheet-handle'))) return;
    this.press = { id: e.pointerId, x: e.clientX, y: e.clientY, offset: this.offset, dragging: false, samples: [{ t: e.timeStamp, y: e.clientY }] };
  }

  /** Text fields and inner scrolling areas keep their own gestures. */
  private ownsGesture(target: EventTarget | null): boolean {
    for (let n = target instanceof Element ? target : null; n && n !== this.el; n = n.parentElement) {
      if (n.matches(OWN_GESTURES) || scrolls(n)) return true;
    }
    return false;
  }

  protected move(e: PointerEvent): void {
    const p = this.press;
    if (!p || p.id !== e.pointerId) return;
    const dy = e.clientY - p.y;
    if (!p.dragging) {
      if (Math.abs(dy) < DRAG_SLOP) return;
      // A sideways gesture belongs to whatever is inside the sheet.
      if (Math.abs(e.clientX - p.x) > Math.abs(dy)) {
        this.press = null;
        return;
      }
      p.dragging = true;
      // The finger takes over from a slide still under way.
      for (const a of this.el.getAnimations?.() ?? []) a.cancel();
      this.el.setPointerCapture?.(e.pointerId);
      this.el.setAttribute('data-sheet-dragging', '');
    }
    p.samples.push({ t: e.timeStamp, y: e.clientY });
    this.offset = Math.min(this.full(), Math.max(0, p.offset + dy));
    this.paint(false);
  }

  protected up(e: PointerEvent): void {
    const p = this.press;
    if (!p || p.id !== e.pointerId) return;
    this.press = null;
    if (!p.dragging) return;
    this.el.removeAttribute('data-sheet-dragging');
    this.swallowClicksUntil = performance.now() + 500;
    p.samples.push({ t: e.timeStamp, y: e.clientY });
    const heights = this.heights();
    const full = this.full();
    const target = snapTarget(heights, full - this.offset, releaseVelocity(p.samples));
    if (target <= 0) return this.dismiss();
    const index = heights.indexOf(target);
    this.stop = this.stops()[index] ?? this.stop;
    this.rest(true);
  }

  protected cancel(): void {
    if (!this.press) return;
    const dragged = this.press.dragging;
    this.press = null;
    if (!dragged) return;
    this.el.removeAttribute('data-sheet-dragging');
    this.rest(true);
  }

  private dismiss(): void {
    this.gone = true;
    this.offset = this.full() || window.innerHeight;
    this.paint(true);
    this.afterSettle(() => this.swipedAway.emit());
  }

  private reducedMotion(): boolean {
    return typeof window.matchMedia !== 'function' || window.matchMedia('(prefers-reduced-motion: reduce)').matches;
  }
}
