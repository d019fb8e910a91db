import { TestBed } from '@angular/core/testing';

import { installFakeDesktop, type FakeDesktop } from '../../testing/fake-desktop';
import { NativeBridge } from './native-bridge';

describe('NativeBridge outside the desktop', () => {
  it('does nothing, and refuses only to store secrets', async () => {
    const bridge = TestBed.inject(NativeBridge);
    expect(await bridge.isDesktop()).toBe(false);
    expect(await bridge.invoke('quit_app')).toBeUndefined();
    const unlisten = await bridge.listen('menu://help', () => undefined);
    expect(() => unlisten()).not.toThrow();
    expect(await bridge.getAppVersion()).toBe('');
    expect(await bridge.checkForUpdates()).toBe(false);
    expect(await bridge.getDeepLinkCurrent()).toEqual([]);
    expect(await bridge.secureStorageGet('s', 'a')).toBeNull();
    await expect(bridge.secureStorageSet('s', 'a', 'v')).rejects.toThrow('Desktop secure storage is unavailable');
  });
});

describe('NativeBridge on the desktop', () => {
  let fake: FakeDesktop;
  beforeEach(() => (fake = installFakeDesktop()));
  afterEach(() => fake.uninstall());

  it.each([
    ['a non-empty text', 'Command nope not found', 'Command nope not found'],
    ['a blank text', '  ', 'Native command failed: quit_app'],
    ['no reason', undefined, 'Native command failed: quit_app'],
    ['an object', { code: 1 }, 'Native command failed: quit_app'],
  ])('a command failing with %s rejects with %j', async (_, reason, message) => {
    fake.answers['quit_app'] = () => Promise.reject(reason);
    await expect(TestBed.inject(NativeBridge).invoke('quit_app')).rejects.toThrow(message);
  });

  it('passes an Error through unchanged', async () => {
    const error = new Error('disk full');
    fake.answers['secure_storage_set'] = () => Promise.reject(error);
    await expect(TestBed.inject(NativeBridge).secureStorageSet('s', 'a', 'v')).rejects.toBe(error);
  });

  it('sends the arguments and reads the answers', async () => {
    fake.answers = { get_app_version: '0.4.1', drain_deep_links: ['wexly://callback?a=1', 7], secure_storage_get: 'tok' };
    const bridge = TestBed.inject(NativeBridge);
    expect(await bridge.getAppVersion()).toBe('0.4.1');
    expect(await bridge.getDeepLinkCurrent()).toEqual(['wexly://callback?a=1']);
    expect(await bridge.secureStorageGet('svc', 'acct')).toBe('tok');
    expect(fake.callsOf('secure_storage_get')).toEqual([{ service: 'svc', account: 'acct' }]);
  });

  it('swallows window command failures, rethrows an external-open failure', async () => {
    fake.answers['open_url_external'] = () => Promise.reject('no browser');
    const bridge = TestBed.inject(NativeBridge);
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await expect(bridge.showWindow()).resolves.toBeUndefined();
    await expect(bridge.openExternal('https://wexly.to')).rejects.toThrow('no browser');
    expect(console.error).toHaveBeenCalledWith('[NativeBridge] show_window failed', expect.anything());
  });

  it('refuses to hand non-web addresses to the system opener', async () => {
    fake.answers['open_url_external'] = null;
    const bridge = TestBed.inject(NativeBridge);
    await expect(bridge.openExternal('file:///etc/passwd')).rejects.toThrow('refused to open URL with scheme file');
    await bridge.openExternal('mailto:team@wexly.to');
    expect(fake.callsOf('open_url_external')).toEqual([{ url: 'mailto:team@wexly.to' }]);
  });

  it('delivers event payloads to listeners until unlistened', async () => {
    const seen: unknown[] = [];
    const unlisten = await TestBed.inject(NativeBridge).listen('connectivity://changed', (p) => seen.push(p));
    fake.emit('connectivity://changed', false);
    unlisten();
    fake.emit('connectivity://changed', true);
    expect(seen).toEqual([false]);
  });
});
