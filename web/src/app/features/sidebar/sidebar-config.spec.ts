import { TestBed } from '@angular/core/testing';

import { HLM_SIDEBAR_DEFAULTS, injectHlmSidebarConfig, provideHlmSidebarConfig } from './sidebar-config';

describe('sidebar settings', () => {
  afterEach(() => TestBed.resetTestingModule());

  it('reads the defaults without a provider', () => {
    expect(TestBed.runInInjectionContext(() => injectHlmSidebarConfig())).toEqual({
      sidebarWidth: '16rem',
      sidebarWidthMobile: '18rem',
      sidebarWidthIcon: '3rem',
      sidebarCookieName: 'sidebar_state',
      sidebarCookieMaxAge: 604_800,
      sidebarKeyboardShortcut: 'b',
      mobileBreakpoint: '768px',
    });
  });

  it('merges the values a provider gives over the defaults', () => {
    TestBed.configureTestingModule({ providers: [provideHlmSidebarConfig({ sidebarWidth: '20rem', sidebarKeyboardShortcut: 'k' })] });
    expect(TestBed.runInInjectionContext(() => injectHlmSidebarConfig())).toEqual({
      ...HLM_SIDEBAR_DEFAULTS,
      sidebarWidth: '20rem',
      sidebarKeyboardShortcut: 'k',
    });
  });
});
