import { Component } from '@angular/core';
import { TestBed } from '@angular/core/testing';

import { UiIcon } from './icon.component';
import { ACCOUNT_ICONS, BASE_ICONS, childIconMap, mergeIconRecords, provideChildIcons, UI_ICON_MAP, UI_ICONS } from './icons';

@Component({
  imports: [UiIcon],
  template: `<ui-icon [name]="name" [label]="label" [size]="20" />`,
})
class Host {
  name = 'check';
  label: string | undefined;
}

async function render(name: string, label?: string) {
  const fixture = TestBed.createComponent(Host);
  fixture.componentInstance.name = name;
  fixture.componentInstance.label = label;
  await fixture.whenStable();
  return fixture.nativeElement.querySelector('ui-icon') as HTMLElement;
}

describe('ui-icon', () => {
  it('has the 39 base glyphs, each a single svg element', () => {
    expect(Object.keys(BASE_ICONS)).toHaveLength(39);
    for (const svg of Object.values(BASE_ICONS)) expect(svg).toMatch(/^<svg [^>]*viewBox="[^"]+">.*<\/svg>$/);
  });

  it('draws a known glyph in its view box, hidden from assistive technology', async () => {
    const host = await render('check');
    const svg = host.querySelector('svg')!;
    expect([host.className, host.dataset['size'], host.dataset['icon'], host.getAttribute('aria-hidden')]).toEqual(['ui-icon', '20', 'check', 'true']);
    expect(svg.getAttribute('viewBox')).toBe('0 0 24 24');
    expect(svg.getAttribute('focusable')).toBe('false');
    expect(svg.querySelector('path')).not.toBeNull();
  });

  it('names a labelled glyph as an image', async () => {
    const host = await render('info', 'More');
    expect([host.getAttribute('role'), host.getAttribute('aria-label'), host.hasAttribute('aria-hidden')]).toEqual(['img', 'More', false]);
  });

  it.each([
    ['an unknown name', 'nope', {}],
    ['text that is not one svg', 'two', { two: '<svg></svg><svg></svg>' }],
    ['text that is not svg', 'div', { div: '<div>x</div>' }],
  ])('renders %s as an empty glyph on the default view box', async (_, name, record) => {
    TestBed.configureTestingModule({ providers: [{ provide: UI_ICONS, multi: true, useValue: record }] });
    const svg = (await render(name)).querySelector('svg')!;
    expect([svg.getAttribute('viewBox'), svg.innerHTML]).toEqual(['0 0 256 256', '']);
  });

  it('takes added glyphs from UI_ICONS, a later record winning, and keeps their view box', async () => {
    TestBed.configureTestingModule({
      providers: [
        { provide: UI_ICONS, multi: true, useValue: { star: '<svg viewBox="0 0 10 10"><circle r="1"/></svg>' } },
        { provide: UI_ICONS, multi: true, useValue: { star: '<svg><rect width="2"/></svg>', check: '<svg><g/></svg>' } },
      ],
    });
    const map = TestBed.inject(UI_ICON_MAP);
    expect(map['star']).toBe('<svg><rect width="2"/></svg>');
    expect(map['check']).toBe('<svg><g/></svg>');
    const svg = (await render('star')).querySelector('svg')!;
    expect(svg.getAttribute('viewBox')).toBe('0 0 256 256');
    expect(svg.querySelector('rect')).not.toBeNull();
  });

  it.each([
    ['<svg><SCRIPT>alert(1)</SCRIPT></svg>'],
    ['<svg><foreignObject/></svg>'],
    ['<svg><path onload="x()"/></svg>'],
    ['<svg><a href="JavaScript:x()"/></svg>'],
  ])('refuses an added glyph with active content: %s', (svg) => {
    expect(() => mergeIconRecords(BASE_ICONS, [{ bad: svg }])).toThrow(/« bad »/);
  });

  it('a child map keeps the parent glyph of the same name and is built once per parent', () => {
    const parent = mergeIconRecords(BASE_ICONS, []);
    const additions = { user: '<svg><circle r="2"/></svg>', check: '<svg><rect/></svg>' };
    const child = childIconMap(parent, additions);
    expect(child['user']).toBe(additions.user);
    expect(child['check']).toBe(parent['check']);
    expect(childIconMap(parent, additions)).toBe(child);
  });
});

describe('account glyphs', () => {
  it('a component providing them sees them beside the page map', async () => {
    @Component({
      imports: [UiIcon],
      providers: [provideChildIcons(ACCOUNT_ICONS)],
      template: `<ui-icon name="signOut" /><ui-icon name="check" />`,
    })
    class Account {}
    const fixture = TestBed.createComponent(Account);
    await fixture.whenStable();
    const [signOut, check] = Array.from(fixture.nativeElement.querySelectorAll('svg') as NodeListOf<SVGElement>);
    expect(signOut.innerHTML).not.toBe('');
    expect(check.innerHTML).not.toBe('');
  });
});
