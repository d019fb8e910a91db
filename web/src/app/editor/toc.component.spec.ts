import { Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import type { Node } from 'prosemirror-model';

import { activeEntryIndex, activeEntryIndexStacked, headingPositions, tocEntries } from './toc-entries';
import { TocComponent } from './toc.component';
import { blockquote, doc, h, p } from './test-builders';

describe('table of contents entries', () => {
  it('lists headings with text in document order, nested ones included', () => {
    const entries = tocEntries(doc(h(1, ' One '), p('x'), h(2, '  '), blockquote(h(3, 'Three'))));
    expect(entries).toEqual([
      { id: 'heading-0', text: 'One', level: 1, pos: 0 },
      { id: 'heading-15', text: 'Three', level: 3, pos: 15 },
    ]);
  });

  it.each([
    [[300, 500], -1],
    [[10, 150, 400], 1],
    [[-900, -10, 199], 2],
    [[-900, -10, 199, 100], 2],
  ])('tops %j give the active index %i', (tops, index) => {
    expect(activeEntryIndex(tops, 3)).toBe(index);
  });

  it('places every heading, empty and nested ones too, in document order', () => {
    expect(headingPositions(doc(h(1, ' One '), p('x'), h(2, '  '), blockquote(h(3, 'Three'))))).toEqual([0, 10, 15]);
  });

  it('finds the active heading of stacked headings by measuring few of them, as a walk over all would', () => {
    let seed = 20261226;
    const random = () => ((seed = (seed * 1664525 + 1013904223) >>> 0) / 2 ** 32);
    for (let run = 0; run < 200; run++) {
      const tops: number[] = [];
      for (let i = 0, top = -2000 * random(); i < Math.floor(random() * 40); i++) tops.push((top += Math.floor(random() * 3) * 150));
      const count = Math.floor(random() * (tops.length + 3));
      const measured = new Set<number>();
      const index = activeEntryIndexStacked((i) => (measured.add(i), tops[i]), Math.min(count, tops.length));
      expect(index).toBe(activeEntryIndex(tops, count));
      expect(measured.size).toBeLessThanOrEqual(Math.ceil(Math.log2(tops.length + 1)));
    }
  });
});

@Component({
  imports: [TocComponent],
  template: `<app-toc [doc]="doc()" [focusMode]="focus()" />`,
})
class Host {
  readonly doc = signal<Node | null>(null);
  readonly focus = signal(false);
}

describe('app-toc', () => {
  afterEach(() => {
    TestBed.resetTestingModule();
    vi.useRealTimers();
  });

  it('shows two or more headings after 300 ms of quiet, sub-levels as sub-items, and floats in focus mode', async () => {
    vi.useFakeTimers();
    const fixture = TestBed.createComponent(Host);
    const el = fixture.nativeElement as HTMLElement;
    fixture.componentInstance.doc.set(doc(h(1, 'Only')));
    fixture.detectChanges();
    vi.advanceTimersByTime(300);
    fixture.detectChanges();
    expect(el.querySelector('.toc-inline')).toBeNull();
    fixture.componentInstance.doc.set(doc(h(1, 'Intro'), h(3, 'Detail')));
    fixture.detectChanges();
    vi.advanceTimersByTime(299);
    fixture.detectChanges();
    expect(el.querySelector('.toc-inline')).toBeNull();
    vi.advanceTimersByTime(1);
    fixture.detectChanges();
    const items = Array.from(el.querySelectorAll('.toc-item'));
    expect(items.map((i) => [i.textContent?.trim(), i.classList.contains('toc-main'), i.classList.contains('toc-sub')])).toEqual([
      ['Intro', true, false],
      ['Detail', false, true],
    ]);
    expect(el.querySelector('.toc-label')?.textContent).toBe('Table of Contents');
    // An edit that leaves the headings where they are keeps the list; one above them renumbers the same items.
    const list = fixture.debugElement.children[0].componentInstance.headings();
    fixture.componentInstance.doc.set(doc(h(1, 'Intro'), h(3, 'Detail')));
    fixture.detectChanges();
    vi.advanceTimersByTime(300);
    expect(fixture.debugElement.children[0].componentInstance.headings()).toBe(list);
    fixture.componentInstance.doc.set(doc(p('new'), h(1, 'Intro'), h(3, 'Detail')));
    fixture.detectChanges();
    vi.advanceTimersByTime(300);
    fixture.detectChanges();
    const moved = Array.from(el.querySelectorAll('.toc-item'));
    expect(moved.length === items.length && moved.every((item, i) => item === items[i])).toBe(true);
    expect(moved.map((i) => i.querySelector('button')?.getAttribute('data-toc-id'))).toEqual(['heading-5', 'heading-12']);
    fixture.componentInstance.focus.set(true);
    fixture.detectChanges();
    expect(el.querySelector('.toc-float .toc-float-label')?.textContent).toBe('Contents');
    expect(el.querySelector('.toc-inline')?.classList.contains('toc-focus-fallback')).toBe(true);
  });
});
