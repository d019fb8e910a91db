// Speaker identity for a transcription result: which speakers are shown, how they are labelled, and how their
// names are put into the minutes. Ids from the service come as "speaker_0", "Speaker 2" or "2"; all of them are
// one speaker when their numbers agree.
import type { MeetingMinutes, SpeakerEntry, TranscriptSegment } from './voice-rules';

/** Turns a displayed number into the default label ("Speaker 3"). */
export type LabelFn = (n: number) => string;

export function speakerNumber(id: string): number | null {
  const m = /\d+/.exec(id);
  return m ? Number(m[0]) : null;
}

export function speakerKey(id: string): string {
  const n = speakerNumber(id);
  return n === null ? id.trim().toLowerCase() : `#${n}`;
}

export const segmentId = (s: TranscriptSegment): string => s.speakerId || s.speaker;

export const isRawSpeakerLabel = (text: string): boolean => /^(speaker|locuteur|intervenant)[_ ]?\d+$/i.test(text.trim());

export const hasConfirmedName = (s: SpeakerEntry): boolean => !!s.name && s.confidence === 'high';
export const isSuggestion = (s: SpeakerEntry): boolean => !!s.name && s.confidence !== 'high';

/** The participants in order, then the speakers found only in the segments, in order of first line. */
export function shownSpeakers(participants: readonly SpeakerEntry[], segments: readonly TranscriptSegment[]): SpeakerEntry[] {
  const out = [...participants];
  const keys = new Set(out.map((p) => speakerKey(p.speakerId)));
  for (const s of segments) {
    const id = segmentId(s);
    const key = speakerKey(id);
    if (!id || keys.has(key)) continue;
    keys.add(key);
    out.push({ speakerId: id, name: null, confidence: 'low' });
  }
  return out;
}

/** 1 when the service counts its speakers from 0, so that people read "Speaker 1" first. */
export function numberOffset(speakers: readonly SpeakerEntry[]): number {
  return speakers.some((s) => speakerNumber(s.speakerId) === 0) ? 1 : 0;
}

export function defaultLabel(speaker: SpeakerEntry, index: number, offset: number, label: LabelFn): string {
  const n = speakerNumber(speaker.speakerId);
  return label(n === null ? index + 1 : n + offset);
}

export function speakerColor(speaker: SpeakerEntry, segments: readonly TranscriptSegment[]): string | null {
  const key = speakerKey(speaker.speakerId);
  return segments.find((s) => speakerKey(segmentId(s)) === key)?.speakerColor || null;
}

// "speaker_3" / "speaker3" name a raw id (by the service's number), "Speaker 3", "Locuteur 3" and "Intervenant 3"
// a label as people read it (by the displayed number).
const MENTION = /\b(?:speaker(_?)(\d+)|(speaker|locuteur|intervenant) (\d+))\b/gi;

/**
 * Puts the speakers' names into a text in one pass: each mention is resolved once to a name or a default label,
 * and what is put in is never read again. Names go in literally.
 */
export function insertNames(text: string, speakers: readonly SpeakerEntry[], label: LabelFn): string {
  const offset = numberOffset(speakers);
  const byNumber = new Map<number, SpeakerEntry>();
  const byMerged = new Map<number, SpeakerEntry>();
  for (const s of speakers) {
    const p = speakerNumber(s.speakerId);
    if (p !== null && !byNumber.has(p)) byNumber.set(p, s);
  }
  for (const s of speakers) {
    for (const f of s.mergedFrom ?? []) {
      const n = speakerNumber(f);
      if (n !== null && n !== speakerNumber(s.speakerId) && !byMerged.has(n)) byMerged.set(n, s);
    }
  }
  return text.replace(MENTION, (whole, _sep: string | undefined, rawDigits: string | undefined, word: string | undefined, shownDigits: string | undefined) => {
    const raw = rawDigits !== undefined;
    const p = raw ? Number(rawDigits) : Number(shownDigits) - offset;
    const speaker = byNumber.get(p) ?? byMerged.get(p);
    if (speaker) return hasConfirmedName(speaker) ? speaker.name! : label((speakerNumber(speaker.speakerId) ?? p) + offset);
    if (raw) return label(p + offset);
    return word!.toLowerCase() === 'speaker' ? label(p + offset) : whole;
  });
}

export const MEETING_TITLE_FALLBACK_MIN = 24;
const TITLE_MAX = 80;

/** A title from the first sentences of the summary (already carrying names); null when there is nothing to take. */
export function deriveTitle(summaryWithNames: string): string | null {
  const text = summaryWithNames.trim();
  if (!text) return null;
  const sentences = text.split(/(?<=[.!?])\s+(?=["'«(\p{Lu}\d])/u);
  let title = '';
  for (const s of sentences) {
    title = title ? `${title} ${s}` : s;
    if (title.length >= MEETING_TITLE_FALLBACK_MIN) break;
  }
  title = title.trim();
  if (title.length > TITLE_MAX) title = `${title.slice(0, TITLE_MAX - 3)}…`;
  return title || null;
}

export function paragraphs(text: string): string[] {
  return text
    .split(/\n[ \t]*\n/)
    .map((p) => p.trim())
    .filter((p) => p !== '');
}

/** Names the minutes mention that are neither raw labels nor already a speaker's name. */
export function detectedNames(minutes: MeetingMinutes | null, speakers: readonly SpeakerEntry[]): string[] {
  if (!minutes) return [];
  const taken = new Set(speakers.map((s) => s.name?.toLowerCase()).filter(Boolean));
  const out: string[] = [];
  for (const n of minutes.participants) {
    const lower = n.toLowerCase();
    if (!n.trim() || isRawSpeakerLabel(n) || taken.has(lower) || out.some((o) => o.toLowerCase() === lower)) continue;
    out.push(n);
  }
  return out;
}

export function segmentLabel(segment: TranscriptSegment, speakers: readonly SpeakerEntry[], label: LabelFn): string {
  const id = segmentId(segment);
  const key = speakerKey(id);
  const entry = speakers.find((s) => speakerKey(s.speakerId) === key);
  if (entry && hasConfirmedName(entry)) return entry.name!;
  const n = speakerNumber(id);
  if (n !== null && (entry || /^speaker[_ ]?\d+$/i.test(id))) return label(n + numberOffset(speakers));
  return segment.speaker;
}

/** The speaker a merge keeps: the one picked, else the first with a name, else the lowest number, else the first. */
export function mergeTarget(selected: readonly SpeakerEntry[], picked: string | null): SpeakerEntry | null {
  if (selected.length === 0) return null;
  const chosen = picked ? selected.find((s) => s.speakerId === picked) : undefined;
  if (chosen) return chosen;
  const named = selected.find((s) => !!s.name);
  if (named) return named;
  const numbered = selected.filter((s) => speakerNumber(s.speakerId) !== null);
  if (numbered.length === 0) return selected[0];
  return numbered.reduce((a, b) => (speakerNumber(b.speakerId)! < speakerNumber(a.speakerId)! ? b : a));
}

/** The speaker list once a name is given: the entry gets it as confirmed, or a new entry is added. */
export function withRename(participants: readonly SpeakerEntry[], speakerId: string, name: string): SpeakerEntry[] {
  const found = participants.some((p) => p.speakerId === speakerId);
  const renamed = participants.map((p) => (p.speakerId === speakerId ? { ...p, name, confidence: 'high' as const } : p));
  return found ? renamed : [...renamed, { speakerId, name, confidence: 'high' }];
}

/** Speakers and lines once the sources are folded into the target. */
export function withMerge(
  participants: readonly SpeakerEntry[],
  segments: readonly TranscriptSegment[],
  into: string,
  from: readonly string[],
): { participants: SpeakerEntry[]; segments: TranscriptSegment[] } {
  const target = participants.find((p) => p.speakerId === into) ?? { speakerId: into, name: null, confidence: 'low' as const };
  const sources = new Set(from.map(speakerKey));
  const targetKey = speakerKey(into);
  const targetColor = segments.find((s) => speakerKey(segmentId(s)) === targetKey)?.speakerColor;
  const merged = [...new Set([...(target.mergedFrom ?? []), ...from])];
  const label = hasConfirmedName(target) ? target.name! : into;
  return {
    participants: participants
      .filter((p) => !sources.has(speakerKey(p.speakerId)))
      .map((p) => (p.speakerId === into ? { ...p, mergedFrom: merged } : p)),
    segments: segments.map((s) =>
      sources.has(speakerKey(segmentId(s))) ? { ...s, speaker: label, speakerId: into, speakerColor: targetColor ?? s.speakerColor } : s,
    ),
  };
}

export interface CopyLabels {
  summary: string;
  decisions: string;
  actions: string;
}

/** The meeting minutes as plain text for the clipboard. */
export function meetingCopyText(title: string, minutes: MeetingMinutes, speakers: readonly SpeakerEntry[], label: LabelFn, heads: CopyLabels): string {
  const named = (t: string) => insertNames(t, speakers, label);
  const lines: string[] = [title, ''];
  const summary = named(minutes.summary).trim();
  if (summary) lines.push(heads.summary, summary, '');
  if (minutes.decisions.length > 0) lines.push(heads.decisions, ...minutes.decisions.map((d) => `• ${named(d)}`), '');
  if (minutes.actions.length > 0) {
    lines.push(
      heads.actions,
      ...minutes.actions.map((a) => {
        const extra = [named(a.assignee), a.due].filter((x) => x.trim() !== '').join(', ');
        return `• ${named(a.text)}${extra ? ` (${extra})` : ''}`;
      }),
    );
  }
  return lines.join('\n').trim();
}
