// Pure rules of the voice notes: time and level read-outs, credit, the usage gauge, names sent to the service and
// the shapes of its answers.

export type VoiceMode = 'note' | 'meeting';
export type VoiceLanguage = 'fr' | 'en' | 'auto';
export type Confidence = 'high' | 'medium' | 'low';

export interface TranscriptionUsage {
  secondsUsed: number;
  secondsLimit: number;
  monthCostEur: number;
}

export interface TranscriptSegment {
  speaker: string;
  speakerId: string;
  speakerColor: string;
  timestamp: string;
  text: string;
}

export interface SpeakerEntry {
  speakerId: string;
  name: string | null;
  confidence: Confidence;
  mergedFrom?: string[];
}

export interface MeetingAction {
  text: string;
  assignee: string;
  due: string;
}

export interface MeetingMinutes {
  summary: string;
  decisions: string[];
  actions: MeetingAction[];
  participants: string[];
}

export interface NoteResult {
  transcript: string;
  title: string;
  bullets: string[];
}

export const MAX_PARTICIPANTS = 20;
export const MAX_NAME_LENGTH = 80;
export const LOW_CREDIT_FLOOR_S = 300;
export const LOW_CREDIT_RATIO = 0.2;

/** Whole minutes and seconds, two digits each; minutes past 99 take more digits. */
export function formatElapsed(ms: number): string {
  const total = Math.max(0, Math.floor(ms / 1000));
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${pad(Math.floor(total / 60))}:${pad(total % 60)}`;
}

/** The meter's level from analyser time-domain bytes: 3.2 × the RMS of the centred samples, at most 1. */
export function levelOf(bytes: ArrayLike<number>): number {
  if (bytes.length === 0) return 0;
  let sum = 0;
  for (let i = 0; i < bytes.length; i++) {
    const v = (bytes[i] - 128) / 128;
    sum += v * v;
  }
  return Math.min(1, 3.2 * Math.sqrt(sum / bytes.length));
}

/** Seconds of credit left once the current recording is counted; null without usage. */
export function remainingCredit(usage: TranscriptionUsage | null, elapsedMs: number): number | null {
  if (!usage) return null;
  return usage.secondsLimit - usage.secondsUsed - Math.floor(elapsedMs / 1000);
}

export type CreditState = { kind: 'over' | 'low' | 'ok'; minutes: number } | null;

export function creditState(remaining: number | null, limit: number | null): CreditState {
  if (remaining === null) return null;
  const minutes = Math.ceil(remaining / 60);
  if (remaining <= 0) return { kind: 'over', minutes };
  const low = remaining < LOW_CREDIT_FLOOR_S || (limit !== null && limit > 0 && remaining < LOW_CREDIT_RATIO * limit);
  return { kind: low ? 'low' : 'ok', minutes };
}

const EURO = new Intl.NumberFormat('fr-FR', { style: 'currency', currency: 'EUR' });

/** Euros in the French number format, whatever the interface language ("1 234,50 €"). */
export function formatEuro(amount: number): string {
  return EURO.format(amount);
}

/** How full the usage bar is, in per cent. */
export function gaugePercent(used: number, limit: number): number {
  if (!(limit > 0)) return 0;
  return Math.min(100, Math.max(0, (used / limit) * 100));
}

/** Names as the service takes them: trimmed, at most 80 characters, no blanks, no repeats ignoring case, at most 20. */
export function normaliseNames(names: readonly unknown[]): string[] {
  const out: string[] = [];
  const seen = new Set<string>();
  for (const raw of names) {
    if (out.length >= MAX_PARTICIPANTS) break;
    if (typeof raw !== 'string') continue;
    const name = raw.trim().slice(0, MAX_NAME_LENGTH);
    const key = name.toLowerCase();
    if (!name || seen.has(key)) continue;
    seen.add(key);
    out.push(name);
  }
  return out;
}

const RAW_SPEAKER_ID = /^speaker[_ ]?\d+$/i;

function asRecord(v: unknown): Record<string, unknown> | null {
  return v !== null && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : null;
}
const text = (v: unknown, fallback = ''): string => (typeof v === 'string' ? v : fallback);
const texts = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : []);

export function normaliseParticipants(raw: unknown): SpeakerEntry[] {
  if (!Array.isArray(raw)) return [];
  return raw.flatMap((p, i): SpeakerEntry[] => {
    if (typeof p === 'string') {
      return [RAW_SPEAKER_ID.test(p) ? { speakerId: p, name: null, confidence: 'high' } : { speakerId: `speaker_${i + 1}`, name: p, confidence: 'high' }];
    }
    const o = asRecord(p);
    if (!o) return [];
    const c = o['confidence'];
    const entry: SpeakerEntry = {
      speakerId: text(o['speakerId']),
      name: typeof o['name'] === 'string' ? o['name'] : null,
      confidence: c === 'high' || c === 'medium' || c === 'low' ? c : 'low',
    };
    const merged = texts(o['mergedFrom']).filter((m) => m.trim() !== '');
    if (merged.length > 0) entry.mergedFrom = merged;
    return [entry];
  });
}

export function normaliseSegments(raw: unknown): TranscriptSegment[] {
  if (!Array.isArray(raw)) return [];
  return raw.flatMap((s) => {
    const o = asRecord(s);
    if (!o) return [];
    return [{ speaker: text(o['speaker']), speakerId: text(o['speakerId']), speakerColor: text(o['speakerColor']), timestamp: text(o['timestamp']), text: text(o['text']) }];
  });
}

export function noteFromSummary(summary: unknown, transcript: string): NoteResult {
  const o = asRecord(summary) ?? {};
  return { transcript, title: text(o['title']), bullets: texts(o['bullets']) };
}

export function minutesFromSummary(summary: unknown, participants: readonly SpeakerEntry[]): MeetingMinutes {
  const o = asRecord(summary) ?? {};
  const actions = Array.isArray(o['actions'])
    ? o['actions'].flatMap((a) => {
        const r = asRecord(a);
        return r ? [{ text: text(r['text']), assignee: text(r['assignee']), due: text(r['due']) }] : [];
      })
    : [];
  const listed = texts(o['participants']);
  const named = participants.map((p) => p.name).filter((n): n is string => !!n);
  return {
    summary: text(o['summary']),
    decisions: texts(o['decisions']),
    actions,
    participants: listed.length > 0 ? listed : named.length > 0 ? named : participants.map((p) => p.speakerId),
  };
}

/** The upload's file name follows the recorder's media type. */
export function audioFileName(type: string): string {
  return `voice-note.${type.includes('mp4') ? 'mp4' : type.includes('ogg') ? 'ogg' : 'webm'}`;
}

export const MIN_H = 4;
export const MAX_H = 44;
export const WEIGHTS: readonly number[] = [
  0.42, 0.68, 0.5, 0.88, 0.6, 1, 0.72, 0.55, 0.94, 0.66, 0.8, 0.6, 0.9, 0.5, 0.84, 0.7, 1, 0.58, 0.78, 0.64, 0.92, 0.52, 0.7, 0.44,
];

/** The level meter's bar heights in whole pixels. */
export function barHeights(level: number): number[] {
  return WEIGHTS.map((w) => Math.round(MIN_H + level * w * (MAX_H - MIN_H)));
}

/** Day, full month and year in the interface locale; null for an unreadable date. */
export function formatLongDate(iso: string | null | undefined, locale: string): string | null {
  const d = iso ? new Date(iso) : null;
  if (!d || Number.isNaN(d.getTime())) return null;
  return new Intl.DateTimeFormat(locale, { day: 'numeric', month: 'long', year: 'numeric' }).format(d);
}

/** Day and short month, optionally with the year; null for an unreadable date. */
export function formatShortDate(iso: string | null | undefined, locale: string, withYear = false): string | null {
  const d = iso ? new Date(iso) : null;
  if (!d || Number.isNaN(d.getTime())) return null;
  return new Intl.DateTimeFormat(locale, { day: 'numeric', month: 'short', ...(withYear ? { year: 'numeric' } : {}) }).format(d);
}
