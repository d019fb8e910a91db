type Translate = (key: string, params?: Record<string, string | number>) => string;

/** Whether a count takes the singular in a locale; without plural rules, 1 is singular. */
export function isSingular(count: number, locale: string): boolean {
  try {
    return new Intl.PluralRules(locale).select(count) === 'one';
  } catch {
    return count === 1;
  }
}

/** What the polite status region says about unread help replies: nothing for 0. */
export function unreadAnnouncement(count: number, locale: string, t: Translate): string {
  if (!count) return '';
  const key = isSingular(count, locale) ? 'app.sidebar.helpUnreadOne' : 'app.sidebar.helpUnreadMany';
  return t(key, { count });
}
