import { inject, InjectionToken, type Provider } from '@angular/core';

/** The sidebar's layout settings. */
export interface HlmSidebarConfig {
  readonly sidebarWidth: string;
  readonly sidebarWidthMobile: string;
  readonly sidebarWidthIcon: string;
  readonly sidebarCookieName: string;
  /** Seconds. */
  readonly sidebarCookieMaxAge: number;
  readonly sidebarKeyboardShortcut: string;
  readonly mobileBreakpoint: string;
}

export const HLM_SIDEBAR_DEFAULTS: HlmSidebarConfig = Object.freeze({
  sidebarWidth: '16rem',
  sidebarWidthMobile: '18rem',
  sidebarWidthIcon: '3rem',
  sidebarCookieName: 'sidebar_state',
  sidebarCookieMaxAge: 604_800,
  sidebarKeyboardShortcut: 'b',
  mobileBreakpoint: '768px',
});

const HLM_SIDEBAR_CONFIG = new InjectionToken<HlmSidebarConfig>('HLM_SIDEBAR_CONFIG');

/** Provides the sidebar settings: the values given, over the defaults. */
export function provideHlmSidebarConfig(values: Partial<HlmSidebarConfig> = {}): Provider {
  return { provide: HLM_SIDEBAR_CONFIG, useValue: Object.freeze({ ...HLM_SIDEBAR_DEFAULTS, ...values }) };
}

/** The provided settings, or the defaults where nothing was provided. */
export function injectHlmSidebarConfig(): HlmSidebarConfig {
  return inject(HLM_SIDEBAR_CONFIG, { optional: true }) ?? HLM_SIDEBAR_DEFAULTS;
}
