import { Injectable, signal } from '@angular/core';

export type FeedbackView = 'home' | 'suggest' | 'roadmap' | 'changelog' | 'conversations';

export interface FeedbackWidgetState {
  hasDraft: boolean;
  hasActiveConversation: boolean;
  unreadCount: number;
  hasUnseenChangelog: boolean;
  open: boolean;
}

const CLOSED: FeedbackWidgetState = { hasDraft: false, hasActiveConversation: false, unreadCount: 0, hasUnseenChangelog: false, open: false };

/**
 * The help-and-feedback panel as the rest of the application sees it: ask it to open on a view, and read what it
 * publishes (unread replies, a draft, unseen news) for badges and announcements.
 */
@Injectable({ providedIn: 'root' })
export class FeedbackWidget {
  private readonly openState = signal(false);
  private readonly view = signal<FeedbackView | null>(null);
  private readonly state = signal<FeedbackWidgetState>(CLOSED);
  private readonly seenRequests = signal(0);

  readonly openRequest = this.openState.asReadonly();
  readonly requestedView = this.view.asReadonly();
  readonly widgetState = this.state.asReadonly();
  readonly changelogSeenRequest = this.seenRequests.asReadonly();

  open(view?: FeedbackView): void {
    if (view) this.view.set(view);
    this.openState.set(true);
  }

  close(): void {
    this.openState.set(false);
  }

  toggle(view?: FeedbackView): void {
    const opening = !this.openState();
    this.openState.set(opening);
    if (opening && view) this.view.set(view);
  }

  markChangelogSeen(): void {
    this.seenRequests.update((n) => n + 1);
  }

  publishState(state: FeedbackWidgetState): void {
    this.state.set({ ...state });
  }

  consumeRequestedView(): FeedbackView | null {
    const v = this.view();
    this.view.set(null);
    return v;
  }
}

/** "one" or "many" for a count, from the locale's plural rules (without them, 1 is "one"). */
export function pluralCategory(count: number, locale: string): 'one' | 'many' {
  try {
    return new Intl.PluralRules(locale).select(count) === 'one' ? 'one' : 'many';
  } catch {
    return count === 1 ? 'one' : 'many';
  }
}

/** A badge's text: counts above 99 read "99+". */
export function badgeLabel(count: number): string {
  return count > 99 ? '99+' : String(count);
}
