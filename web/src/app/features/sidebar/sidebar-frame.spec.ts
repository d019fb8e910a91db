import { Component, output } from '@angular/core';
import { TestBed } from '@angular/core/testing';

import { I18n } from '../../i18n/i18n';
import { UiStore } from '../../shell/ui.store';
import { SidebarFrame } from './sidebar-frame.component';
import { SidebarPanel } from './sidebar-panel.component';

/** The real panel needs the whole signed-in app; the frame only places it and listens for its dismissal. */
@Component({ selector: 'app-sidebar-panel', template: '' })
class PanelStub {
  readonly dismissed = output<void>();
}

@Component({
  imports: [SidebarFrame],
  template: `<app-sidebar-frame heading="Sync" [scrolls]="true" menuTestId="menu" sidebarTestId="side" contentTestId="page"><p data-testid="body">content</p></app-sidebar-frame>`,
})
class Host {}

function render(mobile: boolean) {
  TestBed.overrideComponent(SidebarFrame, { remove: { imports: [SidebarPanel] }, add: { imports: [PanelStub] } });
  TestBed.inject(I18n).setLocale('fr');
  TestBed.inject(UiStore).setIsMobile(mobile);
  const fixture = TestBed.createComponent(Host);
  fixture.detectChanges();
  const el = fixture.nativeElement as HTMLElement;
  const q = (id: string) => el.querySelector<HTMLElement>(`[data-testid="${id}"]`);
  return { fixture, el, q };
}

describe('SidebarFrame', () => {
  it('on wide screens keeps the sidebar in its rail and marks the scrolling page for the status-bar tap', () => {
    const { fixture, q } = render(false);
    const ui = TestBed.inject(UiStore);
    expect(q('side')?.style.width).toBe(`${ui.sidebarWidth()}px`);
    expect(q('menu')).toBeNull();
    expect(q('page')?.hasAttribute('data-active-scroller')).toBe(true);
    expect(q('page')?.contains(q('body'))).toBe(true);
    ui.togglePanels();
    fixture.detectChanges();
    expect(q('side')?.style.width).toBe('0px');
  });

  it('on phones swaps the page for the sidebar behind the menu button until the sidebar is dismissed', () => {
    const { fixture, el, q } = render(true);
    expect(q('side')).toBeNull();
    expect(q('menu')?.getAttribute('aria-label')).toBe('Ouvrir le menu');
    expect(q('page')?.textContent).toContain('Sync');

    q('menu')!.click();
    fixture.detectChanges();
    expect(q('side')).not.toBeNull();
    expect(q('page')).toBeNull();

    fixture.debugElement.query((d) => d.componentInstance instanceof PanelStub).componentInstance.dismissed.emit();
    fixture.detectChanges();
    expect(q('side')).toBeNull();
    expect(q('body')).not.toBeNull();
    expect(el.querySelector('[data-active-scroller]')).toBe(q('page'));
  });
});
