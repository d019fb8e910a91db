import { TestBed } from '@angular/core/testing';

import { Recorder, STOP_SAFETY_MS } from './recorder';

/** A media recorder that hands over the data it is given and fires its stop event only when told. */
class FakeMediaRecorder {
  static last: FakeMediaRecorder;
  static firesStop = true;
  state: 'inactive' | 'recording' | 'paused' = 'inactive';
  mimeType = 'audio/webm;codecs=opus';
  ondataavailable: ((e: { data: Blob }) => void) | null = null;
  onstop: (() => void) | null = null;
  onerror: (() => void) | null = null;
  constructor() {
    FakeMediaRecorder.last = this;
  }
  start() { this.state = 'recording'; }
  pause() { this.state = 'paused'; }
  resume() { this.state = 'recording'; }
  stop() {
    this.state = 'inactive';
    if (FakeMediaRecorder.firesStop) this.onstop?.();
  }
  emit(bytes: number) { this.ondataavailable?.({ data: new Blob([new Uint8Array(bytes)]) }); }
}

class FakeTrack extends EventTarget {
  stopped = false;
  stop() { this.stopped = true; }
}

describe('Recorder', () => {
  let track: FakeTrack;
  let recorder: Recorder;
  const getUserMedia = vi.fn();

  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
    FakeMediaRecorder.firesStop = true;
    track = new FakeTrack();
    getUserMedia.mockReset().mockResolvedValue({ getTracks: () => [track], getAudioTracks: () => [track] });
    vi.stubGlobal('MediaRecorder', FakeMediaRecorder);
    vi.stubGlobal('AudioContext', undefined);
    Object.defineProperty(navigator, 'mediaDevices', { value: { getUserMedia }, configurable: true });
    TestBed.configureTestingModule({ providers: [Recorder] });
    recorder = TestBed.inject(Recorder);
  });

  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it('accumulates elapsed time over pause and resume and answers the recording at the stop event', async () => {
    expect(await recorder.start()).toBe(true);
    vi.advanceTimersByTime(1000);
    expect(recorder.elapsedMs()).toBeGreaterThanOrEqual(950);
    recorder.pause();
    expect(recorder.state()).toBe('paused');
    vi.advanceTimersByTime(5000);
    recorder.resume();
    vi.advanceTimersByTime(500);
    FakeMediaRecorder.last.emit(3000);
    FakeMediaRecorder.last.emit(0);
    const blob = await recorder.stop();
    expect(recorder.elapsedMs()).toBe(1500);
    expect([blob?.size, blob?.type, recorder.state(), track.stopped]).toEqual([3000, 'audio/webm;codecs=opus', 'stopped', true]);
  });

  it('answers from the chunks so far when the stop event never comes', async () => {
    FakeMediaRecorder.firesStop = false;
    await recorder.start();
    FakeMediaRecorder.last.emit(700);
    let got: Blob | null | undefined;
    void recorder.stop().then((b) => (got = b));
    await vi.advanceTimersByTimeAsync(STOP_SAFETY_MS - 1);
    expect(got).toBeUndefined();
    await vi.advanceTimersByTimeAsync(1);
    expect(got?.size).toBe(700);
  });

  it('turns a track that ends on its own into an interruption that keeps the recording', async () => {
    await recorder.start();
    FakeMediaRecorder.last.emit(2500);
    track.dispatchEvent(new Event('ended'));
    expect(recorder.state()).toBe('interrupted');
    expect(recorder.recordedBlob()?.size).toBe(2500);
  });

  it.each([
    ['denied', () => getUserMedia.mockRejectedValue(new DOMException('no', 'NotAllowedError'))],
    ['unsupported', () => vi.stubGlobal('MediaRecorder', undefined)],
  ])('reports %s', async (state, arrange) => {
    arrange();
    expect(await recorder.start()).toBe(false);
    expect(recorder.state()).toBe(state);
  });
});
