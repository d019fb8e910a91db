import { CoalescedEmission, type EmissionClock, MAX_PAUSE_MS } from './coalesced-emission';

describe('coalesced emission', () => {
  let frames: (() => void)[];
  let now: number;
  let runs: number;
  let cost: number;
  const clock: EmissionClock = {
    now: () => now,
    requestFrame: (run) => frames.push(run),
    cancelFrame: (id) => (frames[id - 1] = () => undefined),
  };
  const emission = (slow = false) =>
    new CoalescedEmission(() => ((runs += 1), (now += cost)), () => slow, clock);
  const nextFrame = () => frames.splice(0).forEach((run) => run());

  beforeEach(() => {
    vi.useFakeTimers();
    frames = [];
    now = 0;
    runs = 0;
    cost = 1;
  });
  afterEach(() => vi.useRealTimers());

  it('runs once per frame however often it is scheduled, and flush runs a pending run at once', () => {
    const e = emission();
    e.schedule();
    e.schedule();
    e.schedule();
    nextFrame();
    expect(runs).toBe(1);
    e.schedule();
    e.flush();
    nextFrame();
    vi.advanceTimersByTime(1000);
    expect([runs, e.pending]).toEqual([2, false]);
  });

  it('still runs when frames are paused', () => {
    const e = emission();
    e.schedule();
    vi.advanceTimersByTime(100);
    expect(runs).toBe(1);
  });

  it('after a slow run, waits for a pause in scheduling', () => {
    cost = 40;
    const e = emission();
    e.schedule();
    nextFrame();
    for (let i = 0; i < 10; i++) {
      e.schedule();
      nextFrame();
      vi.advanceTimersByTime(300);
    }
    expect(runs).toBe(1);
    vi.advanceTimersByTime(400);
    expect(runs).toBe(2);
  });

  it('a note known to be large waits for the longest pause from its first run', () => {
    const e = emission(true);
    e.schedule();
    nextFrame();
    vi.advanceTimersByTime(MAX_PAUSE_MS - 1);
    e.schedule();
    vi.advanceTimersByTime(MAX_PAUSE_MS - 1);
    expect(runs).toBe(0);
    vi.advanceTimersByTime(1);
    expect(runs).toBe(1);
  });
});
