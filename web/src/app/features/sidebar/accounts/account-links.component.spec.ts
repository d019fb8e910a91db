import { TestBed } from '@angular/core/testing';

import { IDP_WEB_URL } from '../../../app.config';
import { installFakeDesktop, type FakeDesktop } from '../../../../testing/fake-desktop';
import { AccountLinks } from './account-links.component';

describe('account links', () => {
  let desktop: FakeDesktop;
  beforeEach(() => {
    desktop = installFakeDesktop({ open_url_external: null });
    TestBed.configureTestingModule({ providers: [{ provide: IDP_WEB_URL, useValue: 'https://id.test//' }] });
  });
  afterEach(() => {
    desktop.uninstall();
    TestBed.resetTestingModule();
  });

  it.each([
    ['fr', 'Mon compte', 'Ma société'],
    ['en', 'My account', 'My company'],
  ])('in %s reads %s and %s, and opens the identity pages outside the window', async (lang, account, company) => {
    const fixture = TestBed.createComponent(AccountLinks);
    fixture.componentRef.setInput('lang', lang);
    fixture.detectChanges();
    const el = fixture.nativeElement as HTMLElement;
    const [mine, ours] = Array.from(el.querySelectorAll('button'));
    expect(mine.textContent?.trim()).toBe(account);
    expect(ours.textContent?.trim()).toBe(company);
    ours.click();
    mine.click();
    await vi.waitFor(() =>
      expect(desktop.callsOf('open_url_external')).toEqual([{ url: 'https://id.test/account/company' }, { url: 'https://id.test/account' }]),
    );
  });
});
