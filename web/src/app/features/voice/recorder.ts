import { computed, DestroyRef, inject, Injectable, NgZone, signal } from '@angular/core';

import { levelOf } from './voice-rules';

export type RecorderState = 'idle' | 'recording' | 'paused' | 'stopped' | 'interrupted' | 'unsupported' | 'denied';

const TICK_MS = 50;
const TIME_SLICE_MS = 1000;
export const STOP_SAFETY_MS = 4000;

/** The microphone for one page: a media recorder on it, elapsed time, the input level and interruptions. */
@Injectable()
export class Recorder {
  private readonly zone = inject(NgZone);

  private readonly stateSig = signal<RecorderState>('idle');
  private readonly elapsedSig = signal(0);
  private readonly blobSig = signal<Blob | null>(null);
  private readonly levelSig = signal(0);

  readonly state = this.stateSig.asReadonly();
  readonly elapsedMs = this.elapsedSig.asReadonly();
  readonly recordedBlob = this.blobSig.asReadonly();
  readonly audioLevel = this.levelSig.asReadonly();
  readonly isRecording = computed(() => this.stateSig() === 'recording');

  private stream: MediaStream | null = null;
  private media: MediaRecorder | null = null;
  private chunks: Blob[] = [];
  private accumulated = 0;
  private spanStart = 0;
  private ticker: ReturnType<typeof setInterval> | null = null;
  private audio: AudioContext | null = null;
  private analyser: AnalyserNode | null = null;
  private samples: Uint8Array<ArrayBuffer> | null = null;
  private userStop = false;
  private pendingStop: { resolve: (b: Blob | null) => void; timer: ReturnType<typeof setTimeout> } | null = null;

  constructor() {
    inject(DestroyRef).onDestroy(() => this.reset());
  }

  async start(): Promise<boolean> {
    const devices = typeof navigator !== 'undefined' ? navigator.mediaDevices : undefined;
    if (!devices?.getUserMedia || typeof MediaRecorder === 'undefined') {
      this.stateSig.set('unsupported');
      return false;
    }
    this.reset();
    let stream: MediaStream;
    try {
      stream = await devices.getUserMedia({ audio: true });
    } catch {
      this.stateSig.set('denied');
      return false;
    }
    this.stream = stream;
    let media: MediaRecorder;
    try {
      media = this.createRecorder(stream);
    } catch {
      this.stopStream();
      this.stateSig.set('denied');
      return false;
    }
    this.media = media;
    this.userStop = false;
    media.ondataavailable = (e) => {
      if (e.data && e.data.size > 0) this.chunks.push(e.data);
    };
    media.onstop = () => this.zone.run(() => this.finish());
    media.onerror = () => this.zone.run(() => this.interrupt(true));
    for (const track of stream.getAudioTracks()) track.addEventListener('ended', () => this.zone.run(() => this.interrupt(false)));
    this.startAnalyser(stream);
    media.start(TIME_SLICE_MS);
    this.spanStart = Date.now();
    this.stateSig.set('recording');
    this.startTicker();
    return true;
  }

  pause(): void {
    if (this.stateSig() !== 'recording' || this.media?.state !== 'recording') return;
    try {
      this.media.pause();
    } catch {
      return;
    }
    this.closeSpan();
    this.stopTicker();
    this.levelSig.set(0);
    this.stateSig.set('paused');
  }

  resume(): void {
    if (this.stateSig() !== 'paused' || !this.media) return;
    try {
      this.media.resume();
    } catch {
      return;
    }
    this.spanStart = Date.now();
    this.stateSig.set('recording');
    this.startTicker();
  }

  /** Ends the recording; answers it once the recorder has handed over its last data, or after the safety delay. */
  stop(): Promise<Blob | null> {
    if (this.stateSig() === 'recording') this.closeSpan();
    this.stopTicker();
    this.userStop = true;
    this.stateSig.set('stopped');
    const media = this.media;
    if (!media || media.state === 'inactive') {
      this.stopStream();
      return Promise.resolve(this.blobSig());
    }
    return new Promise<Blob | null>((resolve) => {
      const timer = setTimeout(() => this.zone.run(() => this.settle(this.buildBlob())), STOP_SAFETY_MS);
      this.pendingStop = { resolve, timer };
      try {
        media.stop();
      } catch {
        this.settle(this.buildBlob());
      }
    });
  }

  reset(): void {
    this.stopTicker();
    if (this.pendingStop) {
      clearTimeout(this.pendingStop.timer);
      this.pendingStop.resolve(null);
      this.pendingStop = null;
    }
    if (this.media) {
      this.media.ondataavailable = null;
      this.media.onstop = null;
      this.media.onerror = null;
      try {
        if (this.media.state !== 'inactive') this.media.stop();
      } catch {
        // Already stopped.
      }
    }
    this.media = null;
    this.chunks = [];
    this.accumulated = 0;
    this.blobSig.set(null);
    this.elapsedSig.set(0);
    this.stateSig.set('idle');
    this.stopStream();
  }

  private createRecorder(stream: MediaStream): MediaRecorder {
    try {
      return new MediaRecorder(stream);
    } catch {
      return new MediaRecorder(stream);
    }
  }

  private buildBlob(): Blob {
    const blob = new Blob(this.chunks, { type: this.media?.mimeType || 'audio/webm' });
    this.blobSig.set(blob);
    return blob;
  }

  /** The recorder's stop event: the data is complete. */
  private finish(): void {
    const blob = this.buildBlob();
    if (this.pendingStop) {
      this.settle(blob);
      return;
    }
    this.stopStream();
    if (!this.userStop) this.stateSig.set('interrupted');
  }

  private settle(blob: Blob | null): void {
    const pending = this.pendingStop;
    if (!pending) return;
    this.pendingStop = null;
    clearTimeout(pending.timer);
    this.stopStream();
    pending.resolve(blob);
  }

  /** The microphone went away (or the recorder failed) without the user asking. */
  private interrupt(recorderFailed: boolean): void {
    if (this.userStop || !this.media) return;
    const state = this.stateSig();
    if (state !== 'recording' && state !== 'paused') return;
    if (state === 'recording') this.closeSpan();
    this.stopTicker();
    const media = this.media;
    if (recorderFailed || media.state === 'inactive') {
      this.buildBlob();
      this.stopStream();
      this.stateSig.set('interrupted');
      return;
    }
    try {
      media.stop();
    } catch {
      this.buildBlob();
      this.stopStream();
      this.stateSig.set('interrupted');
    }
  }

  private closeSpan(): void {
    this.accumulated += Date.now() - this.spanStart;
    this.elapsedSig.set(this.accumulated);
  }

  private startTicker(): void {
    this.stopTicker();
    this.zone.runOutsideAngular(() => {
      this.ticker = setInterval(() => {
        const elapsed = this.accumulated + (Date.now() - this.spanStart);
        const level = this.readLevel();
        this.zone.run(() => {
          this.elapsedSig.set(elapsed);
          this.levelSig.set(level);
        });
      }, TICK_MS);
    });
  }

  private stopTicker(): void {
    if (this.ticker !== null) clearInterval(this.ticker);
    this.ticker = null;
  }

  private startAnalyser(stream: MediaStream): void {
    const Ctor = typeof AudioContext !== 'undefined' ? AudioContext : undefined;
    if (!Ctor) return;
    try {
      this.audio = new Ctor();
      const analyser = this.audio.createAnalyser();
      analyser.fftSize = 256;
      analyser.smoothingTimeConstant = 0.6;
      this.audio.createMediaStreamSource(stream).connect(analyser);
      this.analyser = analyser;
      this.samples = new Uint8Array(analyser.fftSize);
    } catch {
      this.analyser = null;
    }
  }

  private readLevel(): number {
    if (!this.analyser || !this.samples) return 0;
    try {
      this.analyser.getByteTimeDomainData(this.samples);
      return levelOf(this.samples);
    } catch {
      return 0;
    }
  }

  private stopStream(): void {
    for (const track of this.stream?.getTracks() ?? []) track.stop();
    this.stream = null;
    const audio = this.audio;
    this.audio = null;
    this.analyser = null;
    this.samples = null;
    if (audio) void audio.close().catch(() => undefined);
    this.levelSig.set(0);
  }
}
