import { ChangeDetectionStrategy, Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';

import { UiSheetHandle } from './sheet-handle.component';
import { UiSheet } from './sheet.directive';

@Component({
  imports: [UiSheet, UiSheetHandle],
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `
    <div class="fixed inset-x-0 bottom-0" [uiSheet]="stops()" sheetOpenAt="0.5" (swipedAway)="swiped = swiped + 1">
      <ui-sheet-handle />
      <p>Body text</p>
    </div>
  `,
})
class Host {
  readonly stops = signal<string | null>(null);
  swiped = 0;
}

describe('sheet directive', () => {
  async function mount(stops: string | null) {
    const fixture = TestBed.createComponent(Host);
    fixture.componentInstance.stops.set(stops);
    await fixture.whenStable();
    const sheet = (fixture.nativeElement as HTMLElement).querySelector('div') as HTMLElement;
    return { fixture, sheet };
  }

  /** Pointer events as a finger or a mouse sends them, on `target`, at `y` with an event time in ms. */
  function press(target: Element, kind: string, moves: number[]) {
    const at = (type: string, clientY: number) =>
      target.dispatchEvent(Object.assign(new MouseEvent(type, { clientY, bubbles: true }), { pointerId: 1, pointerType: kind }));
    at('pointerdown', moves[0]);
    for (const y of moves.slice(1)) at('pointermove', y);
    at('pointerup', moves[moves.length - 1]);
  }

  it('leaves an element that is not a sheet alone, and lets go of it when it stops being one', async () => {
    const { fixture, sheet } = await mount(null);
    expect([sheet.hasAttribute('data-sheet'), sheet.getAttribute('style')]).toEqual([false, null]);

    fixture.componentInstance.stops.set('0 0.5 0.9');
    await fixture.whenStable();
    const vh = window.innerHeight;
    expect(sheet.hasAttribute('data-sheet')).toBe(true);
    expect(sheet.style.height).toBe(`${0.9 * vh}px`);
    // Opened at 0.5: pushed down by the rest, and laid out within what shows.
    expect(sheet.style.transform).toBe(`translateY(${0.4 * vh}px)`);
    expect(sheet.style.paddingBottom).toBe(`${0.4 * vh}px`);

    fixture.componentInstance.stops.set(null);
    await fixture.whenStable();
    expect(sheet.getAttribute('style') ?? '').toBe('');
  });

  it.each([
    ['a finger dragging the body', 'touch', 'p', 1],
    ['a mouse dragging the handle', 'mouse', 'ui-sheet-handle', 1],
    ['a mouse dragging the body (selecting text)', 'mouse', 'p', 0],
  ])('%s far down: swiped away %i times', async (_name, kind, from, swiped) => {
    const { fixture, sheet } = await mount('0 0.5 0.9');
    press(sheet.querySelector(from)!, kind, [100, 140, 700, 900]);
    expect(fixture.componentInstance.swiped).toBe(swiped);
  });
});
