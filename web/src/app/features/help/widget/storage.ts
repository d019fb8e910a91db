// What the panel keeps in the browser's storage. Every access is guarded: storage that cannot be read or written is
// treated as empty, and unreadable records are discarded.

export interface ConversationRecord {
  id: string;
  /** Epoch ms. */
  createdAt: number;
  lastSeenAt: number;
  title?: string;
}

export type TicketType = 'feature' | 'improvement' | 'bug' | 'question';
export const RATINGS = ['😤', '😕', '😐', '😊', '😍'] as const;

export interface TicketDraft {
  title: string;
  description: string;
  type: TicketType;
  ratingEmoji: string | null;
  email: string;
  updatedAt: number;
}

const DAY = 24 * 60 * 60 * 1000;
export const CONVERSATION_MAX_AGE_MS = 30 * DAY;
export const CONVERSATIONS_KEPT = 5;
export const DRAFT_MAX_AGE_MS = DAY;
const TYPES: readonly TicketType[] = ['feature', 'improvement', 'bug', 'question'];

export const storageKeys = (project: string) => ({
  conversations: `qbw:v1:${project}:conv`,
  changelogSeen: `qbw:v1:${project}:changelogSeen`,
  draft: `qbw:v1:${project}:draft`,
});

function store(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

export function readKey(key: string): string | null {
  try {
    return store()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function writeKey(key: string, value: string | null): void {
  try {
    if (value === null) store()?.removeItem(key);
    else store()?.setItem(key, value);
  } catch {
    // Storage full or forbidden: the panel works on without it.
  }
}

function isRecord(v: unknown): v is ConversationRecord {
  const r = v as ConversationRecord;
  return (
    !!r &&
    typeof r === 'object' &&
    typeof r.id === 'string' &&
    r.id !== '' &&
    Number.isFinite(r.createdAt) &&
    Number.isFinite(r.lastSeenAt) &&
    (r.title === undefined || typeof r.title === 'string')
  );
}

/** The stored conversations; records older than 30 days are dropped (and the list rewritten when any was). */
export function readConversations(project: string, now: number): ConversationRecord[] {
  const key = storageKeys(project).conversations;
  const raw = readKey(key);
  if (raw === null) return [];
  let list: unknown;
  try {
    list = (JSON.parse(raw) as { tickets?: unknown })?.tickets;
  } catch {
    writeKey(key, null);
    return [];
  }
  const all = Array.isArray(list) ? list : [];
  const kept = all.filter(isRecord).filter((r) => now - r.createdAt <= CONVERSATION_MAX_AGE_MS);
  if (kept.length !== all.length) writeConversations(project, kept);
  return kept;
}

export function writeConversations(project: string, list: readonly ConversationRecord[]): void {
  writeKey(storageKeys(project).conversations, JSON.stringify({ tickets: list }));
}

/** Adds a sent ticket: a record with the same id is replaced, and only the last five are kept. */
export function addConversation(project: string, record: ConversationRecord, now: number): ConversationRecord[] {
  const list = [...readConversations(project, now).filter((r) => r.id !== record.id), record].slice(-CONVERSATIONS_KEPT);
  writeConversations(project, list);
  return list;
}

export function readDraft(project: string, now: number): TicketDraft | null {
  const key = storageKeys(project).draft;
  const raw = readKey(key);
  if (raw === null) return null;
  try {
    const d = JSON.parse(raw) as Partial<TicketDraft>;
    const valid =
      typeof d.title === 'string' &&
      typeof d.description === 'string' &&
      TYPES.includes(d.type as TicketType) &&
      (d.ratingEmoji === null || RATINGS.includes(d.ratingEmoji as (typeof RATINGS)[number])) &&
      typeof d.email === 'string' &&
      Number.isFinite(d.updatedAt);
    if (valid && now - (d.updatedAt as number) <= DRAFT_MAX_AGE_MS && (d.title!.trim() || d.description!.trim())) {
      return d as TicketDraft;
    }
  } catch {
    // Unreadable: removed below.
  }
  writeKey(key, null);
  return null;
}

/** Saves the draft, or removes it when title and description are both blank. */
export function saveDraft(project: string, draft: TicketDraft): void {
  const key = storageKeys(project).draft;
  writeKey(key, draft.title.trim() || draft.description.trim() ? JSON.stringify(draft) : null);
}

const VISITOR_KEY = 'quillbox_visitor_id';

export function newVisitorId(now: number, random: () => number = Math.random): string {
  let id = '';
  while (id.length < 8) id += Math.floor(random() * 36).toString(36);
  return `v_${id}${now.toString(36)}`;
}

/** The visitor id, made on first use; a fresh one each time when storage is unavailable. */
export function visitorId(now: number): string {
  const held = readKey(VISITOR_KEY);
  if (held) return held;
  const id = newVisitorId(now);
  writeKey(VISITOR_KEY, id);
  return id;
}

/** Whether the newest change the service names has not been seen; times compared as instants, not as texts. */
export function hasUnseenChangelog(latest: string | undefined | null, seen: string | null): boolean {
  if (!latest) return false;
  if (!seen) return true;
  const a = Date.parse(latest);
  const b = Date.parse(seen);
  if (Number.isNaN(a) || Number.isNaN(b)) return latest > seen;
  return a > b;
}
