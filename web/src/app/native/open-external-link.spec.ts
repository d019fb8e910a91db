import { flush, installFakeDesktop } from '../../testing/fake-desktop';
import { openExternalLink } from './open-external-link';

describe('openExternalLink', () => {
  let opened: unknown[][];
  beforeEach(() => {
    opened = [];
    vi.spyOn(window, 'open').mockImplementation((...a: unknown[]) => (opened.push(a), null));
  });

  it.each([
    ['https://wexly.to/a', 'https://wexly.to/a'],
    ['/docs', `${location.origin}/docs`],
    ['', null],
    ['javascript:alert(1)', null],
    ['mailto:x@y.z', 'mailto:x@y.z'],
    ['file:///etc/passwd', null],
  ])('on the web %j opens %j in a new context without opener', async (address, expected) => {
    await openExternalLink(address);
    expect(opened).toEqual(expected ? [[expected, '_blank', 'noopener,noreferrer']] : []);
  });

  it('on the desktop goes through the shell, and falls back when the shell fails', async () => {
    const fake = installFakeDesktop({ open_url_external: null });
    try {
      await openExternalLink('https://wexly.to/x');
      expect([fake.callsOf('open_url_external'), opened]).toEqual([[{ url: 'https://wexly.to/x' }], []]);
      fake.answers['open_url_external'] = () => Promise.reject('no browser');
      await openExternalLink('https://wexly.to/y');
      await flush();
      expect(opened).toEqual([['https://wexly.to/y', '_blank', 'noopener,noreferrer']]);
    } finally {
      fake.uninstall();
    }
  });
});
