/** The service's analytics answer. */
export interface NotesAnalytics {
  readState: { unread: number; skimmed: number; read: number; total: number };
  origins: Record<string, number>;
  activity: { thisWeek: number; lastWeek: number };
  agentBacklog: number;
  neverOpened: number;
  compiledTruths: number;
  engagement: { avgTimePerNoteMs: number; totalReadingTimeMs: number; notesReadThisWeek: number };
  recentlyRevisited: { id: string; title: string; readAt: string }[];
  sharedProjects?: { id: string; name: string; avgMemberReadPct: number; membersCount: number; totalNotes: number }[];
}

export interface OriginEntry {
  readonly origin: string;
  readonly count: number;
}

const OTHER_ORIGIN_COLOR = '#6B6B6B';

const ORIGINS: Readonly<Record<string, { label: string; color: string }>> = {
  manual: { label: 'Manual', color: '#3A7CA5' },
  'claude-code': { label: 'Claude Code', color: '#7C6DAF' },
  'mcp-claude-code': { label: 'Claude Code', color: '#7C6DAF' },
  'claude-chat': { label: 'Claude Chat', color: '#5B8A72' },
  'mcp-claude-chat': { label: 'Claude Chat', color: '#5B8A72' },
  api: { label: 'API', color: '#3A7CA5' },
  mcp: { label: 'MCP', color: '#7C6DAF' },
  'agent-scheduled': { label: 'Agent', color: '#C4882B' },
  import: { label: 'Import', color: OTHER_ORIGIN_COLOR },
};

/** An origin's label and bar colour; an unknown key is shown as it stands, in grey. */
export function originStyle(origin: string): { label: string; color: string } {
  return Object.hasOwn(ORIGINS, origin) ? ORIGINS[origin] : { label: origin, color: OTHER_ORIGIN_COLOR };
}

/** The origins with a count, largest first. */
export function originEntries(origins: Record<string, unknown> | null | undefined): OriginEntry[] {
  return Object.entries(origins ?? {})
    .filter((e): e is [string, number] => typeof e[1] === 'number' && Number.isFinite(e[1]))
    .map(([origin, count]) => ({ origin, count }))
    .sort((a, b) => b.count - a.count);
}

/** An origin bar's width: its share of the largest count, and at least 32 px for any count above 0. */
export function originBarWidth(count: number, max: number): { percent: number; minPx: number } {
  return { percent: max > 0 ? (count / max) * 100 : 0, minPx: count > 0 ? 32 : 0 };
}

export function percentOf(part: number, total: number): string {
  if (!total) return '0%';
  return `${Math.round((part / total) * 100)}%`;
}

export type Trend = 'up' | 'down' | 'flat';

/** The week's direction and its delta text ("same", "+3", "-2"). */
export function weekTrend(thisWeek: number, lastWeek: number, sameText: string): { trend: Trend; delta: string } {
  const d = thisWeek - lastWeek;
  if (d > 0) return { trend: 'up', delta: `+${d}` };
  if (d < 0) return { trend: 'down', delta: String(d) };
  return { trend: 'flat', delta: sameText };
}

/**
 * A reading duration. The total is rounded to whole seconds before it is split, so that 119.6 s reads
 * "2m 0s" and never "1m 60s".
 */
export function formatDuration(ms: number | null | undefined): string {
  if (!ms || !Number.isFinite(ms) || ms <= 0) return '0s';
  const s = Math.round(ms / 1000);
  if (s < 60) return `${s}s`;
  const m = Math.floor(s / 60);
  if (m < 60) return `${m}m ${s % 60}s`;
  return `${Math.floor(m / 60)}h ${m % 60}m`;
}

export interface RevisitTexts {
  readonly justNow: string;
  /** With {n}. */
  readonly hoursAgo: string;
  /** With {n}. */
  readonly daysAgo: string;
}

/** When a revisited note was read: "just now" under an hour, hours, days under a week, else "Mar 5". */
export function revisitedTime(readAt: string | null | undefined, now: number, texts: RevisitTexts, locale: string): string {
  if (!readAt) return '';
  const at = Date.parse(readAt);
  if (Number.isNaN(at)) return '';
  const hours = Math.floor(Math.max(0, now - at) / 3_600_000);
  if (hours < 1) return texts.justNow;
  if (hours < 24) return texts.hoursAgo.replace('{n}', String(hours));
  const days = Math.floor(hours / 24);
  if (days < 7) return texts.daysAgo.replace('{n}', String(days));
  return new Date(at).toLocaleDateString(locale === 'fr' ? 'fr-FR' : 'en-US', { month: 'short', day: 'numeric' });
}
