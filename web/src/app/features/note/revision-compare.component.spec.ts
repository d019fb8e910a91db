import { TestBed } from '@angular/core/testing';
import { beforeEach, describe, expect, it } from 'vitest';

import { I18n } from '../../i18n/i18n';
import { RevisionCompare } from './revision-compare.component';

beforeEach(() => TestBed.inject(I18n).setLocale('en'));

function mount(isMobile: boolean) {
  const fixture = TestBed.createComponent(RevisionCompare);
  fixture.componentRef.setInput('before', '# Plan\n\nFirst idea.');
  fixture.componentRef.setInput('after', '# Plan\n\nBetter idea.\n\n- one more point');
  fixture.componentRef.setInput('isMobile', isMobile);
  fixture.detectChanges();
  return fixture;
}

const marks = (root: HTMLElement, selector: string) => [...root.querySelectorAll(selector)].map((m) => m.textContent);

describe('RevisionCompare', () => {
  it('on a wide screen shows both sides with their marks, the headings kept', () => {
    const root = mount(false).nativeElement as HTMLElement;
    expect(root.querySelector('[data-testid=compare-sync]')).not.toBeNull();
    expect(marks(root, '[data-testid=compare-pane-before] mark.diff-del')).toEqual(['First idea.']);
    expect(marks(root, '[data-testid=compare-pane-after] mark.diff-ins')).toEqual(['Better idea.', 'one more point']);
    expect(root.querySelector('[data-testid=compare-pane-after] h1')?.textContent).toBe('Plan');
  });

  it('on a narrow screen shows one side at a time behind two tabs, without the sync toggle', () => {
    const fixture = mount(true);
    const root = fixture.nativeElement as HTMLElement;
    const tabs = [...root.querySelectorAll<HTMLButtonElement>('[role=tab]')];
    expect(tabs.map((t) => t.textContent?.trim())).toEqual(['Before', 'After (current)']);
    expect(root.querySelector('[data-testid=compare-sync]')).toBeNull();
    expect(marks(root, '.compare-pane mark')).toEqual(['First idea.']);
    tabs[1].click();
    fixture.detectChanges();
    expect(marks(root, '.compare-pane mark')).toEqual(['Better idea.', 'one more point']);
    expect(tabs[1].getAttribute('aria-selected')).toBe('true');
  });
});
