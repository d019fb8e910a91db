import { TestBed } from '@angular/core/testing';

import { flush, installFakeDesktop, type FakeDesktop } from '../../testing/fake-desktop';
import { NetworkService } from './network.service';

describe('NetworkService on the desktop', () => {
  let fake: FakeDesktop;
  let answer: unknown;
  beforeEach(() => {
    vi.useFakeTimers();
    answer = false;
    fake = installFakeDesktop({ check_connectivity: () => answer });
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  });
  afterEach(() => {
    fake.uninstall();
    vi.useRealTimers();
  });

  it('asks at start, follows the shell event and polls every 30 s, keeping the flag on failures', async () => {
    const network = TestBed.inject(NetworkService);
    await network.init();
    expect(network.isOnline()).toBe(false);
    fake.emit('connectivity://changed', true);
    expect(network.isOnline()).toBe(true);
    fake.answers['check_connectivity'] = () => Promise.reject('client');
    await vi.advanceTimersByTimeAsync(30_000);
    expect(network.isOnline()).toBe(true);
    fake.answers['check_connectivity'] = false;
    await vi.advanceTimersByTimeAsync(30_000);
    expect(network.isOnline()).toBe(false);
    expect(fake.callsOf('check_connectivity')).toHaveLength(3);
  });

  it('a second init does nothing; dispose stops polling', async () => {
    const network = TestBed.inject(NetworkService);
    await network.init();
    await network.init();
    expect(fake.listenerCount('connectivity://changed')).toBe(1);
    network.dispose();
    await vi.advanceTimersByTimeAsync(90_000);
    await flush();
    expect(fake.callsOf('check_connectivity')).toHaveLength(1);
    expect(fake.listenerCount('connectivity://changed')).toBe(0);
  });
});
