import { TestBed } from '@angular/core/testing';

import { flush, installFakeDesktop, type FakeDesktop } from '../../testing/fake-desktop';
import { WINDOW_EVENTS } from './desktop-api';
import { Fullscreen } from './fullscreen.service';

describe('Fullscreen', () => {
  let fake: FakeDesktop;
  let fullscreen: boolean;

  beforeEach(() => {
    fullscreen = false;
    fake = installFakeDesktop({ 'window|is_fullscreen': () => fullscreen, set_macos_toolbar: null });
    vi.spyOn(console, 'info').mockImplementation(() => undefined);
  });
  afterEach(() => {
    fake.uninstall();
    document.documentElement.removeAttribute('data-fullscreen');
  });

  it('calls set_macos_toolbar only when the state changes', async () => {
    await TestBed.inject(Fullscreen).init();
    expect(fake.callsOf('set_macos_toolbar')).toEqual([{ attached: true }]);

    fake.emit(WINDOW_EVENTS.moved, 'main');
    fake.emit(WINDOW_EVENTS.focusChanged, { label: 'main', focused: true });
    await flush(10);
    expect(fake.callsOf('set_macos_toolbar')).toHaveLength(1);

    fullscreen = true;
    fake.emit(WINDOW_EVENTS.resized, 'main');
    await flush(10);
    expect(document.documentElement.getAttribute('data-fullscreen')).toBe('true');

    fullscreen = false;
    fake.emit(WINDOW_EVENTS.resized, 'main');
    await flush(10);
    expect(document.documentElement.hasAttribute('data-fullscreen')).toBe(false);
    expect(fake.callsOf('set_macos_toolbar')).toEqual([{ attached: true }, { attached: false }, { attached: true }]);
  });

  it('ignores a failing state query and events of other windows', async () => {
    await TestBed.inject(Fullscreen).init();
    fake.answers['window|is_fullscreen'] = () => Promise.reject('gone');
    fake.emit(WINDOW_EVENTS.resized, 'main');
    await flush(10);
    fullscreen = true;
    fake.answers['window|is_fullscreen'] = () => fullscreen;
    fake.emit(WINDOW_EVENTS.resized, 'other');
    await flush(10);
    expect(fake.callsOf('set_macos_toolbar')).toHaveLength(1);
  });
});

describe('Fullscreen with page events only', () => {
  it('follows the page resize when the shell sends no window events, calling the toolbar once per change', async () => {
    let fullscreen = false;
    const fake = installFakeDesktop({ 'window|is_fullscreen': () => fullscreen, set_macos_toolbar: null });
    vi.spyOn(console, 'info').mockImplementation(() => undefined);
    try {
      await TestBed.inject(Fullscreen).init();
      fullscreen = true;
      window.dispatchEvent(new Event('resize'));
      window.dispatchEvent(new Event('resize'));
      fake.emit(WINDOW_EVENTS.resized, 'main');
      await flush(20);
      expect(fake.callsOf('set_macos_toolbar')).toEqual([{ attached: true }, { attached: false }]);
    } finally {
      fake.uninstall();
      document.documentElement.removeAttribute('data-fullscreen');
    }
  });
});
