import { notificationTime } from './notification-time';

const texts = { justNow: 'just now', minutesAgo: 'm ago', hoursAgo: 'h ago', daysAgo: 'd ago' };
const NOW = Date.parse('2026-03-20T12:00:00Z');
const ago = (ms: number) => new Date(NOW - ms).toISOString();

describe('notification times', () => {
  it.each([
    [30_000, 'just now'],
    [59_999, 'just now'],
    [5 * 60_000, '5m ago'],
    [3 * 3_600_000 + 59 * 60_000, '3h ago'],
    [2 * 86_400_000, '2d ago'],
    [6 * 86_400_000 + 86_399_000, '6d ago'],
  ])('%i ms ago reads %s', (age, text) => expect(notificationTime(ago(age), NOW, texts, 'en-US')).toBe(text));

  it('shows the local date from 7 days on, and nothing for an unreadable time', () => {
    const at = ago(8 * 86_400_000);
    expect(notificationTime(at, NOW, texts, 'en-US')).toBe(new Date(at).toLocaleDateString('en-US'));
    expect(notificationTime('soon', NOW, texts, 'en-US')).toBe('');
  });
});
