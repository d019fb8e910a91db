import { Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import type { Node } from 'prosemirror-model';

import { activeEntryIndex, tocEntries } from './toc-entries';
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
    fixture.componentInstance.focus.set(true);
    fixture.detectChanges();
    expect(el.querySelector('.toc-float .toc-float-label')?.textContent).toBe('Contents');
    expect(el.querySelector('.toc-inline')?.classList.contains('toc-focus-fallback')).toBe(true);
  });
});
