import { GalleryCycle } from './gallery-cycle';

describe('gallery cycle', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('advances every 5 s and wraps after the last tab', () => {
    const g = new GalleryCycle(11);
    g.start();
    vi.advanceTimersByTime(4_999);
    expect(g.active()).toBe(0);
    vi.advanceTimersByTime(1);
    expect(g.active()).toBe(1);
    vi.advanceTimersByTime(9 * 5_000);
    expect(g.active()).toBe(10);
    vi.advanceTimersByTime(5_000);
    expect(g.active()).toBe(0);
    g.stop();
  });

  it('holds a chosen tab for 10 s, then resumes from it; a newer choice restarts the delay', () => {
    const g = new GalleryCycle(11);
    g.start();
    g.choose(4);
    vi.advanceTimersByTime(10_000);
    expect(g.active()).toBe(4);
    vi.advanceTimersByTime(5_000);
    expect(g.active()).toBe(5);

    g.choose(2);
    vi.advanceTimersByTime(8_000);
    g.choose(7);
    vi.advanceTimersByTime(14_999);
    expect(g.active()).toBe(7);
    vi.advanceTimersByTime(1);
    expect(g.active()).toBe(8);
    g.stop();
  });

  it('does nothing more once stopped', () => {
    const g = new GalleryCycle(11);
    g.start();
    g.choose(3);
    g.stop();
    vi.advanceTimersByTime(60_000);
    expect(g.active()).toBe(3);
    expect(vi.getTimerCount()).toBe(0);
  });
});
