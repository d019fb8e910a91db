import { TestBed } from '@angular/core/testing';

import { I18n } from '../i18n/i18n';
import { unreadAnnouncement } from './unread-announcement';

describe('unread help replies announcement', () => {
  it.each([
    ['en', 0, ''],
    ['en', 1, '1 unread reply from the team'],
    ['en', 2, '2 unread replies from the team'],
    ['fr', 1, null],
    ['fr', 0, ''],
  ])('%s, %i → %j', (locale, count, expected) => {
    const i18n = TestBed.inject(I18n);
    i18n.setLocale(locale);
    const text = unreadAnnouncement(count, locale, (k, p) => i18n.t(k, p));
    if (expected === null) expect(text).toBe(i18n.t('app.sidebar.helpUnreadOne', { count }));
    else expect(text).toBe(expected);
  });
});
