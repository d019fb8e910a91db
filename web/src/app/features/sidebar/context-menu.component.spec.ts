import { TestBed } from '@angular/core/testing';

import { ContextMenu } from './context-menu.component';

describe('context menu', () => {
  afterEach(() => TestBed.resetTestingModule());

  it('runs an enabled entry and closes, ignores a disabled one, closes on Escape and says so', () => {
    const fixture = TestBed.createComponent(ContextMenu);
    const run = vi.fn();
    const blocked = vi.fn();
    fixture.componentRef.setInput('items', [
      { id: 'go', label: 'Go', action: run },
      { label: '', separator: true },
      { id: 'no', label: 'No', action: blocked, disabled: true },
    ]);
    const closed = vi.fn();
    fixture.componentInstance.closed.subscribe(closed);
    const menu = fixture.componentInstance;
    const el = fixture.nativeElement as HTMLElement;

    menu.open({ clientX: 10, clientY: 10 });
    fixture.detectChanges();
    el.querySelector<HTMLButtonElement>('[data-menu-id="no"]')!.click();
    expect(blocked).not.toHaveBeenCalled();
    expect(menu.isOpen()).toBe(true);
    el.querySelector<HTMLButtonElement>('[data-menu-id="go"]')!.click();
    expect(run).toHaveBeenCalledTimes(1);
    expect(menu.isOpen()).toBe(false);
    expect(closed).toHaveBeenCalledTimes(1);

    menu.open({ clientX: 10, clientY: 10 });
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    expect(menu.isOpen()).toBe(false);
    expect(closed).toHaveBeenCalledTimes(2);
  });
});
