import { NgTemplateOutlet } from '@angular/common';
import {
  ChangeDetectionStrategy,
  Component,
  computed,
  DestroyRef,
  effect,
  ElementRef,
  inject,
  input,
  signal,
  untracked,
} from '@angular/core';

import { FeedbackWidget, type FeedbackView } from '../feedback-widget';
import { resolveAppearance, type WidgetConfig, type WidgetSettings } from './appearance';
import {
  attachmentName,
  CaptureError,
  captureCanvas,
  elementMetadata,
  encodeCanvas,
  SHOT_LIMITS,
  type ScreenshotAttachment,
  type ShotMode,
} from './capture';
import { QuillboxClient, type FeedbackTicket, type RoadmapBoard, type TicketComment, type WidgetChangelogEntry } from './client';
import { INITIAL_LAUNCHER, nextLauncherState, type LauncherInput } from './launcher-state';
import { reportPath } from './mask';
import { pickElement, pickRegion } from './pickers';
import { TechnicalLogRecorder, type DiagnosticsEntry } from './recorder';
import { buildReport } from './report';
import { elementSelector } from './selector';
import {
  addConversation,
  hasUnseenChangelog,
  RATINGS,
  readConversations,
  readDraft,
  readKey,
  saveDraft,
  storageKeys,
  visitorId,
  writeConversations,
  writeKey,
  type ConversationRecord,
  type TicketType,
} from './storage';
import { widgetText, type TextKey } from './texts';
import { WidgetIcon } from './widget-icon';
import { injectWidgetStyles } from './widget-styles';

type View = 'home' | 'suggest' | 'roadmap' | 'conversations' | 'ticket' | 'changelog' | 'success';
const UNREAD_GUARD_MS = 300_000;
const SUCCESS_RETURN_MS = 2_500;
const SEARCH_DEBOUNCE_MS = 300;
const DRAFT_SAVE_MS = 500;
const EMPTY_BOARD: RoadmapBoard = { underReview: [], planned: [], inProgress: [], shipped: [] };
const FOCUSABLE = 'a[href],button:not([disabled]),input:not([disabled]),textarea:not([disabled]),select:not([disabled]),[tabindex]:not([tabindex="-1"])';
const INERT_SKIP = new Set(['SCRIPT', 'STYLE', 'LINK', 'TEMPLATE', 'NOSCRIPT']);

let bodyLocks = 0;
let bodyOverflowBefore = '';

/** The help-and-feedback panel: roadmap, changelog, suggestions, bug reports and the user's conversations. */
@Component({
  selector: 'quillbox-widget',
  imports: [WidgetIcon, NgTemplateOutlet],
  changeDetection: ChangeDetectionStrategy.OnPush,
  templateUrl: './widget.component.html',
})
export class QuillboxWidget {
  readonly config = input.required<WidgetConfig>();

  private readonly service = inject(FeedbackWidget);
  private readonly host = inject<ElementRef<HTMLElement>>(ElementRef);
  private readonly recorder = new TechnicalLogRecorder();
  protected readonly ratings = RATINGS;
  protected readonly types: TicketType[] = ['feature', 'improvement', 'bug', 'question'];

  // ---- settings and appearance ---------------------------------------------------------------------
  private readonly settings = signal<WidgetSettings | null>(null);
  protected readonly settingsReady = signal(false);
  private readonly settingsLoaded = signal(false);
  protected readonly small = signal(false);
  protected readonly appearance = computed(() => resolveAppearance(this.config(), this.settings()));
  private readonly project = computed(() => this.config().projectSlug);
  /** One client per service address and project, so a new configuration object alone starts no request. */
  private readonly clientKey = computed(() => `${this.config().baseUrl}\n${this.config().projectSlug}`);
  private readonly client = computed(() => {
    this.clientKey();
    const c = untracked(() => this.config());
    return new QuillboxClient(c.baseUrl, c.projectSlug, c.getCsrfToken);
  });

  protected readonly locale = computed(() => this.appearance().locale);
  protected t(key: TextKey, params: Record<string, string | number> = {}): string {
    return widgetText(this.locale(), key, params);
  }

  protected readonly canRender = computed(() => {
    if (this.small() && !this.appearance().mobileEnabled) return false;
    if (this.config().authenticated !== false) return true;
    return this.settingsLoaded() && !this.appearance().requireAuth;
  });
  protected readonly visible = computed(() => this.canRender() && this.settingsReady());
  protected readonly position = computed(() => (this.small() ? this.appearance().mobilePosition : this.appearance().position));
  protected readonly launcherStyle = computed(() => (this.small() ? this.appearance().mobileLauncherStyle : this.appearance().launcherStyle));
  protected readonly inline = computed(() => this.launcherStyle() === 'inline');
  protected readonly modal = computed(() => {
    if (this.inline()) return false;
    const style = this.appearance().panelStyle;
    return style === 'modal' || (style === 'auto' && this.small());
  });
  protected readonly hAnchor = computed(() => (this.position().endsWith('left') ? 'left' : 'right'));
  protected readonly vAnchor = computed(() => (this.position().startsWith('top') ? 'top' : 'bottom'));
  protected readonly rootStyle = computed(() => {
    const a = this.appearance();
    const vars: Record<string, string> = {
      '--qbw-accent': a.accent,
      '--qbw-accent-dark': a.accentDark,
      '--qbw-offset-x': `${a.offset.x}px`,
      '--qbw-offset-y': `${a.offset.y}px`,
      '--qbw-offset-x-mobile': `${a.mobileOffset.x}px`,
      '--qbw-offset-y-mobile': `${a.mobileOffset.y}px`,
    };
    if (a.fontFamily) vars['--qbw-font'] = a.fontFamily;
    return Object.entries(vars)
      .map(([k, v]) => `${k}:${v}`)
      .join(';');
  });

  // ---- panel state ----------------------------------------------------------------------------------
  protected readonly open = signal(false);
  private minimized = false;
  protected readonly view = signal<View>('home');
  private ticketFrom: View = 'home';
  protected readonly suggestStep = signal<'search' | 'form'>('search');
  protected readonly reportMode = signal(false);
  protected readonly loading = signal(false);

  protected readonly roadmap = signal<RoadmapBoard>(EMPTY_BOARD);
  protected readonly changelog = signal<WidgetChangelogEntry[]>([]);
  protected readonly ticket = signal<FeedbackTicket | null>(null);
  protected readonly ticketFailed = signal(false);
  protected readonly voted = signal<ReadonlySet<string>>(new Set());
  protected readonly searchText = signal('');
  protected readonly searchResults = signal<FeedbackTicket[]>([]);
  protected readonly searching = signal(false);
  private searchSeq = 0;
  private searchTimer: ReturnType<typeof setTimeout> | null = null;
  protected readonly commentText = signal('');
  protected readonly commentSending = signal(false);

  protected readonly conversations = signal<ConversationRecord[]>([]);
  protected readonly unreadByTicket = signal<Record<string, number>>({});
  protected readonly unreadCount = computed(() => Object.values(this.unreadByTicket()).reduce((s, n) => s + n, 0));
  private unreadRunning = false;
  private unreadStartedAt = -Infinity;
  private readonly changelogSeen = signal<string | null>(null);
  protected readonly unseenChangelog = computed(() => hasUnseenChangelog(this.settings()?.latestChangelogAt, this.changelogSeen()));

  // ---- form -----------------------------------------------------------------------------------------
  protected readonly title = signal('');
  protected readonly description = signal('');
  protected readonly type = signal<TicketType>('feature');
  protected readonly email = signal('');
  protected readonly rating = signal<string | null>(null);
  protected readonly titleMissing = signal(false);
  protected readonly submitting = signal(false);
  protected readonly submitFailed = signal(false);
  protected readonly consent = signal(true);
  protected readonly logOpen = signal(false);
  protected readonly logEntries = signal<readonly DiagnosticsEntry[]>([]);
  protected readonly shots = signal<ScreenshotAttachment[]>([]);
  protected readonly shotMenu = signal(false);
  protected readonly capturing = signal(false);
  protected readonly shotError = signal<string | null>(null);
  protected readonly enlarged = signal<ScreenshotAttachment | null>(null);
  private pendingUpload: { ticketId: string; token: string | null; shots: ScreenshotAttachment[] } | null = null;
  protected readonly uploadFailed = signal(false);
  protected readonly uploadRetryable = signal(false);
  protected readonly uploadRetrying = signal(false);
  protected readonly uploadRecovered = signal(false);
  private readonly pendingRetry = signal(false);
  private shotCounter = 0;
  private draftTimer: ReturnType<typeof setTimeout> | null = null;
  private successTimer: ReturnType<typeof setTimeout> | null = null;
  private readonly draftStored = signal(false);

  protected readonly hasDraft = computed(() => this.draftStored() || this.shots().length > 0);
  protected readonly unfinishedWork = computed(() => this.hasDraft() || this.pendingRetry());
  protected readonly shotsFull = computed(() => this.shots().length >= this.appearance().attachmentsMax);

  // ---- launcher -------------------------------------------------------------------------------------
  private readonly launcher = signal(INITIAL_LAUNCHER);
  private launcherTimer: ReturnType<typeof setTimeout> | null = null;
  private launcherTimerStart = 0;
  protected readonly launcherShown = computed(() => {
    const style = this.launcherStyle();
    if (style === 'inline' || style === 'none') return false;
    const v = this.appearance().launcherVisibility;
    return v === 'always' || (v === 'auto' && this.launcher().phase !== 'hidden');
  });
  protected readonly launcherFading = computed(
    () => this.appearance().launcherVisibility === 'auto' && this.launcher().phase === 'reprieve' && !this.launcher().held,
  );
  protected readonly launcherLabel = computed(() =>
    this.open() ? this.t('close') : this.t('open') + (this.unfinishedWork() ? ' · ' + this.t('draftPendingAria') : ''),
  );

  // ---- modal ----------------------------------------------------------------------------------------
  private returnFocus: HTMLElement | null = null;
  private recentFocus: HTMLElement[] = [];
  private inerted: { el: Element; how: 'inert' | 'aria' }[] = [];
  private locked = false;

  protected readonly headerTitle = computed(() => {
    switch (this.view()) {
      case 'home':
        return this.greeting();
      case 'suggest':
        if (this.suggestStep() === 'search') return this.t(this.reportMode() ? 'menuReport' : 'menuSuggest');
        return this.t(this.reportMode() ? 'formReportTitle' : 'formTitle');
      case 'roadmap':
        return this.t('roadmapTitle');
      case 'conversations':
        return this.t('conversationsTitle');
      case 'ticket':
        return this.ticket()?.title ?? this.viewTitle(this.ticketFrom);
      case 'changelog':
        return this.t('changelogTitle');
      default:
        return this.settings()?.name || 'Quillbox';
    }
  });
  protected readonly greeting = computed(
    () => this.settings()?.welcomeText || this.t('homeGreeting', { name: this.settings()?.name || 'Quillbox' }),
  );
  protected readonly poweredByHref = computed(() => {
    const c = this.config();
    const url = new URL(c.poweredByUrl || c.baseUrl);
    url.searchParams.set('utm_source', globalThis.location?.hostname || c.projectSlug);
    url.searchParams.set('utm_medium', 'powered_by');
    url.searchParams.set('utm_campaign', 'quillbox_widget');
    url.searchParams.set('utm_content', c.projectSlug);
    return url.toString();
  });
  protected readonly boardUrl = computed(() => (this.config().boardUrl || this.config().baseUrl).replace(/\/+$/, ''));

  constructor() {
    injectWidgetStyles();
    const destroyRef = inject(DestroyRef);
    const cleanups: (() => void)[] = [];
    destroyRef.onDestroy(() => {
      for (const c of cleanups) c();
      this.dispose();
    });

    const onFocusIn = (e: FocusEvent) => {
      const el = e.target as HTMLElement | null;
      if (!el || this.isOwn(el)) return;
      this.recentFocus = [...this.recentFocus.filter((x) => x !== el), el].slice(-6);
    };
    document.addEventListener('focusin', onFocusIn, true);
    cleanups.push(() => document.removeEventListener('focusin', onFocusIn, true));

    const media = globalThis.matchMedia?.('(max-width: 640px)');
    if (media) {
      this.small.set(media.matches);
      const onMedia = (e: MediaQueryListEvent) => this.small.set(e.matches);
      media.addEventListener?.('change', onMedia);
      cleanups.push(() => media.removeEventListener?.('change', onMedia));
    }

    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape' && this.open() && !this.inline()) {
        this.closePanel();
        return;
      }
      if (e.key === 'Tab' && this.open() && this.modal()) this.trapTab(e);
    };
    document.addEventListener('keydown', onKey);
    cleanups.push(() => document.removeEventListener('keydown', onKey));

    const onClick = (e: MouseEvent) => this.hostTrigger(e);
    document.addEventListener('click', onClick);
    cleanups.push(() => document.removeEventListener('click', onClick));

    const onWindowFocus = () => void this.refreshUnread();
    window.addEventListener('focus', onWindowFocus);
    cleanups.push(() => window.removeEventListener('focus', onWindowFocus));

    // Technical log: on while diagnostics are enabled.
    effect(() => {
      if (this.appearance().diagnosticsEnabled) this.recorder.start();
      else this.recorder.stop();
    });

    // Settings, once per service address and project.
    effect(() => {
      const client = this.client();
      untracked(() => void this.loadSettings(client));
    });

    // Stored draft, conversations and changelog marker, per project.
    effect(() => {
      const project = this.project();
      untracked(() => this.restore(project));
    });

    // The form's e-mail follows the identity's.
    effect(() => {
      const email = this.config().identity?.email;
      if (email) untracked(() => this.email.set(email));
    });

    // The panel follows the service's open request; a requested view is applied.
    effect(() => {
      const wanted = this.service.openRequest();
      const requested = this.service.requestedView();
      untracked(() => {
        if (wanted !== this.open()) this.setOpen(wanted);
        if (wanted && requested) this.applyView(this.service.consumeRequestedView());
      });
    });

    effect(() => {
      if (this.service.changelogSeenRequest() > 0) untracked(() => this.markChangelogSeen());
    });

    // What the rest of the application reads.
    effect(() => {
      this.service.publishState({
        hasDraft: this.hasDraft(),
        hasActiveConversation: this.conversations().length > 0,
        unreadCount: this.unreadCount(),
        hasUnseenChangelog: this.unseenChangelog(),
        open: this.open(),
      });
    });

    // Launcher phases and the reprieve timer.
    effect(() => {
      const conditions = { panelOpen: this.open(), unfinishedWork: this.unfinishedWork(), unreadReplies: this.unreadCount() > 0 };
      untracked(() => this.launcherInput({ kind: 'conditions', conditions }));
    });

    // Modal locks while the panel is open as a modal.
    effect(() => {
      const needed = this.visible() && this.open() && this.modal();
      untracked(() => (needed ? this.lockModal() : this.unlockModal()));
    });
  }

  // ---- settings, storage ----------------------------------------------------------------------------

  private async loadSettings(client: QuillboxClient): Promise<void> {
    const s = await this.guard(() => client.getSettings());
    if (this.client() !== client) return;
    if (s) {
      this.settings.set(s);
      this.settingsReady.set(true);
    }
    this.settingsLoaded.set(true);
  }

  private restore(project: string): void {
    const now = Date.now();
    const draft = readDraft(project, now);
    this.draftStored.set(!!draft);
    if (draft) {
      this.title.set(draft.title);
      this.description.set(draft.description);
      this.type.set(draft.type);
      this.rating.set(draft.ratingEmoji);
      if (!this.config().identity?.email) this.email.set(draft.email);
    }
    this.conversations.set(readConversations(project, now));
    this.changelogSeen.set(readKey(storageKeys(project).changelogSeen));
    void this.refreshUnread(true);
  }

  /** Every service call: a failure is logged once and counts as no answer. */
  private async guard<T>(call: () => Promise<T>): Promise<T | null> {
    try {
      return await call();
    } catch (e) {
      console.warn('[quillbox-widget] request failed:', e);
      return null;
    }
  }

  // ---- opening and closing --------------------------------------------------------------------------

  private setOpen(open: boolean): void {
    if (open) {
      this.minimized = false;
      this.open.set(true);
      return;
    }
    this.open.set(false);
    if (!this.minimized) this.view.set('home');
  }

  private applyView(v: FeedbackView | null): void {
    switch (v) {
      case 'suggest':
        this.startSuggest();
        break;
      case 'roadmap':
        void this.showRoadmap();
        break;
      case 'changelog':
        void this.showChangelog();
        break;
      case 'conversations':
        this.showConversations();
        break;
      default:
        this.view.set('home');
    }
  }

  protected toggleLauncher(): void {
    if (this.open()) this.minimize();
    else this.service.open();
  }

  protected minimize(): void {
    this.minimized = true;
    this.saveDraftNow();
    this.service.close();
  }

  protected closePanel(): void {
    this.minimized = false;
    this.saveDraftNow();
    this.service.close();
  }

  private hostTrigger(e: MouseEvent): void {
    if (e.button !== 0 || e.metaKey || e.ctrlKey || e.shiftKey || e.altKey) return;
    const trigger = (e.target as Element | null)?.closest?.('[data-quillbox-trigger]');
    if (!trigger || this.isOwn(trigger)) return;
    if (!this.visible()) return;
    if (trigger.tagName === 'A' || trigger.tagName === 'BUTTON') e.preventDefault();
    const value = (trigger.getAttribute('data-quillbox-trigger') ?? '').trim().toLowerCase();
    const views: FeedbackView[] = ['home', 'suggest', 'roadmap', 'changelog', 'conversations'];
    this.service.open(views.includes(value as FeedbackView) ? (value as FeedbackView) : 'home');
  }

  protected goBack(): void {
    this.view.set(this.view() === 'ticket' ? this.ticketFrom : 'home');
  }

  private viewTitle(v: View): string {
    const keys: Partial<Record<View, TextKey>> = { roadmap: 'roadmapTitle', conversations: 'conversationsTitle', changelog: 'changelogTitle' };
    const key = keys[v];
    return key ? this.t(key) : this.greeting();
  }

  // ---- launcher -------------------------------------------------------------------------------------

  protected launcherInput(input: LauncherInput): void {
    const delay = this.appearance().autoHideDelay;
    this.launcher.set(nextLauncherState(this.launcher(), input, delay));
    if (this.launcherTimer) clearTimeout(this.launcherTimer);
    this.launcherTimer = null;
    const s = this.launcher();
    if (this.appearance().launcherVisibility === 'auto' && s.phase === 'reprieve' && !s.held) {
      this.launcherTimerStart = performance.now();
      this.launcherTimer = setTimeout(() => {
        this.launcherTimer = null;
        this.launcherInput({ kind: 'tick', elapsed: performance.now() - this.launcherTimerStart });
      }, s.remaining ?? delay);
    }
  }

  protected launcherFocus(e: FocusEvent): void {
    if ((e.target as HTMLElement).matches?.(':focus-visible')) this.launcherInput({ kind: 'hold' });
  }

  // ---- views ----------------------------------------------------------------------------------------

  protected async showRoadmap(): Promise<void> {
    this.view.set('roadmap');
    this.loading.set(true);
    const board = await this.guard(() => this.client().listRoadmap());
    this.roadmap.set({
      underReview: board?.underReview ?? [],
      planned: board?.planned ?? [],
      inProgress: board?.inProgress ?? [],
      shipped: board?.shipped ?? [],
    });
    this.loading.set(false);
  }

  protected readonly columns = computed(() => {
    const b = this.roadmap();
    return [
      { status: 'open', label: this.t('colStudy'), tickets: b.underReview },
      { status: 'planned', label: this.t('colPlanned'), tickets: b.planned },
      { status: 'in-progress', label: this.t('colInProgress'), tickets: b.inProgress },
      { status: 'completed', label: this.t('colShipped'), tickets: b.shipped },
    ];
  });

  protected async showChangelog(): Promise<void> {
    this.view.set('changelog');
    this.loading.set(true);
    const list = await this.guard(() => this.client().listChangelog());
    this.changelog.set(Array.isArray(list) ? list : []);
    this.loading.set(false);
    this.markChangelogSeen();
  }

  private markChangelogSeen(): void {
    const newest = this.changelog()[0]?.createdAt ?? this.settings()?.latestChangelogAt;
    if (!newest) return;
    writeKey(storageKeys(this.project()).changelogSeen, newest);
    this.changelogSeen.set(newest);
  }

  protected showConversations(): void {
    this.conversations.set(readConversations(this.project(), Date.now()));
    this.view.set('conversations');
    void this.refreshUnread();
  }

  protected readonly sortedConversations = computed(() => [...this.conversations()].sort((a, b) => b.createdAt - a.createdAt));

  async refreshUnread(force = false): Promise<void> {
    const list = readConversations(this.project(), Date.now());
    this.conversations.set(list);
    if (!list.length) {
      this.unreadByTicket.set({});
      return;
    }
    const now = Date.now();
    if (!force && (this.unreadRunning || now - this.unreadStartedAt < UNREAD_GUARD_MS)) return;
    this.unreadRunning = true;
    this.unreadStartedAt = now;
    try {
      const counts: Record<string, number> = {};
      let renamed = false;
      const records = list.slice(-5);
      for (const r of records) {
        const t = await this.guard(() => this.client().getTicket(r.id));
        if (!t) continue;
        counts[r.id] = (t.comments ?? []).filter((c) => c.isOfficial && Date.parse(c.createdAt) > r.lastSeenAt).length;
        if (typeof t.title === 'string' && t.title !== r.title) {
          r.title = t.title;
          renamed = true;
        }
      }
      if (renamed) {
        writeConversations(this.project(), list);
        this.conversations.set([...list]);
      }
      this.unreadByTicket.set(counts);
    } finally {
      this.unreadRunning = false;
    }
  }

  protected async openTicket(id: string): Promise<void> {
    const from = this.view();
    this.ticketFrom = from === 'ticket' ? this.ticketFrom : from;
    const list = readConversations(this.project(), Date.now());
    const record = list.find((r) => r.id === id);
    if (record) {
      record.lastSeenAt = Date.now();
      writeConversations(this.project(), list);
      this.conversations.set(list);
    }
    this.ticket.set(null);
    this.ticketFailed.set(false);
    this.commentText.set('');
    this.view.set('ticket');
    this.loading.set(true);
    const t = await this.guard(() => this.client().getTicket(id));
    this.loading.set(false);
    if (t) this.ticket.set(t);
    else this.ticketFailed.set(true);
    await this.refreshUnread(true);
  }

  protected async upvote(ticket: FeedbackTicket): Promise<void> {
    const wasVoted = this.voted().has(ticket.id);
    const before = ticket.upvoteCount;
    const guess = Math.max(0, before + (wasVoted ? -1 : 1));
    this.setVote(ticket.id, !wasVoted, guess);
    const c = this.config();
    const answer = await this.guard(() => this.client().upvote(ticket.id, visitorId(Date.now()), c.identity?.email));
    if (answer) this.setVote(ticket.id, !!answer.upvoted, Math.max(0, answer.upvoteCount));
    else this.setVote(ticket.id, wasVoted, before);
  }

  private setVote(id: string, voted: boolean, count: number): void {
    this.voted.update((s) => {
      const next = new Set(s);
      if (voted) next.add(id);
      else next.delete(id);
      return next;
    });
    const fix = (list: FeedbackTicket[]) => list.map((t) => (t.id === id ? { ...t, upvoteCount: count } : t));
    this.searchResults.update(fix);
    this.roadmap.update((b) => ({ underReview: fix(b.underReview), planned: fix(b.planned), inProgress: fix(b.inProgress), shipped: fix(b.shipped) }));
    this.ticket.update((t) => (t && t.id === id ? { ...t, upvoteCount: count } : t));
  }

  protected async sendComment(): Promise<void> {
    const t = this.ticket();
    const content = this.commentText().trim();
    if (!t || !content || this.commentSending()) return;
    this.commentSending.set(true);
    const c = this.config();
    const ok = await this.guard(async () => {
      await this.client().addComment(t.id, content, c.identity?.name, c.identity?.email);
      return true;
    });
    this.commentSending.set(false);
    if (!ok) return;
    const local: TicketComment = {
      id: `local_${Date.now()}`,
      ticketId: t.id,
      authorName: c.identity?.name ?? null,
      authorEmail: c.identity?.email ?? null,
      content,
      isOfficial: false,
      createdAt: new Date().toISOString(),
    };
    this.ticket.set({ ...t, comments: [...(t.comments ?? []), local] });
    this.commentText.set('');
  }

  protected statusLabel(status: string): string {
    const keys: Record<string, TextKey> = {
      open: 'statusOpen',
      planned: 'statusPlanned',
      'in-progress': 'statusInProgress',
      completed: 'statusCompleted',
      closed: 'statusClosed',
    };
    return keys[status] ? this.t(keys[status]) : status;
  }

  protected typeLabel(type: string): string {
    const keys: Record<string, TextKey> = { bug: 'typeBug', feature: 'typeFeature', improvement: 'typeImprovement', question: 'typeQuestion' };
    return keys[type] ? this.t(keys[type]) : type;
  }

  protected categoryLabel(cat: string): string {
    const keys: Record<string, TextKey> = { new: 'catNew', improved: 'catImproved', fixed: 'catFixed' };
    return keys[cat] ? this.t(keys[cat]) : cat;
  }

  protected formatDate(iso: string | number): string {
    const d = new Date(iso);
    if (Number.isNaN(d.getTime())) return '';
    return new Intl.DateTimeFormat(this.locale() === 'en' ? 'en-US' : 'fr-FR', { day: 'numeric', month: 'short', year: 'numeric' }).format(d);
  }

  // ---- suggest and report ---------------------------------------------------------------------------

  protected startSuggest(): void {
    this.reportMode.set(false);
    this.type.set('feature');
    this.suggestStep.set('search');
    this.searchText.set('');
    this.searchResults.set([]);
    this.view.set('suggest');
  }

  protected startReport(): void {
    this.reportMode.set(true);
    this.type.set('bug');
    this.searchText.set('');
    this.suggestStep.set('form');
    this.logEntries.set(this.recorder.entries());
    this.view.set('suggest');
  }

  protected proposeNew(): void {
    const text = this.searchText().trim();
    if (text) this.title.set(text);
    this.suggestStep.set('form');
    this.logEntries.set(this.recorder.entries());
  }

  protected resumeDraft(): void {
    this.reportMode.set(this.type() === 'bug');
    this.titleMissing.set(false);
    this.submitFailed.set(false);
    this.suggestStep.set('form');
    this.logEntries.set(this.recorder.entries());
    this.view.set('suggest');
  }

  protected onSearch(text: string): void {
    this.searchText.set(text);
    if (this.searchTimer) clearTimeout(this.searchTimer);
    const seq = ++this.searchSeq;
    const q = text.trim();
    if (!q) {
      this.searchResults.set([]);
      this.searching.set(false);
      return;
    }
    this.searchTimer = setTimeout(async () => {
      this.searching.set(true);
      const answer = await this.guard(() => this.client().listTickets({ search: q, limit: 5 }));
      if (seq !== this.searchSeq) return;
      this.searching.set(false);
      this.searchResults.set((answer?.data ?? []).slice(0, 5));
    }, SEARCH_DEBOUNCE_MS);
  }

  protected edit<T>(field: { set(v: T): void }, value: T): void {
    field.set(value);
    if (field === (this.type as unknown)) this.logEntries.set(this.recorder.entries());
    this.scheduleDraft();
  }

  private scheduleDraft(): void {
    if (this.draftTimer) clearTimeout(this.draftTimer);
    this.draftTimer = setTimeout(() => this.saveDraftNow(), DRAFT_SAVE_MS);
  }

  private saveDraftNow(): void {
    if (this.draftTimer) clearTimeout(this.draftTimer);
    this.draftTimer = null;
    saveDraft(this.project(), {
      title: this.title(),
      description: this.description(),
      type: this.type(),
      ratingEmoji: this.rating(),
      email: this.email(),
      updatedAt: Date.now(),
    });
    this.draftStored.set(!!(this.title().trim() || this.description().trim()));
  }

  protected async submit(): Promise<void> {
    if (this.submitting()) return;
    const title = this.title().trim();
    if (!title) {
      this.titleMissing.set(true);
      return;
    }
    this.titleMissing.set(false);
    this.submitFailed.set(false);
    this.uploadFailed.set(false);
    this.uploadRecovered.set(false);
    this.pendingUpload = null;
    this.pendingRetry.set(false);
    this.submitting.set(true);
    const c = this.config();
    const a = this.appearance();
    const entries = this.recorder.entries();
    const shots = this.shots();
    const body: Record<string, unknown> = {
      title,
      type: this.type(),
      ratingEmoji: this.rating(),
      authorName: c.identity?.name,
      authorEmail: this.email().trim() || c.identity?.email,
      authorCompany: c.identity?.company,
      sourceUrl: reportPath(location.pathname),
    };
    const description = this.description().trim();
    if (description) body['description'] = description;
    if (this.type() === 'bug' && a.diagnosticsEnabled && this.consent() && entries.length) {
      body['diagnostics'] = buildReport(entries, {
        userAgent: navigator.userAgent,
        width: window.innerWidth,
        height: window.innerHeight,
        dpr: window.devicePixelRatio,
        pathname: location.pathname,
        locale: this.locale(),
        now: new Date(),
        appVersion: c.appVersion,
      });
    }
    if (shots.length) body['attachmentCount'] = shots.length;
    const answer = await this.guard(() => this.client().createTicket(body));
    this.submitting.set(false);
    if (!answer) {
      this.saveDraftNow();
      this.submitFailed.set(true);
      return;
    }
    this.conversations.set(addConversation(this.project(), { id: answer.id, createdAt: Date.now(), lastSeenAt: Date.now(), title: answer.title ?? title }, Date.now()));
    this.resetForm();
    this.view.set('success');
    if (!shots.length) {
      this.scheduleReturn();
      return;
    }
    this.pendingUpload = { ticketId: answer.id, token: answer.attachmentToken ?? null, shots };
    if (!answer.attachmentToken) {
      this.freeShots(shots);
      this.pendingUpload = null;
      this.uploadRetryable.set(false);
      this.uploadFailed.set(true);
      return;
    }
    // The thank-you view stays until the screenshots are sent, so a failure and its retry are never missed.
    if (await this.upload()) this.scheduleReturn();
  }

  private async upload(): Promise<boolean> {
    const p = this.pendingUpload;
    if (!p?.token) return false;
    const form = new FormData();
    p.shots.forEach((s, i) => form.append('files', s.blob, attachmentName(i, s.blob.type)));
    form.append('metadata', JSON.stringify(p.shots.map((s) => s.metadata ?? null)));
    const answer = await this.guard(() => this.client().uploadAttachments(p.ticketId, p.token as string, form));
    const ok = !!answer && answer.failed === 0 && answer.uploaded === p.shots.length;
    if (ok) {
      this.freeShots(p.shots);
      this.pendingUpload = null;
      this.pendingRetry.set(false);
      this.uploadFailed.set(false);
    } else {
      this.cancelReturn();
      this.pendingRetry.set(true);
      this.uploadRetryable.set(true);
      this.uploadFailed.set(true);
    }
    return ok;
  }

  protected async retryUpload(): Promise<void> {
    if (this.uploadRetrying() || !this.pendingUpload) return;
    this.uploadRetrying.set(true);
    const ok = await this.upload();
    this.uploadRetrying.set(false);
    if (ok) {
      this.uploadRecovered.set(true);
      this.scheduleReturn();
    }
  }

  private scheduleReturn(): void {
    this.cancelReturn();
    this.successTimer = setTimeout(() => {
      this.successTimer = null;
      if (this.view() === 'success') this.view.set('home');
    }, SUCCESS_RETURN_MS);
  }

  private cancelReturn(): void {
    if (this.successTimer) clearTimeout(this.successTimer);
    this.successTimer = null;
  }

  private resetForm(): void {
    this.title.set('');
    this.description.set('');
    this.type.set('feature');
    this.email.set(this.config().identity?.email ?? '');
    this.reportMode.set(false);
    this.rating.set(null);
    this.searchText.set('');
    this.consent.set(true);
    this.logOpen.set(false);
    const uploading = new Set(this.pendingUpload?.shots.map((s) => s.id) ?? []);
    this.freeShots(this.shots().filter((s) => !uploading.has(s.id)));
    this.shots.set([]);
    writeKey(storageKeys(this.project()).draft, null);
    this.draftStored.set(false);
  }

  // ---- screenshots ----------------------------------------------------------------------------------

  protected isOwn = (node: Node): boolean => {
    const el = node instanceof Element ? node : node.parentElement;
    return !!el && (this.host.nativeElement.contains(el) || !!el.closest?.('[data-qbw-own]'));
  };

  protected async takeShot(mode: ShotMode): Promise<void> {
    this.shotMenu.set(false);
    this.shotError.set(null);
    if (this.shotsFull() || this.capturing()) return;
    this.capturing.set(true);
    const root = this.host.nativeElement;
    const hidePanel = mode !== 'viewport';
    try {
      if (hidePanel) root.style.visibility = 'hidden';
      let rect;
      let element: Element | null = null;
      if (mode === 'region') {
        rect = await pickRegion(this.t('shotHintRegion'));
        if (!rect) throw new CaptureError('cancelled');
      } else if (mode === 'element') {
        element = await pickElement(this.t('shotHintElement'), this.isOwn, (el) => {
          const s = elementSelector(el).split(' > ').pop() ?? '';
          return s.length > 48 ? s.slice(0, 48) + '…' : s;
        });
        if (!element || !element.isConnected) throw new CaptureError('cancelled');
      }
      root.style.visibility = 'hidden';
      await this.frames();
      const canvas = await captureCanvas({ mode, rect, element: element ?? undefined }, { isOwn: this.isOwn, externalLabel: this.t('shotExternalContent') });
      const { blob, width, height } = await encodeCanvas(canvas);
      const total = this.shots().reduce((s, x) => s + x.blob.size, 0);
      if (total + blob.size > SHOT_LIMITS.totalBytes) throw new CaptureError('too-large');
      const shot: ScreenshotAttachment = {
        id: `shot_${++this.shotCounter}`,
        blob,
        previewUrl: URL.createObjectURL(blob),
        width,
        height,
        metadata: mode === 'element' && element ? elementMetadata(element) : mode === 'region' ? { mode: 'region' } : { mode: 'viewport' },
      };
      this.shots.update((list) => [...list, shot]);
    } catch (e) {
      const reason = e instanceof CaptureError ? e.reason : 'failed';
      const messages: Record<string, TextKey | null> = {
        cancelled: null,
        'too-large': 'shotTooLarge',
        unsupported: 'shotUnsupported',
        timeout: 'shotTimeout',
        failed: 'shotFailed',
      };
      const key = messages[reason];
      this.shotError.set(key ? this.t(key) : null);
    } finally {
      root.style.visibility = '';
      this.capturing.set(false);
    }
  }

  /** Two animation frames, each given at most 120 ms, so the hidden panel is gone from the picture. */
  private async frames(): Promise<void> {
    for (let i = 0; i < 2; i++) {
      await new Promise<void>((resolve) => {
        const t = setTimeout(resolve, 120);
        requestAnimationFrame(() => {
          clearTimeout(t);
          resolve();
        });
      });
    }
  }

  protected removeShot(shot: ScreenshotAttachment): void {
    this.freeShots([shot]);
    this.shots.update((list) => list.filter((s) => s.id !== shot.id));
    if (this.enlarged()?.id === shot.id) this.enlarged.set(null);
  }

  private freeShots(list: readonly ScreenshotAttachment[]): void {
    for (const s of list) URL.revokeObjectURL(s.previewUrl);
  }

  // ---- modal ----------------------------------------------------------------------------------------

  private lockModal(): void {
    if (this.locked) return;
    this.locked = true;
    const active = document.activeElement as HTMLElement | null;
    this.returnFocus = active && !this.isOwn(active) ? active : null;
    if (bodyLocks++ === 0) {
      bodyOverflowBefore = document.body.style.overflow;
      document.body.style.overflow = 'hidden';
    }
    const supportsInert = 'inert' in HTMLElement.prototype;
    for (let el: Element | null = this.host.nativeElement; el && el !== document.body; el = el.parentElement) {
      const parent: Element | null = el.parentElement;
      if (!parent) break;
      for (const sib of Array.from(parent.children)) {
        if (sib === el || INERT_SKIP.has(sib.tagName) || sib.hasAttribute('inert') || sib.getAttribute('aria-hidden') === 'true') continue;
        if (supportsInert) {
          sib.setAttribute('inert', '');
          this.inerted.push({ el: sib, how: 'inert' });
        } else {
          sib.setAttribute('aria-hidden', 'true');
          this.inerted.push({ el: sib, how: 'aria' });
        }
      }
    }
    requestAnimationFrame(() => this.host.nativeElement.querySelector<HTMLElement>('.qbw-panel')?.focus());
  }

  private unlockModal(): void {
    if (!this.locked) return;
    this.locked = false;
    for (const { el, how } of this.inerted) el.removeAttribute(how === 'inert' ? 'inert' : 'aria-hidden');
    this.inerted = [];
    if (--bodyLocks === 0) document.body.style.overflow = bodyOverflowBefore;
    const back = this.returnFocus?.isConnected ? this.returnFocus : [...this.recentFocus].reverse().find((el) => el.isConnected);
    this.returnFocus = null;
    back?.focus?.();
  }

  private trapTab(e: KeyboardEvent): void {
    const panel = this.host.nativeElement.querySelector<HTMLElement>('.qbw-panel');
    if (!panel) return;
    const items = Array.from(panel.querySelectorAll<HTMLElement>(FOCUSABLE)).filter((el) => el.offsetParent !== null || el === document.activeElement);
    if (!items.length) {
      e.preventDefault();
      panel.focus();
      return;
    }
    const first = items[0];
    const last = items[items.length - 1];
    const active = document.activeElement;
    if (e.shiftKey && (active === first || active === panel)) {
      e.preventDefault();
      last.focus();
    } else if (!e.shiftKey && active === last) {
      e.preventDefault();
      first.focus();
    } else if (!panel.contains(active)) {
      e.preventDefault();
      first.focus();
    }
  }

  private dispose(): void {
    this.unlockModal();
    this.recorder.stop();
    for (const t of [this.draftTimer, this.successTimer, this.searchTimer, this.launcherTimer]) if (t) clearTimeout(t);
    this.freeShots(this.shots());
    this.pendingUpload = null;
  }
}
