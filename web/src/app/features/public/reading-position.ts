import { signal } from '@angular/core';

/** The band a section must enter to become the one being read: 80 px under the top, 60 % above the bottom. */
export const READING_BAND = '-80px 0px -60% 0px';

/**
 * Follows which ".doc-section" is being read. Starts on the first section; without IntersectionObserver it
 * stays there.
 */
export class ReadingPosition {
  private readonly current: ReturnType<typeof signal<string>>;
  private observer: IntersectionObserver | null = null;

  readonly active;

  constructor(firstId: string) {
    this.current = signal(firstId);
    this.active = this.current.asReadonly();
  }

  watch(root: ParentNode): void {
    this.stop();
    if (typeof IntersectionObserver === 'undefined') return;
    this.observer = new IntersectionObserver(
      (entries) => {
        for (const entry of entries) if (entry.isIntersecting && entry.target.id) this.current.set(entry.target.id);
      },
      { rootMargin: READING_BAND, threshold: 0 },
    );
    root.querySelectorAll('.doc-section').forEach((el) => this.observer?.observe(el));
  }

  /** A table-of-contents choice: marks the section and scrolls smoothly to its start. */
  go(id: string, doc: Document): void {
    this.current.set(id);
    doc.getElementById(id)?.scrollIntoView({ behavior: 'smooth', block: 'start' });
  }

  stop(): void {
    this.observer?.disconnect();
    this.observer = null;
  }
}
