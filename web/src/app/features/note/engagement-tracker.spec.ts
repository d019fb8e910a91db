import { provideHttpClient } from '@angular/common/http';
import { HttpTestingController, provideHttpClientTesting } from '@angular/common/http/testing';
import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { SERVICE_CONFIG } from '../../config/service-config';
import { EngagementTracker, readThresholdMs, requiredScrollDepth } from './engagement-tracker';

let http: HttpTestingController;
let tracker: EngagementTracker;
let visibility: DocumentVisibilityState = 'visible';

/** The reports sent so far, answered with `status` (200 unless told). */
function reports(status = 200): { note: string; body: Record<string, unknown> }[] {
  return http.match((r) => r.url.endsWith('/engagement')).map((r) => {
    expect(r.request.method).toBe('PATCH');
    const note = decodeURIComponent(r.request.url.split('/notes/')[1].split('/')[0]);
    const body = r.request.body as Record<string, unknown>;
    if (status === 200) r.flush(null);
    else r.flush({ error: 'boom' }, { status, statusText: 'Server Error' });
    return { note, body };
  });
}

function setVisibility(state: DocumentVisibilityState): void {
  visibility = state;
  document.dispatchEvent(new Event('visibilitychange'));
}

const advance = (ms: number) => vi.advanceTimersByTime(ms);
const input = () => document.dispatchEvent(new Event('keydown'));

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'performance', 'Date'] });
  visibility = 'visible';
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => visibility });
  TestBed.configureTestingModule({
    providers: [
      provideHttpClient(),
      provideHttpClientTesting(),
      { provide: SERVICE_CONFIG, useValue: { apiBaseUrl: 'http://svc/api' } },
    ],
  });
  http = TestBed.inject(HttpTestingController);
  tracker = TestBed.inject(EngagementTracker);
});

afterEach(() => {
  tracker.stopTracking();
  reports();
  http.verify();
  vi.useRealTimers();
  delete (document as unknown as { visibilityState?: unknown }).visibilityState;
});

describe('read rule', () => {
  it.each([
    [50, 10_000],
    [150, 13_500],
    [1_000, 60_000],
    [10_000, 60_000],
  ])('%i words need %i ms', (words, ms) => {
    expect(readThresholdMs(words)).toBeCloseTo(ms);
  });

  it.each([
    [99, 0],
    [100, 0.75],
  ])('%i words need a depth of %d', (words, depth) => {
    expect(requiredScrollDepth(words)).toBe(depth);
  });
});

describe('EngagementTracker', () => {
  it('reports a short note read after 10 s without scrolling, on switching notes', () => {
    tracker.startTracking('a/1', 50);
    advance(10_000);
    tracker.startTracking('b', 50);
    expect(reports()).toEqual([{ note: 'a/1', body: { activeTimeDeltaMs: 10_000, scrollDepth: 0, readState: 'read' } }]);
  });

  it('sends a final report of 2 s (no minimum) and no read state below the threshold', () => {
    tracker.startTracking('n', 150);
    advance(2_000);
    tracker.stopTracking();
    expect(reports()).toEqual([{ note: 'n', body: { activeTimeDeltaMs: 2_000, scrollDepth: 0 } }]);
  });

  it('starting the note already tracked changes nothing', () => {
    tracker.startTracking('n', 50);
    advance(5_000);
    tracker.startTracking('n', 50);
    advance(5_000);
    tracker.stopTracking();
    expect(reports().map((r) => r.body['activeTimeDeltaMs'])).toEqual([10_000]);
  });

  it('a long note is read only after 60 s and three quarters scrolled, and stays read', () => {
    tracker.startTracking('long', 1_000);
    tracker.reportScrollDepth(0.5);
    advance(30_000);
    input();
    advance(30_000);
    expect(reports().map((r) => r.body)).toEqual([
      { activeTimeDeltaMs: 30_000, scrollDepth: 0.5 },
      { activeTimeDeltaMs: 30_000, scrollDepth: 0.5 },
    ]);
    tracker.reportScrollDepth(0.8);
    tracker.reportScrollDepth(0.6);
    input();
    advance(30_000);
    input();
    advance(30_000);
    expect(reports().map((r) => r.body)).toEqual([
      { activeTimeDeltaMs: 30_000, scrollDepth: 0.8, readState: 'read' },
      { activeTimeDeltaMs: 30_000, scrollDepth: 0.8, readState: 'read' },
    ]);
  });

  it('never marks read a note of 150 words that was not scrolled', () => {
    tracker.startTracking('fits', 150);
    for (let i = 0; i < 4; i++) {
      input();
      advance(30_000);
    }
    expect(reports().some((r) => 'readState' in r.body)).toBe(false);
  });

  it('counts no time while the page is hidden or the window has lost the focus', () => {
    tracker.startTracking('n', 500);
    advance(5_000);
    setVisibility('hidden');
    advance(40_000);
    input(); // input on a hidden page does not resume
    advance(1_000);
    setVisibility('visible');
    advance(5_000);
    window.dispatchEvent(new Event('blur'));
    advance(20_000);
    window.dispatchEvent(new Event('focus'));
    advance(1_000);
    tracker.stopTracking();
    const sent = reports().map((r) => r.body['activeTimeDeltaMs']);
    expect(sent.reduce((a, b) => Number(a) + Number(b), 0)).toBe(11_000);
  });

  it('stops counting after 60 s without input, until the next input', () => {
    tracker.startTracking('n', 500);
    advance(100_000);
    input();
    advance(2_000);
    tracker.stopTracking();
    const sent = reports().map((r) => r.body['activeTimeDeltaMs']);
    expect(sent).toEqual([30_000, 30_000, 2_000]);
  });

  it('skips a report under 3 s at the interval and sends it when the note is left', () => {
    tracker.startTracking('n', 500);
    advance(2_000);
    setVisibility('hidden');
    advance(28_000);
    expect(reports()).toEqual([]);
    tracker.stopTracking();
    expect(reports().map((r) => r.body['activeTimeDeltaMs'])).toEqual([2_000]);
  });

  it('does not resend the time of a failed report', () => {
    tracker.startTracking('n', 500);
    advance(30_000);
    expect(reports(500)).toHaveLength(1);
    input();
    advance(30_000);
    expect(reports().map((r) => r.body['activeTimeDeltaMs'])).toEqual([30_000]);
  });

  it('sends nothing when no time was counted', () => {
    setVisibility('hidden');
    tracker.startTracking('n', 500);
    setVisibility('hidden');
    tracker.stopTracking();
    expect(reports()).toEqual([]);
  });
});
