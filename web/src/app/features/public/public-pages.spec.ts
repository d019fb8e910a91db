import { signal, type Type } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { provideRouter } from '@angular/router';

import { AuthService } from '../../auth/auth.service';
import { en } from '../../i18n/en';
import { fr } from '../../i18n/fr';
import { I18n } from '../../i18n/i18n';
import { lookup } from '../../i18n/translate';
import { BrainPage } from './brain/brain-page';
import { DocsPage } from './docs/docs-page';
import { DownloadPage } from './download/download-page';
import { LandingPage } from './landing/landing-page';

const ADMIN_TOKEN = `h.${btoa(JSON.stringify({ platformRole: 'platform_admin' }))}.s`;

/** Renders a page with a stubbed session and records every dictionary key its templates ask for. */
async function render<T>(page: Type<T>, { token = null as string | null } = {}) {
  sessionStorage.setItem('sso_probe_done', '1');
  TestBed.configureTestingModule({
    providers: [
      provideRouter([]),
      {
        provide: AuthService,
        useValue: { isNative: false, ssoChecked: signal(true), isAuthenticated: signal(false), getAccessToken: () => token },
      },
    ],
  });
  const i18n = TestBed.inject(I18n);
  const keys = new Set<string>();
  const t = i18n.t.bind(i18n);
  vi.spyOn(i18n, 't').mockImplementation((key, params) => {
    keys.add(key);
    return t(key, params);
  });
  const fixture = TestBed.createComponent(page);
  fixture.autoDetectChanges();
  await fixture.whenStable();
  await new Promise((r) => setTimeout(r, 0));
  await fixture.whenStable();
  return { fixture, keys, i18n, el: fixture.nativeElement as HTMLElement };
}

const missing = (keys: Set<string>) => [...keys].filter((k) => lookup(en, k) === undefined || lookup(fr, k) === undefined);

describe('public pages', () => {
  afterEach(() => TestBed.resetTestingModule());

  it('landing: every key its template reads exists in both languages, every gallery tab included', async () => {
    const { fixture, keys, el } = await render(LandingPage);
    expect(el.querySelector('[data-testid=hero-signup]')).not.toBeNull();
    for (const tab of Array.from(el.querySelectorAll<HTMLButtonElement>('[role=tab]'))) {
      tab.click();
      await fixture.whenStable();
    }
    expect(keys.size).toBeGreaterThan(150);
    expect(missing(keys)).toEqual([]);
  });

  it.each([
    ['download', DownloadPage],
    ['documentation', DocsPage],
  ] as const)('%s: every key its template reads exists in both languages', async (_name, page) => {
    const { keys, i18n, fixture } = await render(page as Type<unknown>);
    i18n.setLocale('fr');
    await fixture.whenStable();
    expect(keys.size).toBeGreaterThan(40);
    expect(missing(keys)).toEqual([]);
  });

  it.each([
    ['no token', null, false],
    ['a platform administrator', ADMIN_TOKEN, true],
  ])('documentation footer and agent guide for %s', async (_name, token, admin) => {
    const docs = await render(DocsPage, { token });
    expect(!!docs.el.querySelector('[data-testid=brain-link]')).toBe(admin);
    TestBed.resetTestingModule();
    const brain = await render(BrainPage, { token });
    expect(!!brain.el.querySelector('[data-testid=brain-not-found]')).toBe(!admin);
    expect(brain.el.textContent).toContain(admin ? 'Wexly Brain -- Agent Toolkit' : 'Page not found.');
    if (admin) expect(Array.from(brain.el.querySelectorAll('.doc-section'), (s) => s.id)).toEqual(['overview', 'mcp-tools', 'agent-skills', 'metadata', 'compiled-truth', 'cross-links', 'analytics', 'frontmatter']);
  });
});
