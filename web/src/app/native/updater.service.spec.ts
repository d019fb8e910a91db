import { TestBed } from '@angular/core/testing';

import { flush, installFakeDesktop, type FakeDesktop } from '../../testing/fake-desktop';
import { I18n } from '../i18n/i18n';
import { DialogService } from '../shell/dialog.service';
import { ToastService } from '../shell/toast.service';
import { NativeBridge } from './native-bridge';
import { Updater } from './updater.service';

describe('Updater', () => {
  let fake: FakeDesktop;
  beforeEach(() => {
    fake = installFakeDesktop({ check_for_updates: false, download_and_install_update: null });
    TestBed.inject(I18n).setLocale('en');
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
  });
  afterEach(() => {
    fake.uninstall();
    vi.useRealTimers();
  });

  it('checks once, 3 s after start', async () => {
    vi.useFakeTimers();
    await TestBed.inject(Updater).init();
    await vi.advanceTimersByTimeAsync(2_999);
    expect(fake.callsOf('check_for_updates')).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(fake.callsOf('check_for_updates')).toHaveLength(1);
  });

  it('a failed subscription is logged with its prefix and the check still runs', async () => {
    vi.useFakeTimers();
    vi.spyOn(TestBed.inject(NativeBridge), 'listen').mockRejectedValue(new Error('no event service'));
    await TestBed.inject(Updater).init();
    expect(console.error).toHaveBeenCalledWith('[Updater] failed to register listener updater://available', expect.any(Error));
    await vi.advanceTimersByTimeAsync(3_000);
    expect(fake.callsOf('check_for_updates')).toHaveLength(1);
  });

  it('shows one prompt for two announcements and keeps the newer version', async () => {
    const updater = TestBed.inject(Updater);
    const dialogs = TestBed.inject(DialogService);
    await updater.init({ autoCheck: false });
    fake.emit('updater://available', { version: '2.0.0', notes: 'n', pub_date: null });
    await flush();
    const first = dialogs.confirmOptions();
    fake.emit('updater://available', { version: '2.0.1', notes: null, pub_date: null });
    await flush();
    expect(dialogs.confirmOptions()).toBe(first);
    expect(first).toEqual({
      title: 'Update available',
      message: 'Wexly v2.0.0 is ready to install. The app will restart to finish installing.',
      confirmText: 'Install & Restart',
      cancelText: 'Later',
    });
    expect(updater.available()).toEqual({ version: '2.0.1', notes: null });
  });

  it('installs on confirm and leaves a lasting toast', async () => {
    const updater = TestBed.inject(Updater);
    await updater.init({ autoCheck: false });
    fake.emit('updater://available', { version: '2.0.0', notes: null });
    await flush();
    TestBed.inject(DialogService).confirmDialogResult(true);
    await flush(10);
    expect(fake.callsOf('download_and_install_update')).toHaveLength(1);
    const toasts = TestBed.inject(ToastService).toasts();
    expect(toasts.map((t) => [t.severity, t.message, t.duration])).toEqual([
      ['info', 'Downloading update…', 5000],
      ['success', 'Restart to install', 0],
    ]);
    expect(updater.installing()).toBe(false);
  });

  it('reports a failed installation', async () => {
    fake.answers['download_and_install_update'] = () => Promise.reject('Download request failed');
    const updater = TestBed.inject(Updater);
    await updater.init({ autoCheck: false });
    fake.emit('updater://available', { version: '2.0.0', notes: null });
    await flush();
    TestBed.inject(DialogService).confirmDialogResult(true);
    await flush(10);
    expect(TestBed.inject(ToastService).toasts().at(-1)).toMatchObject({ severity: 'error', message: 'Update check failed' });
  });
});
