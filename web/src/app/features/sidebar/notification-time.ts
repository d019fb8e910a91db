const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

export interface RelativeTexts {
  readonly justNow: string;
  readonly minutesAgo: string;
  readonly hoursAgo: string;
  readonly daysAgo: string;
}

/** "just now", "5m ago", "3h ago", "2d ago", then the local date; an unreadable time gives "". */
export function notificationTime(createdAt: string, now: number, texts: RelativeTexts, locale: string): string {
  const at = Date.parse(createdAt);
  if (Number.isNaN(at)) return '';
  const age = Math.max(0, now - at);
  if (age < MINUTE) return texts.justNow;
  if (age < HOUR) return `${Math.floor(age / MINUTE)}${texts.minutesAgo}`;
  if (age < DAY) return `${Math.floor(age / HOUR)}${texts.hoursAgo}`;
  if (age < 7 * DAY) return `${Math.floor(age / DAY)}${texts.daysAgo}`;
  return new Date(at).toLocaleDateString(locale);
}
