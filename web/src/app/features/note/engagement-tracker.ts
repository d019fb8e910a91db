import { HttpClient } from '@angular/common/http';
import { DestroyRef, inject, Injectable } from '@angular/core';
import { firstValueFrom } from 'rxjs';

import { SERVICE_CONFIG } from '../../config/service-config';

export const IDLE_TIMEOUT = 60_000;
export const PERSIST_INTERVAL = 30_000;
export const MIN_DELTA = 3_000;
const WORDS_PER_MINUTE = 200;
const READ_SHARE = 0.3;
const READ_MIN_MS = 10_000;
const READ_MAX_MS = 60_000;
const SHORT_NOTE_WORDS = 100;
const LONG_NOTE_DEPTH = 0.75;

export interface EngagementReport {
  activeTimeDeltaMs: number;
  scrollDepth: number;
  readState?: 'read';
}

/** Reading time that counts a note as read: 30 % of its reading time at 200 words a minute, from 10 s to 60 s. */
export function readThresholdMs(wordCount: number): number {
  const readingMs = (wordCount / WORDS_PER_MINUTE) * 60_000;
  return Math.min(READ_MAX_MS, Math.max(READ_MIN_MS, READ_SHARE * readingMs));
}

/** How far down a note must have been seen: short notes need no scrolling, longer ones three quarters. */
export function requiredScrollDepth(wordCount: number): number {
  return wordCount < SHORT_NOTE_WORDS ? 0 : LONG_NOTE_DEPTH;
}

const INPUT_EVENTS = ['mousemove', 'keydown', 'scroll', 'click', 'touchstart'] as const;

/**
 * Active reading time and scroll depth of the open note, reported to the service every 30 s and when the note is
 * left. Time counts only while the page is visible, the window has the focus and the user did something within
 * the last minute. A report is sent once: a failed one is not retried, and its time is not counted again.
 */
@Injectable({ providedIn: 'root' })
export class EngagementTracker {
  private readonly http = inject(HttpClient);
  private readonly api = inject(SERVICE_CONFIG).apiBaseUrl;

  private currentNoteId: string | null = null;
  private tracking = false;
  private paused = false;
  private segmentStart = 0;
  private accumulatedMs = 0;
  private persistedMs = 0;
  private maxScrollDepth = 0;
  private wordCount = 0;
  private idleTimer: ReturnType<typeof setTimeout> | null = null;
  private persistTimer: ReturnType<typeof setInterval> | null = null;
  private removals: (() => void)[] = [];

  constructor() {
    inject(DestroyRef).onDestroy(() => this.stopTracking());
  }

  startTracking(noteId: string, wordCount: number): void {
    if (noteId === this.currentNoteId) return;
    this.stopTracking();
    this.currentNoteId = noteId;
    this.wordCount = wordCount;
    this.accumulatedMs = 0;
    this.persistedMs = 0;
    this.maxScrollDepth = 0;
    this.beginSegment();
    this.listen();
    this.persistTimer = setInterval(() => this.report(false), PERSIST_INTERVAL);
  }

  stopTracking(): void {
    if (this.currentNoteId === null) return;
    this.endSegment();
    this.report(true);
    for (const remove of this.removals) remove();
    this.removals = [];
    this.clearIdle();
    if (this.persistTimer !== null) clearInterval(this.persistTimer);
    this.persistTimer = null;
    this.currentNoteId = null;
  }

  reportScrollDepth(fraction: number): void {
    if (!Number.isFinite(fraction)) return;
    this.maxScrollDepth = Math.max(this.maxScrollDepth, Math.min(1, Math.max(0, fraction)));
  }

  private now(): number {
    return performance.now();
  }

  private beginSegment(): void {
    this.segmentStart = this.now();
    this.tracking = true;
    this.paused = false;
    this.restartIdle();
  }

  private pause(): void {
    if (!this.tracking || this.paused) return;
    this.accumulatedMs += this.now() - this.segmentStart;
    this.paused = true;
  }

  private resume(): void {
    if (!this.tracking || !this.paused) return;
    this.segmentStart = this.now();
    this.paused = false;
    this.restartIdle();
  }

  private endSegment(): void {
    if (this.tracking && !this.paused) this.accumulatedMs += this.now() - this.segmentStart;
    this.tracking = false;
  }

  private restartIdle(): void {
    this.clearIdle();
    this.idleTimer = setTimeout(() => this.pause(), IDLE_TIMEOUT);
  }

  private clearIdle(): void {
    if (this.idleTimer !== null) clearTimeout(this.idleTimer);
    this.idleTimer = null;
  }

  private listen(): void {
    const doc = document;
    const on = (target: EventTarget, type: string, handler: () => void, capture = false) => {
      target.addEventListener(type, handler, { passive: true, capture });
      this.removals.push(() => target.removeEventListener(type, handler, { capture }));
    };
    on(doc, 'visibilitychange', () => (doc.visibilityState === 'hidden' ? this.pause() : this.resume()));
    const activity = () => {
      if (!this.tracking) return;
      this.restartIdle();
      if (this.paused && doc.visibilityState !== 'hidden') this.resume();
    };
    // Scrolling inside the note does not bubble, so the page listens in the capture phase.
    for (const type of INPUT_EVENTS) on(doc, type, activity, true);
    on(window, 'blur', () => this.pause());
    on(window, 'focus', () => this.resume());
  }

  private report(final: boolean): void {
    const noteId = this.currentNoteId;
    if (noteId === null) return;
    if (this.tracking && !this.paused) {
      const now = this.now();
      this.accumulatedMs += now - this.segmentStart;
      this.segmentStart = now;
    }
    const delta = Math.round(this.accumulatedMs - this.persistedMs);
    if (delta <= 0 || (!final && delta < MIN_DELTA)) return;
    const total = this.persistedMs + delta;
    const body: EngagementReport = { activeTimeDeltaMs: delta, scrollDepth: this.maxScrollDepth };
    if (total >= readThresholdMs(this.wordCount) && this.maxScrollDepth >= requiredScrollDepth(this.wordCount)) {
      body.readState = 'read';
    }
    // Counted as sent whatever the answer: a lost report is not sent again.
    this.persistedMs += delta;
    firstValueFrom(this.http.patch(`${this.api}/notes/${encodeURIComponent(noteId)}/engagement`, body)).catch(() => undefined);
  }
}
