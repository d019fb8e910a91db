import { TestBed } from '@angular/core/testing';

import { permissionMessage, ToastService } from './toast.service';

describe('permission toasts', () => {
  it.each([
    ['Permission denied: canEditNotes', "You don't have permission to edit this note"],
    ['403 Permission denied: canManageRoles', "You don't have permission to manage roles in this project"],
    ['Permission denied: canFly', "You don't have permission to perform this action"],
    ['No access to this project', 'No access to this project'],
    ['Error: You do not have permission to share', 'Error: You do not have permission to share'],
    ['Requires editor role', 'Requires editor role'],
    ['anything else', "You don't have permission to perform this action"],
    ['', "You don't have permission to perform this action"],
  ])('%j shows %j', (text, shown) => {
    expect(permissionMessage(text)).toBe(shown);
  });

  it('is an error titled "Permission denied"', () => {
    const toasts = TestBed.inject(ToastService);
    toasts.showPermissionError('Permission denied: canDeleteNotes');
    expect(toasts.toasts()).toMatchObject([
      {
        severity: 'error',
        title: 'Permission denied',
        message: "You don't have permission to delete notes in this project",
      },
    ]);
  });

  it.each([
    [{ status: 403, error: { statusMessage: 'Permission denied: canEditSettings' } }, true, "You don't have permission to edit project settings"],
    [{ status: 403, error: { message: 'No access to this project' } }, true, 'No access to this project'],
    [{ status: 403, statusText: 'Forbidden', error: null }, true, "You don't have permission to perform this action"],
    [{ status: 500, error: { statusMessage: 'Permission denied: canEditNotes' } }, false, null],
    [new Error('boom'), false, null],
    [null, false, null],
  ])('handlePermissionError(%j) answers %s', (error, handled, shown) => {
    const toasts = TestBed.inject(ToastService);
    expect(toasts.handlePermissionError(error)).toBe(handled);
    expect(toasts.toasts().map((t) => t.message)).toEqual(shown ? [shown] : []);
  });
});

describe('toast lifetime', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('removes a toast after its duration and keeps one with duration 0', () => {
    const toasts = TestBed.inject(ToastService);
    toasts.info('short');
    const sticky = toasts.success('sticky', undefined, 0);
    vi.advanceTimersByTime(5000);
    expect(toasts.toasts().map((t) => t.message)).toEqual(['sticky']);
    vi.advanceTimersByTime(60_000);
    expect(toasts.toasts().map((t) => t.id)).toEqual([sticky]);
  });

  it('ignores an unknown id and dismisses a known one', () => {
    const toasts = TestBed.inject(ToastService);
    const id = toasts.warning('a');
    const before = toasts.toasts();
    toasts.dismiss('no-such-id');
    expect(toasts.toasts()).toBe(before);
    toasts.dismiss(id);
    expect(toasts.toasts()).toEqual([]);
  });
});
