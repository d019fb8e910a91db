import { beforeEach, describe, expect, it } from 'vitest';

import { addConversation, hasUnseenChangelog, newVisitorId, readConversations, readDraft, saveDraft, storageKeys } from './storage';

const DAY = 86_400_000;
const NOW = Date.parse('2026-12-01T12:00:00Z');
const keys = storageKeys('wexly');

describe('panel storage', () => {
  beforeEach(() => localStorage.clear());

  it('drops conversations older than 30 days and keeps the last five', () => {
    localStorage.setItem(keys.conversations, JSON.stringify({ tickets: [{ id: 'old', createdAt: NOW - 31 * DAY, lastSeenAt: 0 }, { id: 'a', createdAt: NOW - DAY, lastSeenAt: 0 }, { id: 7 }] }));
    expect(readConversations('wexly', NOW).map((r) => r.id)).toEqual(['a']);
    expect(JSON.parse(localStorage.getItem(keys.conversations)!).tickets).toHaveLength(1);
    for (const id of ['b', 'c', 'd', 'e', 'f', 'a']) addConversation('wexly', { id, createdAt: NOW, lastSeenAt: NOW }, NOW);
    expect(readConversations('wexly', NOW).map((r) => r.id)).toEqual(['c', 'd', 'e', 'f', 'a']);
  });

  it('treats unreadable storage as empty', () => {
    localStorage.setItem(keys.conversations, '{nope');
    expect(readConversations('wexly', NOW)).toEqual([]);
    localStorage.setItem(keys.draft, 'x');
    expect(readDraft('wexly', NOW)).toBeNull();
    expect(localStorage.getItem(keys.draft)).toBeNull();
  });

  it('keeps a draft only with text, and for a day', () => {
    const draft = { title: '  ', description: ' ', type: 'bug' as const, ratingEmoji: null, email: '', updatedAt: NOW };
    saveDraft('wexly', draft);
    expect(localStorage.getItem(keys.draft)).toBeNull();
    saveDraft('wexly', { ...draft, title: 'Crash', updatedAt: NOW - 25 * 3_600_000 });
    expect(readDraft('wexly', NOW)).toBeNull();
    saveDraft('wexly', { ...draft, title: 'Crash', updatedAt: NOW - 3_600_000 });
    expect(readDraft('wexly', NOW)?.title).toBe('Crash');
  });

  it.each([
    ['2026-12-01T10:00:00Z', null, true],
    ['2026-12-01T10:00:00Z', '2026-12-01T10:00:00.000Z', false],
    ['2026-12-01T10:00:01Z', '2026-12-01T10:00:00.000Z', true],
    ['2026-11-30T10:00:00Z', '2026-12-01T10:00:00Z', false],
    [undefined, null, false],
  ])('latest change %j with marker %j is unseen: %j', (latest, seen, unseen) => {
    expect(hasUnseenChangelog(latest, seen)).toBe(unseen);
  });

  it('makes visitor ids of the documented shape', () => {
    expect(newVisitorId(NOW, () => 0.5)).toBe(`v_iiiiiiii${NOW.toString(36)}`);
  });
});
