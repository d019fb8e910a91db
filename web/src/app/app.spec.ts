import { TestBed } from '@angular/core/testing';
import { provideRouter, Router } from '@angular/router';

import { flush, installFakeDesktop } from '../testing/fake-desktop';
import { App } from './app';

describe('App', () => {
  it('hosts the drag strip at once, the dialogs and the toasts once the first screen has painted, and no drop overlay in a browser', async () => {
    TestBed.configureTestingModule({ imports: [App], providers: [provideRouter([])] });
    await TestBed.compileComponents();
    const fixture = TestBed.createComponent(App);
    await fixture.whenStable();
    const el = fixture.nativeElement as HTMLElement;
    const hosts = () => el.querySelectorAll('app-confirm-dialog, app-toast, app-keyboard-accessory');
    expect(el.querySelector('.desktop-mac-drag-strip')?.hasAttribute('data-desktop-drag-region')).toBe(true);
    expect(el.querySelector('[role=status][aria-live=polite]')).not.toBeNull();
    expect(hosts()).toHaveLength(0);
    await TestBed.inject(Router).navigateByUrl('/');
    await vi.waitFor(async () => {
      await fixture.whenStable();
      expect(hosts()).toHaveLength(3);
    });
    expect(el.querySelector('[data-testid=drop-overlay]')).toBeNull();
  });

  it('on the desktop shows the drop overlay while files hover over the window', async () => {
    const fake = installFakeDesktop({
      check_connectivity: true,
      drain_deep_links: [],
      check_for_updates: false,
      'window|is_fullscreen': false,
      set_macos_toolbar: null,
    });
    try {
      TestBed.configureTestingModule({ imports: [App], providers: [provideRouter([])] });
      await TestBed.compileComponents();
      const fixture = TestBed.createComponent(App);
      await fixture.whenStable();
      await flush(20);
      fake.emit('files://drag-over');
      await fixture.whenStable();
      const el = fixture.nativeElement as HTMLElement;
      expect(el.querySelector('[data-testid=drop-overlay]')?.textContent).toContain('Drop files to import');
      expect(el.textContent).toContain('Markdown, text, or JSON');
      fake.emit('files://drag-leave');
      await fixture.whenStable();
      expect(el.querySelector('[data-testid=drop-overlay]')).toBeNull();
      fixture.destroy();
    } finally {
      fake.uninstall();
    }
  });
});
