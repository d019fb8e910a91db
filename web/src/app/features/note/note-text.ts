/** Small text rules of the open note's panel: relative times and the names of exported files. */

type Translate = (key: string, params?: Record<string, string | number>) => string;

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

/** "just now", "5 min ago", "1 hour ago", "3 days ago", from the whole units elapsed since `at`. */
export function relativeTime(at: string | number, now: number, t: Translate): string {
  const then = typeof at === 'number' ? at : Date.parse(at);
  const elapsed = Number.isFinite(then) ? Math.max(0, now - then) : 0;
  const minutes = Math.floor(elapsed / MINUTE);
  const hours = Math.floor(elapsed / HOUR);
  const days = Math.floor(elapsed / DAY);
  if (minutes < 1) return t('app.editor.justNow');
  if (minutes === 1) return t('app.editor.minuteAgo');
  if (minutes < 60) return t('app.editor.minutesAgo', { n: minutes });
  if (hours === 1) return t('app.editor.hourAgo');
  if (hours < 24) return t('app.editor.hoursAgo', { n: hours });
  if (days === 1) return t('app.editor.dayAgo');
  return t('app.editor.daysAgo', { n: days });
}

const FILE_NAME_MAX = 200;
// Characters that file systems or save dialogs refuse, and control characters.
// eslint-disable-next-line no-control-regex
const UNSAFE_IN_FILE_NAME = /[/\\?%*:|"<>\u0000-\u001f]/g;

/** The note title as a file name (without its extension); "note-<id>" when nothing usable is left. */
export function exportFileName(title: string | null | undefined, noteId: string): string {
  const cleaned = (title ?? '').replace(UNSAFE_IN_FILE_NAME, '-').replace(/\s+/g, ' ').trim().slice(0, FILE_NAME_MAX);
  return cleaned || `note-${noteId}`;
}

// In a save dialog's suggested name these would name folders or break the name.
// eslint-disable-next-line no-control-regex
const PATH_CHARACTERS = /[/\\\u0000-\u001f]/g;

/**
 * The Markdown download keeps the title as it is (or "untitled"): it is the name the user gave the note. Offered
 * to a save dialog as a path, its slashes and control characters become "-" so that it stays one file name.
 */
export function markdownFileName(title: string | null | undefined, asPath = false): string {
  const name = title || 'untitled';
  return `${asPath ? name.replace(PATH_CHARACTERS, '-') : name}.md`;
}
