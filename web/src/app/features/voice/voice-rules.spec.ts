import {
  audioFileName,
  barHeights,
  creditState,
  formatElapsed,
  formatEuro,
  gaugePercent,
  levelOf,
  normaliseNames,
  normaliseParticipants,
  normaliseSegments,
  remainingCredit,
} from './voice-rules';

describe('read-outs', () => {
  it.each([
    [0, '00:00'],
    [65_000, '01:05'],
    [59_999, '00:59'],
    [6_000_000, '100:00'],
  ])('formatElapsed(%i) is %s', (ms, text) => expect(formatElapsed(ms)).toBe(text));

  it('computes the level from centred samples, capped at 1', () => {
    expect(levelOf(new Uint8Array(256).fill(128))).toBe(0);
    expect(levelOf(Uint8Array.from({ length: 256 }, (_, i) => (i % 2 ? 144 : 112)))).toBeCloseTo(0.4);
    expect(levelOf(Uint8Array.from({ length: 256 }, (_, i) => (i % 2 ? 255 : 0)))).toBe(1);
  });

  it('draws the meter bars from the level', () => {
    expect(barHeights(0).every((h) => h === 4)).toBe(true);
    expect(barHeights(1)[5]).toBe(44);
    expect(barHeights(0.5)[0]).toBe(Math.round(4 + 0.5 * 0.42 * 40));
  });

  it('formats euros the French way with the narrow and normal no-break spaces', () => {
    expect(formatEuro(1234.5)).toBe('1\u202f234,50\u00a0€');
  });

  it.each([
    ['audio/webm;codecs=opus', 'voice-note.webm'],
    ['audio/ogg; codecs=opus', 'voice-note.ogg'],
    ['audio/mp4', 'voice-note.mp4'],
    ['', 'voice-note.webm'],
  ])('names a %s upload %s', (type, name) => expect(audioFileName(type)).toBe(name));
});

describe('credit', () => {
  it.each([
    [299, 3600, { kind: 'low', minutes: 5 }],
    [600, 3600, { kind: 'low', minutes: 10 }],
    [900, 3600, { kind: 'ok', minutes: 15 }],
    [0, 3600, { kind: 'over', minutes: 0 }],
    [-30, 3600, { kind: 'over', minutes: -0 }],
    [400, 0, { kind: 'ok', minutes: 7 }],
  ])('remaining %is of %is', (remaining, limit, state) => expect(creditState(remaining, limit)).toEqual(state));

  it('counts whole recorded seconds against the credit, and nothing without usage', () => {
    expect(remainingCredit({ secondsUsed: 100, secondsLimit: 400, monthCostEur: 0 }, 2_999)).toBe(298);
    expect(remainingCredit(null, 0)).toBeNull();
    expect(creditState(null, null)).toBeNull();
  });

  it.each([
    [30, 60, 50],
    [90, 60, 100],
    [10, 0, 0],
    [-5, 60, 0],
  ])('gauge %i of %i is %i%%', (used, limit, pct) => expect(gaugePercent(used, limit)).toBe(pct));
});

describe('normalising names and answers', () => {
  it('trims, cuts, drops blanks and repeats ignoring case, and stops at 20', () => {
    expect(normaliseNames(['  Alice ', 'alice', '', 'x'.repeat(100)])).toEqual(['Alice', 'x'.repeat(80)]);
    expect(normaliseNames(Array.from({ length: 25 }, (_, i) => `N${i}`))).toHaveLength(20);
  });

  it('turns participants of any shape into speaker entries', () => {
    expect(normaliseParticipants(['Speaker_2', 'Alice', { speakerId: 's9', confidence: 'sure', mergedFrom: [' ', 's3'] }, { speakerId: 's4', name: 'Bo', confidence: 'medium', mergedFrom: [''] }, 7])).toEqual([
      { speakerId: 'Speaker_2', name: null, confidence: 'high' },
      { speakerId: 'speaker_2', name: 'Alice', confidence: 'high' },
      { speakerId: 's9', name: null, confidence: 'low', mergedFrom: ['s3'] },
      { speakerId: 's4', name: 'Bo', confidence: 'medium' },
    ]);
    expect(normaliseParticipants(null)).toEqual([]);
  });

  it('keeps exactly the segment fields', () => {
    expect(normaliseSegments([{ speaker: 'A', speakerId: 'a', speakerColor: '#000', timestamp: '0:01', text: 'hi', extra: 1 }])).toEqual([
      { speaker: 'A', speakerId: 'a', speakerColor: '#000', timestamp: '0:01', text: 'hi' },
    ]);
  });
});
