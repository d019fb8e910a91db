import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';

import { SessionManager } from '../../../auth/session-manager';
import { AuthStore } from '../../../stores/auth.store';
import { SessionSwitcher, RELOAD_AFTER_SWITCH_MS } from './session-switcher.component';

const account = (over: Record<string, unknown>) => ({ slot: 0, active: false, provisionedLocally: true, current: false, ...over });

function setup(accounts: Record<string, unknown>[], max = 5, switchResult: Promise<'ok' | 'reauth_required'> = Promise.resolve('ok')) {
  const roster = {
    accounts: signal(accounts),
    maxAccounts: signal(max),
    canAddAccount: signal(accounts.length < max),
    loadAccounts: vi.fn(async () => accounts),
    switchToSlot: vi.fn(() => switchResult),
    reauthSlot: vi.fn(),
    provisionAndSwitchTo: vi.fn(),
    logoutAccount: vi.fn(() => true),
    buildAddAccountUrl: vi.fn(() => '/api/bff/auth/login?add_account=1'),
  };
  TestBed.configureTestingModule({
    providers: [{ provide: SessionManager, useValue: roster }, { provide: AuthStore, useValue: { logout: vi.fn(), logoutAll: vi.fn() } }],
  });
  const fixture = TestBed.createComponent(SessionSwitcher);
  fixture.componentRef.setInput('lang', 'en');
  fixture.detectChanges();
  const switcher = fixture.componentInstance;
  const reload = vi.fn();
  switcher.reload = reload;
  return { fixture, switcher, roster, reload, el: fixture.nativeElement as HTMLElement };
}

describe('session switcher', () => {
  afterEach(() => {
    TestBed.resetTestingModule();
    document.querySelectorAll('.auth-switch-transition').forEach((n) => n.remove());
    vi.useRealTimers();
  });

  it('lists the accounts and says when the roster is full', () => {
    const many = Array.from({ length: 5 }, (_, i) => account({ slot: i, sub: `u${i}`, email: `u${i}@x.test`, active: i === 0 }));
    const { el } = setup([...many.slice(0, 4), account({ slot: -1, userId: 'other', provisionedLocally: false })]);
    expect(el.querySelectorAll('[data-testid="session-item"]')).toHaveLength(5);
    expect(el.querySelector('[data-testid="session-switch-crossapp"]')?.textContent).toContain('Other app');
    expect(el.querySelector('[data-testid="add-account-max"]')?.textContent).toContain('Maximum of 5 accounts reached');
    expect(el.querySelector('[data-testid="add-account"]')).toBeNull();
    expect(el.querySelector('[data-testid="sign-out-all"]')).not.toBeNull();
    TestBed.resetTestingModule();
    const nameless = setup([account({ slot: 3 })]).el;
    expect(nameless.textContent).toContain('Account');
    expect(nameless.textContent).toContain('?');
  });

  it('reloads 350 ms after a switch, hands over on reauth, and resets on failure', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout'] });
    const target = account({ slot: 2, sub: 's2', name: '<b>&x', email: 'b@x.test' });
    let s = setup([account({ slot: 1, active: true, sub: 's1' }), target]);
    await s.switcher.switchTo(target as never);
    expect(s.roster.switchToSlot).toHaveBeenCalledWith(2);
    expect(document.querySelector('.auth-switch-transition')?.textContent).toContain('<b>&x');
    vi.advanceTimersByTime(RELOAD_AFTER_SWITCH_MS - 1);
    expect(s.reload).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(s.reload).toHaveBeenCalledTimes(1);
    TestBed.resetTestingModule();

    s = setup([target], 5, Promise.resolve('reauth_required'));
    await s.switcher.switchTo(target as never);
    expect(s.roster.reauthSlot).toHaveBeenCalledWith(2);
    TestBed.resetTestingModule();

    s = setup([target], 5, Promise.reject(new Error('nope')));
    await s.switcher.switchTo(target as never);
    expect(document.querySelector('.auth-switch-transition')).toBeNull();
    s.fixture.detectChanges();
    expect(s.el.querySelector('[data-testid="switch-overlay"]')).toBeNull();
  });

  it('provisions an account known only to another application', async () => {
    const other = account({ slot: -1, userId: 'u-7', provisionedLocally: false });
    const s = setup([other]);
    await s.switcher.switchTo(other as never);
    expect(s.roster.provisionAndSwitchTo).toHaveBeenCalledWith('u-7');
    expect(s.roster.switchToSlot).not.toHaveBeenCalled();
  });
});
