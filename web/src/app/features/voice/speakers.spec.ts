import {
  deriveTitle,
  detectedNames,
  insertNames,
  meetingCopyText,
  mergeTarget,
  paragraphs,
  segmentLabel,
  shownSpeakers,
  withMerge,
  withRename,
} from './speakers';
import type { SpeakerEntry, TranscriptSegment } from './voice-rules';

const label = (n: number) => `Speaker ${n}`;
const sp = (speakerId: string, name: string | null = null, confidence: SpeakerEntry['confidence'] = 'high', mergedFrom?: string[]): SpeakerEntry =>
  ({ speakerId, name, confidence, ...(mergedFrom ? { mergedFrom } : {}) });
const seg = (speakerId: string, text = 'x', speakerColor = '#111'): TranscriptSegment => ({ speaker: speakerId, speakerId, speakerColor, timestamp: '00:00', text });

describe('putting speaker names into text', () => {
  it.each([
    ['raw ids count from 1', [sp('speaker_0'), sp('speaker_1')], 'speaker_0 agreed with speaker_1', 'Speaker 1 agreed with Speaker 2'],
    ['a confirmed name replaces the raw id', [sp('speaker_0', 'Alice'), sp('speaker_1')], 'speaker_0 agreed', 'Alice agreed'],
    ['a displayed label maps through the offset', [sp('speaker_0'), sp('speaker_1', 'Bob')], 'Speaker 2 presented', 'Bob presented'],
    ['a merged source shows the target', [sp('speaker_1', 'Bob', 'high', ['speaker_2'])], 'speaker_2 and Speaker 2 spoke', 'Bob and Bob spoke'],
    ['an inserted label is not read again', [sp('speaker_0'), sp('speaker_1'), sp('speaker_2', 'Zoé')], 'speaker_1 then speaker_2', 'Speaker 2 then Zoé'],
    ['French labels by displayed number', [sp('speaker_0', 'Léa'), sp('speaker_1')], 'Locuteur 1 et Intervenant 1', 'Léa et Léa'],
    ['a suggestion is not a name', [sp('speaker_0', 'Maybe', 'medium')], 'speaker_0 said', 'Speaker 1 said'],
    ['a "$" in a name stays literal', [sp('speaker_0', 'A$1 $&')], 'speaker_0 paid', 'A$1 $& paid'],
    ['unknown labels keep their number', [sp('speaker_0')], 'speaker_4 and Speaker 7 and locuteur 9', 'Speaker 5 and Speaker 7 and locuteur 9'],
  ])('%s', (_case, speakers, text, expected) => {
    expect(insertNames(text, speakers, label)).toBe(expected);
  });
});

describe('meeting title', () => {
  it.each([
    ['the first sentences until 24 characters', 'Alice opened it well. Bob showed the plan. We agreed all.', 'Alice opened it well. Bob showed the plan.'],
    ['a long sentence is cut', `${'a'.repeat(90)}.`, `${'a'.repeat(77)}…`],
    ['nothing gives none', '   ', null],
    ['a lower-case start does not split', 'We met at 10 a.m. today and talked.', 'We met at 10 a.m. today and talked.'],
  ])('%s', (_case, summary, expected) => {
    expect(deriveTitle(summary)).toBe(expected);
  });
});

describe('speakers shown and their lines', () => {
  it('adds speakers found only in the lines and labels lines by number or name', () => {
    const shown = shownSpeakers([sp('speaker_0', 'Alice')], [seg('speaker_0'), seg('Speaker 2'), seg('speaker_2'), seg('Narrator')]);
    expect(shown.map((s) => s.speakerId)).toEqual(['speaker_0', 'Speaker 2', 'Narrator']);
    expect(segmentLabel(seg('speaker_0'), shown, label)).toBe('Alice');
    expect(segmentLabel(seg('speaker_2'), shown, label)).toBe('Speaker 3');
    expect(segmentLabel({ ...seg('x7'), speaker: 'Guest' }, [], label)).toBe('Guest');
  });

  it('lists detected names that are not labels nor taken', () => {
    const minutes = { summary: '', decisions: [], actions: [], participants: ['Alice', 'speaker_1', 'Bob', 'bob', 'alice'] };
    expect(detectedNames(minutes, [sp('speaker_0', 'Alice')])).toEqual(['Bob']);
  });

  it('splits paragraphs at blank lines', () => {
    expect(paragraphs('a\n \nb\n\n\n c \n\t\n')).toEqual(['a', 'b', 'c']);
  });
});

describe('rename and merge', () => {
  it('confirms a name or adds the speaker', () => {
    expect(withRename([sp('speaker_0', 'A?', 'low')], 'speaker_0', 'Ann')).toEqual([sp('speaker_0', 'Ann')]);
    expect(withRename([], 'speaker_3', 'Bo')).toEqual([sp('speaker_3', 'Bo')]);
  });

  it('picks the target: picked, then named, then lowest number', () => {
    const a = sp('speaker_3');
    const b = sp('speaker_1');
    const c = sp('speaker_2', 'Cy');
    expect(mergeTarget([a, b, c], 'speaker_3')).toBe(a);
    expect(mergeTarget([a, b, c], null)).toBe(c);
    expect(mergeTarget([a, b], null)).toBe(b);
    expect(mergeTarget([sp('x'), sp('y')], null)?.speakerId).toBe('x');
  });

  it('folds the sources into the target with its name and colour', () => {
    const out = withMerge([sp('speaker_1', 'Bob'), sp('speaker_2')], [seg('speaker_1', 'a', '#f00'), seg('speaker_2', 'b', '#0f0')], 'speaker_1', ['speaker_2']);
    expect(out.participants).toEqual([sp('speaker_1', 'Bob', 'high', ['speaker_2'])]);
    expect(out.segments[1]).toEqual({ speaker: 'Bob', speakerId: 'speaker_1', speakerColor: '#f00', timestamp: '00:00', text: 'b' });
    expect(insertNames('speaker_2 agreed', out.participants, label)).toBe('Bob agreed');
  });
});

it('copies the minutes as plain text', () => {
  const minutes = { summary: 'speaker_0 agreed.', decisions: ['Ship'], actions: [{ text: 'Ship', assignee: 'Bob', due: 'Fri' }], participants: [] };
  expect(meetingCopyText('Title', minutes, [sp('speaker_0', 'Ann')], label, { summary: 'Summary', decisions: 'Decisions', actions: 'Action items' })).toBe(
    'Title\n\nSummary\nAnn agreed.\n\nDecisions\n• Ship\n\nAction items\n• Ship (Bob, Fri)',
  );
});
