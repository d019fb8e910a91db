import { Component } from '@angular/core';
import { TestBed } from '@angular/core/testing';

import { HlmButton } from './button.directive';
import { buttonVariants, cn } from './recipes';

@Component({
  imports: [HlmButton],
  template: `<button hlmBtn variant="outline" size="sm" class="h-12 px-1">Go</button>`,
})
class Host {}

describe('component recipes', () => {
  it.each([
    [{}, ['bg-primary', 'h-9']],
    [{ variant: 'destructive' as const }, ['bg-destructive', 'text-white']],
    [{ variant: 'ghost' as const, size: 'icon-sm' as const }, ['hover:bg-accent', 'size-8']],
    [{ size: 'lg' as const }, ['h-10', 'px-6']],
  ])('button %j has %j', (props, classes) => {
    const list = buttonVariants(props).split(/\s+/);
    for (const c of classes) expect(list).toContain(c);
  });

  it('a later conflicting utility wins', () => {
    expect(cn('h-9 px-4 text-sm', 'h-12 px-1')).toBe('text-sm h-12 px-1');
  });

  it('the button directive merges the caller classes over the recipe and marks the slot', async () => {
    const fixture = TestBed.createComponent(Host);
    await fixture.whenStable();
    const button = fixture.nativeElement.querySelector('button') as HTMLButtonElement;
    const list = button.className.split(/\s+/);
    expect(button.dataset['slot']).toBe('button');
    expect(list).toEqual(expect.arrayContaining(['h-12', 'px-1', 'border', 'bg-background']));
    expect(list).not.toContain('h-8');
    expect(list).not.toContain('px-3');
  });
});
