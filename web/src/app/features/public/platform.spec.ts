import { diskImageUrl, isMacVisitor } from './platform';

describe('platform constants', () => {
  it.each([
    ['Safari on macOS', { userAgent: 'Mozilla/5.0 (Macintosh; Intel Mac OS X 14_5) AppleWebKit/605.1.15 Safari/605.1.15' }, true],
    ['iPhone', { userAgent: 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) Mobile/15E148' }, true],
    ['iPad', { userAgent: 'Mozilla/5.0 (iPad; CPU OS 16_6 like Mac OS X) Mobile/15E148' }, true],
    ['Windows', { userAgent: 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) Chrome/120.0' }, false],
    ['Linux', { userAgent: 'Mozilla/5.0 (X11; Linux x86_64) Chrome/120.0' }, false],
    ['no user agent, Mac platform', { userAgent: '', platform: 'MacIntel' }, true],
    ['no user agent, Windows platform', { userAgent: '', platform: 'Win32' }, false],
    ['outside a browser', undefined, false],
  ])('Mac visitor: %s', (_name, nav, expected) => {
    expect(isMacVisitor(nav)).toBe(expected);
  });

  it('builds the Apple Silicon image address from the release base, with or without its trailing slash', () => {
    for (const base of ['https://rel.example/wexly', 'https://rel.example/wexly/']) {
      expect(diskImageUrl('0.4.1', base)).toBe('https://rel.example/wexly/darwin/aarch64/0.4.1/Wexly_0.4.1_aarch64.dmg');
    }
  });
});
