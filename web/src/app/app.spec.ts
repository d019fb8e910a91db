import { TestBed } from '@angular/core/testing';
import { provideRouter } from '@angular/router';

import { flush, installFakeDesktop } from '../testing/fake-desktop';
import { App } from './app';

describe('App', () => {
  it('hosts the drag strip, the dialogs and the toasts, and no drop overlay in a browser', async () => {
    TestBed.configureTestingModule({ imports: [App], providers: [provideRouter([])] });
    const fixture = TestBed.createComponent(App);
    await fixture.whenStable();
    const el = fixture.nativeElement as HTMLElement;
    expect(el.querySelector('.desktop-mac-drag-strip')?.hasAttribute('data-desktop-drag-region')).toBe(true);
    expect(el.querySelectorAll('app-confirm-dialog, app-toast, app-keyboard-accessory')).toHaveLength(3);
    expect(el.querySelector('[role=status][aria-live=polite]')).not.toBeNull();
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
