import { isDesktopRuntime, isIosRuntime, runtimeKind } from './runtime';

const ios = (answer: boolean | (() => boolean)) => ({
  __WEXLY_IOS__: { isNativePlatform: typeof answer === 'function' ? answer : () => answer },
});

describe('runtime kind', () => {
  it.each([
    ['the bridge object', { __DESKTOP_INTERNALS__: {} }, 'desktop'],
    ['the second bridge object', { __DESKTOP__: {} }, 'desktop'],
    ['the metadata object', { __DESKTOP_METADATA__: {} }, 'desktop'],
    ['the marker flag', { isDesktopShell: true }, 'desktop'],
    ['a desktop: page', { location: { protocol: 'desktop:' } }, 'desktop'],
    ['desktop beats iOS', { __DESKTOP__: {}, ...ios(true) }, 'desktop'],
    ['native iOS', ios(true), 'ios'],
    ['iOS runtime in a browser', ios(false), 'web'],
    ['a throwing iOS test', ios(() => { throw new Error('x'); }), 'web'],
    ['a plain page', { location: { protocol: 'https:' } }, 'web'],
    ['a page whose location throws', 'throwing-location', 'web'],
  ])('%s → %s', (_, given, kind) => {
    const win =
      given === 'throwing-location'
        ? Object.defineProperty({}, 'location', { get: () => { throw new Error('x'); } })
        : given;
    expect(runtimeKind(win as never)).toBe(kind);
  });

  it('is web without a window', () => {
    expect([isDesktopRuntime(undefined), isIosRuntime(undefined)]).toEqual([false, false]);
  });
});
