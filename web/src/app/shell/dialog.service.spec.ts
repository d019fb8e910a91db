import { TestBed } from '@angular/core/testing';

import { I18n } from '../i18n/i18n';
import { ConfirmDialog } from './confirm-dialog.component';
import { DialogService } from './dialog.service';
import { UiStore } from './ui.store';

describe('confirm dialog', () => {
  async function open(mobile = false, locale = 'en') {
    TestBed.inject(I18n).setLocale(locale);
    const fixture = TestBed.createComponent(ConfirmDialog);
    TestBed.inject(UiStore).setIsMobile(mobile);
    const answer = TestBed.inject(DialogService).confirm({ title: 'Delete?', message: 'Gone for good', variant: 'destructive' });
    await fixture.whenStable();
    return { fixture, answer, el: fixture.nativeElement as HTMLElement };
  }

  it('shows the defaults and settles once', async () => {
    const { fixture, answer, el } = await open();
    expect(el.textContent).toContain('Delete?');
    expect(el.querySelector('[data-testid=confirm-ok]')?.textContent?.trim()).toBe('Confirm');
    expect(el.querySelector('[data-testid=confirm-cancel]')?.textContent?.trim()).toBe('Cancel');
    (el.querySelector('[data-testid=confirm-ok]') as HTMLButtonElement).click();
    TestBed.inject(DialogService).confirmDialogResult(false);
    expect(await answer).toBe(true);
    await fixture.whenStable();
    expect(el.querySelector('[role=alertdialog]')).toBeNull();
  });

  it('names the buttons a caller leaves unnamed in the page language', async () => {
    const { el } = await open(false, 'fr');
    expect(el.querySelector('[data-testid=confirm-ok]')?.textContent?.trim()).toBe('Confirmer');
    expect(el.querySelector('[data-testid=confirm-cancel]')?.textContent?.trim()).toBe('Annuler');
    expect(el.querySelector('button[aria-label]')?.getAttribute('aria-label')).toBe('Fermer');
    TestBed.inject(DialogService).confirmDialogResult(false);
  });

  it.each([
    ['Enter', true],
    ['Escape', false],
  ])('%s answers %s', async (key, result) => {
    const { answer } = await open();
    document.dispatchEvent(new KeyboardEvent('keydown', { key }));
    expect(await answer).toBe(result);
  });

  it('a backdrop click cancels', async () => {
    const { answer, el } = await open();
    (el.querySelector('[data-testid=confirm-backdrop]') as HTMLElement).click();
    expect(await answer).toBe(false);
  });

  it('on a phone is a sheet that cancels when dragged down past half its height', async () => {
    const { answer, el } = await open(true);
    expect(el.querySelector('.wexly-sheet')).not.toBeNull();
    const handle = el.querySelector('[data-testid=sheet-handle]') as HTMLElement;
    const pointer = (type: string, clientY: number) =>
      handle.dispatchEvent(Object.assign(new MouseEvent(type, { clientY, bubbles: true }), { pointerId: 1 }));
    pointer('pointerdown', 100);
    pointer('pointermove', 600);
    pointer('pointerup', 900);
    expect(await answer).toBe(false);
  });

  it('a second confirm takes the dialog over and the first caller gets false', async () => {
    const dialogs = TestBed.inject(DialogService);
    const first = dialogs.confirm({ title: 'one' });
    const second = dialogs.confirm({ title: 'two' });
    expect(await first).toBe(false);
    dialogs.confirmDialogResult(true);
    expect(await second).toBe(true);
  });
});
