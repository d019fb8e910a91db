import { TestBed } from '@angular/core/testing';
import { Router } from '@angular/router';

import { flush, installFakeDesktop, type FakeDesktop } from '../../testing/fake-desktop';
import { CapDeepLink, DeepLink } from './deep-link.service';

describe('DeepLink', () => {
  let navigate: ReturnType<typeof vi.fn>;
  let fake: FakeDesktop;

  beforeEach(() => {
    navigate = vi.fn().mockResolvedValue(true);
    TestBed.configureTestingModule({ providers: [{ provide: Router, useValue: { navigate } }] });
    fake = installFakeDesktop({ drain_deep_links: [] });
    vi.spyOn(console, 'info').mockImplementation(() => undefined);
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  });
  afterEach(() => {
    fake.uninstall();
    vi.useRealTimers();
  });

  it.each([
    ['to.wexly.desktop.oauth://callback?code=c&state=s', { code: 'c', state: 's' }],
    ['wexly://OAUTH/callback/?code=1', { code: '1' }],
    ['wexly://oauth-callback?code=2&code=3', { code: '3' }],
    ['wexly://callback/anything?x=y', { x: 'y' }],
    ['wexly://oauth/Callback?code=1', null],
    ['wexly://other?code=1', null],
    ['https://wexly.to/callback?code=1', null],
    ['not a url', null],
    ['', null],
  ])('%j routes to /callback with %j', async (url, params) => {
    await TestBed.inject(DeepLink).handleUrl(url);
    if (params) expect(navigate).toHaveBeenCalledWith(['/callback'], { queryParams: params });
    else expect(navigate).not.toHaveBeenCalled();
  });

  it('handles one link delivered twice within 5 s once, and again after 6 s', async () => {
    vi.useFakeTimers({ now: 1_000_000 });
    const links = TestBed.inject(DeepLink);
    const url = 'wexly://callback?code=c';
    await links.handleUrl(url);
    vi.setSystemTime(1_004_000);
    await links.handleUrl(url);
    expect(navigate).toHaveBeenCalledTimes(1);
    vi.setSystemTime(1_010_000);
    await links.handleUrl(url);
    expect(navigate).toHaveBeenCalledTimes(2);
  });

  it('subscribes before draining, so a link both queued and sent as an event navigates once', async () => {
    const url = 'to.wexly.desktop.oauth://callback?code=c&state=s';
    fake.answers['drain_deep_links'] = () => {
      expect(fake.listenerCount('wexly://deep-link')).toBe(1);
      fake.emit('wexly://deep-link', { url });
      return [url];
    };
    await TestBed.inject(DeepLink).init();
    await flush();
    expect(navigate).toHaveBeenCalledTimes(1);
  });
});

describe('DeepLink and the shell\'s pending queue', () => {
  it('a link sent as an event is taken out of the queue, so the next page load does not hand it over again', async () => {
    const navigate = vi.fn().mockResolvedValue(true);
    TestBed.configureTestingModule({ providers: [{ provide: Router, useValue: { navigate } }] });
    vi.spyOn(console, 'info').mockImplementation(() => undefined);
    // The shell queues every link it receives and also announces it to the listening page.
    const queue: string[] = [];
    const fake = installFakeDesktop({ drain_deep_links: () => queue.splice(0) });
    onTestFinished(() => fake.uninstall());
    await TestBed.inject(DeepLink).init();
    const url = 'to.wexly.desktop.oauth://callback?code=c&state=s';
    queue.push(url);
    fake.emit('wexly://deep-link', { url });
    await flush();
    expect(navigate).toHaveBeenCalledTimes(1);
    expect(queue).toEqual([]);

    // A reload: a new page drains the queue at start and finds nothing to send through /callback.
    TestBed.resetTestingModule();
    TestBed.configureTestingModule({ providers: [{ provide: Router, useValue: { navigate } }] });
    await TestBed.inject(DeepLink).init();
    await flush();
    expect(navigate).toHaveBeenCalledTimes(1);
  });
});

describe('CapDeepLink', () => {
  it.each([
    ['to.wexly.ios.oauth://callback?code=c', { code: 'c' }],
    ['https://wexly.to/oauth/native/callback/?code=d&state=s', { code: 'd', state: 's' }],
    ['wexly://callback?code=e', { code: 'e' }],
    ['wexly://oauth/callback/?code=f', { code: 'f' }],
    ['to.wexly.desktop.oauth://callback?code=g', null],
    ['https://evil.example/oauth/native/callback?code=h', null],
    ['wexly://oauth-callback?code=i', null],
  ])('%j routes to /callback with %j', async (url, params) => {
    const navigate = vi.fn().mockResolvedValue(true);
    TestBed.configureTestingModule({ providers: [{ provide: Router, useValue: { navigate } }] });
    await TestBed.inject(CapDeepLink).handleUrl(url);
    if (params) expect(navigate).toHaveBeenCalledWith(['/callback'], { queryParams: params });
    else expect(navigate).not.toHaveBeenCalled();
  });
});
