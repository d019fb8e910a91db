import { HttpClient } from '@angular/common/http';
import { ChangeDetectionStrategy, Component, computed, inject, signal } from '@angular/core';
import { Router } from '@angular/router';
import { firstValueFrom } from 'rxjs';

import { SERVICE_CONFIG } from '../../config/service-config';
import { I18n } from '../../i18n/i18n';
import { UiStore } from '../../shell/ui.store';
import type { NoteFilter } from '../../stores/note-filter';
import { NoteStore } from '../../stores/note-store';
import { ProjectStore } from '../../stores/project.store';
import { UiIcon } from '../../ui/icon.component';
import { SidebarFrame } from '../sidebar/sidebar-frame.component';
import { provideSidebarIcons } from '../sidebar/sidebar-icons';
import { NoteListLoader } from '../workspace/note-list-loader';
import {
  formatDuration,
  type NotesAnalytics,
  originBarWidth,
  originEntries,
  type OriginEntry,
  originStyle,
  percentOf,
  revisitedTime,
  weekTrend,
} from './analytics-format';

type ReadFilter = Extract<NoteFilter, 'unread' | 'skimmed' | 'read'>;

const READ_CARDS: readonly { filter: ReadFilter; key: string; color: string }[] = [
  { filter: 'unread', key: 'unread', color: '#D4634A' },
  { filter: 'skimmed', key: 'skimmed', color: '#C4882B' },
  { filter: 'read', key: 'read', color: '#5B8A72' },
];

/** An overview of the knowledge base from one service answer; a figure opens the workspace filtered by it. */
@Component({
  selector: 'app-analytics-page',
  imports: [UiIcon, SidebarFrame],
  providers: [provideSidebarIcons()],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { class: 'block' },
  template: `
    <app-sidebar-frame [heading]="t('app.analytics.title')" [scrolls]="true" menuTestId="analytics-menu" contentTestId="analytics-page">
      <div class="mx-auto flex max-w-5xl flex-col gap-6 px-4 py-6 sm:px-8 sm:py-10">
        <header class="flex items-center gap-3">
          <span class="flex size-10 items-center justify-center rounded-xl bg-primary/10 text-primary"><ui-icon name="sbBrain" [size]="22" /></span>
          <div>
            <h1 class="text-xl font-semibold tracking-tight">{{ t('app.analytics.title') }}</h1>
            <p class="text-sm text-muted-foreground">{{ t('app.analytics.subtitle') }}</p>
          </div>
        </header>

        @if (loading()) {
          <div class="flex items-center gap-2 py-16 text-sm text-muted-foreground" data-testid="analytics-loading">
            <ui-icon name="spinnerGap" [size]="16" class="animate-spin" />{{ t('app.analytics.loading') }}
          </div>
        } @else if (data(); as d) {
          <section class="grid gap-3 sm:grid-cols-3">
            @for (c of readCards; track c.filter) {
              <button type="button" [class]="card + ' text-left hover:border-foreground/20 hover:shadow-sm'" [attr.data-testid]="'card-' + c.filter" (click)="openFiltered(c.filter)">
                <div class="flex items-baseline justify-between">
                  <span class="text-sm font-medium text-muted-foreground">{{ t('app.analytics.' + c.key) }}</span>
                  <span class="text-xs tabular-nums text-muted-foreground" data-testid="card-percent">{{ percent(d.readState[c.filter], d.readState.total) }}</span>
                </div>
                <div class="mt-1 text-3xl font-semibold tabular-nums" data-testid="card-count">{{ d.readState[c.filter] }}</div>
                <div class="mt-3 h-1.5 overflow-hidden rounded-full bg-muted">
                  <div class="h-full rounded-full" [style.background]="c.color" [style.width]="percent(d.readState[c.filter], d.readState.total)"></div>
                </div>
                <p class="mt-2 text-xs text-muted-foreground">{{ t('app.analytics.' + c.key + 'Desc') }}</p>
              </button>
            }
          </section>

          <section [class]="card">
            <div class="mb-3 flex items-baseline justify-between">
              <h2 class="text-sm font-semibold">{{ t('app.analytics.originDistribution') }}</h2>
              <span class="text-xs text-muted-foreground">{{ t('app.analytics.totalNotes', { n: d.readState.total }) }}</span>
            </div>
            @for (o of origins(); track o.origin) {
              <div class="flex items-center gap-3 py-1" data-testid="origin-row" [attr.data-origin]="o.origin">
                <span class="w-28 shrink-0 truncate text-sm" data-testid="origin-label">{{ style(o.origin).label }}</span>
                <div class="min-w-0 flex-1">
                  <div
                    class="flex h-6 items-center justify-end rounded-md px-2 text-xs font-medium text-white"
                    data-testid="origin-bar"
                    [style.background]="style(o.origin).color"
                    [style.width.%]="bar(o).percent"
                    [style.min-width.px]="bar(o).minPx"
                  >{{ o.count }}</div>
                </div>
              </div>
            } @empty {
              <p class="py-4 text-center text-sm text-muted-foreground">{{ t('app.analytics.noOriginData') }}</p>
            }
          </section>

          <section class="grid gap-3 sm:grid-cols-2 lg:grid-cols-4">
            <div [class]="card" data-testid="figure-week">
              <span class="text-sm font-medium text-muted-foreground">{{ t('app.analytics.thisWeek') }}</span>
              <div class="mt-1 flex items-baseline gap-2">
                <span class="text-3xl font-semibold tabular-nums">{{ d.activity.thisWeek }}</span>
                <span class="flex items-center gap-0.5 text-sm font-medium" data-testid="week-trend" [attr.data-trend]="trend().trend" [style.color]="trendColor()">
                  @if (trend().trend === 'up') { <ui-icon name="sbTrendUp" [size]="14" /> }
                  @if (trend().trend === 'down') { <ui-icon name="sbTrendDown" [size]="14" /> }
                  {{ trend().delta }}
                </span>
              </div>
              <p class="mt-2 text-xs text-muted-foreground">{{ t('app.analytics.vsLastWeek', { n: d.activity.lastWeek }) }}</p>
            </div>
            <div [class]="card" data-testid="figure-backlog" [style.border-color]="d.agentBacklog > 0 ? '#C4882B66' : null">
              <span class="text-sm font-medium text-muted-foreground">{{ t('app.analytics.agentBacklog') }}</span>
              <div class="mt-1 flex items-baseline gap-2" [style.color]="d.agentBacklog > 0 ? '#C4882B' : '#5B8A72'">
                <span class="text-3xl font-semibold tabular-nums">{{ d.agentBacklog }}</span>
                <span class="text-sm">{{ t(d.agentBacklog > 0 ? 'app.analytics.awaitingReview' : 'app.analytics.allCaughtUp') }}</span>
              </div>
              <p class="mt-2 text-xs text-muted-foreground">{{ t('app.analytics.agentBacklogDesc') }}</p>
            </div>
            <div [class]="card" data-testid="figure-never-opened">
              <span class="text-sm font-medium text-muted-foreground">{{ t('app.analytics.neverOpened') }}</span>
              <div class="mt-1 flex items-baseline gap-2" [style.color]="d.neverOpened > 0 ? '#C2556F' : '#5B8A72'">
                <span class="text-3xl font-semibold tabular-nums">{{ d.neverOpened }}</span>
                <span class="text-sm">{{ t('app.analytics.olderThan7Days') }}</span>
              </div>
              <p class="mt-2 text-xs text-muted-foreground">{{ t('app.analytics.neverOpenedDesc') }}</p>
            </div>
            <div [class]="card" data-testid="figure-compiled">
              <span class="text-sm font-medium text-muted-foreground">{{ t('app.analytics.compiledTruths') }}</span>
              <div class="mt-1 flex items-baseline gap-2" [style.color]="d.compiledTruths > 0 ? '#7C6DAF' : '#6B6B6B'">
                <span class="text-3xl font-semibold tabular-nums">{{ d.compiledTruths }}</span>
                <span class="text-sm">{{ t('app.analytics.livingDocuments') }}</span>
              </div>
              <p class="mt-2 text-xs text-muted-foreground">{{ t('app.analytics.compiledTruthsDesc') }}</p>
            </div>
          </section>

          <section class="grid gap-3 sm:grid-cols-3">
            <div [class]="card" data-testid="figure-avg-time">
              <span class="flex items-center gap-1.5 text-sm font-medium text-muted-foreground"><ui-icon name="sbClock" [size]="14" />{{ t('app.analytics.avgTimePerNote') }}</span>
              <div class="mt-1 text-2xl font-semibold tabular-nums">{{ duration(d.engagement.avgTimePerNoteMs) }}</div>
              <p class="mt-2 text-xs text-muted-foreground">{{ t('app.analytics.avgTimePerNoteDesc') }}</p>
            </div>
            <div [class]="card" data-testid="figure-total-time">
              <span class="flex items-center gap-1.5 text-sm font-medium text-muted-foreground"><ui-icon name="sbClock" [size]="14" />{{ t('app.analytics.totalReadingTime') }}</span>
              <div class="mt-1 text-2xl font-semibold tabular-nums">{{ duration(d.engagement.totalReadingTimeMs) }}</div>
              <p class="mt-2 text-xs text-muted-foreground">{{ t('app.analytics.totalReadingTimeDesc') }}</p>
            </div>
            <button type="button" [class]="card + ' text-left hover:border-foreground/20 hover:shadow-sm'" data-testid="figure-read-week" (click)="openFiltered('read')">
              <span class="text-sm font-medium text-muted-foreground">{{ t('app.analytics.notesReadThisWeek') }}</span>
              <div class="mt-1 text-2xl font-semibold tabular-nums">{{ d.engagement.notesReadThisWeek }}</div>
              <p class="mt-2 text-xs text-muted-foreground">{{ t('app.analytics.notesReadThisWeekDesc') }}</p>
            </button>
          </section>

          <section [class]="card">
            <h2 class="mb-2 text-sm font-semibold">{{ t('app.analytics.recentlyRevisited') }}</h2>
            @for (n of d.recentlyRevisited; track n.id) {
              <button type="button" class="flex w-full items-center gap-3 rounded-md px-2 py-2 text-left hover:bg-muted" data-testid="revisited" (click)="openNote(n.id)">
                <ui-icon name="sbFile" [size]="15" class="shrink-0 text-muted-foreground" />
                <span class="min-w-0 flex-1 truncate text-sm">{{ n.title || t('app.editor.untitled') }}</span>
                <span class="shrink-0 text-xs text-muted-foreground">{{ revisited(n.readAt) }}</span>
              </button>
            } @empty {
              <p class="py-4 text-center text-sm text-muted-foreground">{{ t('app.analytics.noNotesRevisited') }}</p>
            }
          </section>

          @if (d.sharedProjects?.length) {
            <section [class]="card" data-testid="shared-projects">
              <h2 class="mb-2 text-sm font-semibold">{{ t('app.analytics.sharedProjectReading') }}</h2>
              @for (p of d.sharedProjects; track p.id) {
                <div class="py-2" data-testid="shared-project">
                  <div class="flex items-baseline justify-between gap-2">
                    <span class="truncate text-sm font-medium">{{ p.name }}</span>
                    <span class="text-sm tabular-nums">{{ p.avgMemberReadPct }}%</span>
                  </div>
                  <div class="mt-1.5 h-1.5 overflow-hidden rounded-full bg-muted"><div class="h-full rounded-full bg-primary" [style.width.%]="p.avgMemberReadPct"></div></div>
                  <p class="mt-1 text-xs text-muted-foreground">{{ t('app.analytics.members', { n: p.membersCount }) }} · {{ t('app.analytics.notesLabel', { n: p.totalNotes }) }}</p>
                </div>
              }
            </section>
          }
        }
      </div>
    </app-sidebar-frame>
  `,
})
export class AnalyticsPage {
  private readonly ui = inject(UiStore);
  private readonly projects = inject(ProjectStore);
  private readonly notes = inject(NoteStore);
  private readonly loader = inject(NoteListLoader);
  private readonly http = inject(HttpClient);
  private readonly api = inject(SERVICE_CONFIG).apiBaseUrl;
  private readonly router = inject(Router);
  private readonly i18n = inject(I18n);

  protected readonly card = 'rounded-xl border bg-card p-4 text-card-foreground transition-shadow';
  protected readonly readCards = READ_CARDS;
  protected readonly loading = signal(true);
  protected readonly data = signal<NotesAnalytics | null>(null);
  protected readonly origins = signal<OriginEntry[]>([]);
  private readonly maxOrigin = computed(() => Math.max(0, ...this.origins().map((o) => o.count)));
  protected readonly trend = computed(() => {
    const a = this.data()?.activity;
    return weekTrend(a?.thisWeek ?? 0, a?.lastWeek ?? 0, this.t('app.analytics.same'));
  });
  protected readonly trendColor = computed(() => {
    const trend = this.trend().trend;
    return trend === 'up' ? '#3A7CA5' : trend === 'down' ? '#D4634A' : 'hsl(var(--muted-foreground))';
  });
  private readonly now = Date.now();

  constructor() {
    this.projects.selectView('analytics');
    this.ui.initializeFromStorage();
    void this.load();
  }

  private async load(): Promise<void> {
    try {
      const answer = await firstValueFrom(this.http.get<NotesAnalytics>(`${this.api}/notes/analytics`));
      this.data.set(answer);
      this.origins.set(originEntries(answer?.origins));
    } catch (e) {
      console.error('Failed to load analytics', e);
    } finally {
      this.loading.set(false);
    }
  }

  protected t(key: string, params?: Record<string, string | number>): string {
    return this.i18n.t(key, params);
  }

  protected percent(part: number, total: number): string {
    return percentOf(part, total);
  }

  protected style(origin: string) {
    return originStyle(origin);
  }

  protected bar(o: OriginEntry) {
    return originBarWidth(o.count, this.maxOrigin());
  }

  protected duration(ms: number): string {
    return formatDuration(ms);
  }

  protected revisited(readAt: string): string {
    const texts = { justNow: this.t('app.analytics.justNow'), hoursAgo: this.t('app.analytics.hoursAgo'), daysAgo: this.t('app.analytics.daysAgo') };
    return revisitedTime(readAt, this.now, texts, this.i18n.locale());
  }

  /**
   * The workspace opens on the figure's notes. Arriving there counts as a new navigation, whose first load puts
   * the list back on all notes; the filter is set once that load has run, so that it stays.
   */
  protected async openFiltered(filter: ReadFilter): Promise<void> {
    this.notes.setNoteFilter(filter);
    this.projects.selectView('all');
    if (!(await this.router.navigateByUrl('/dashboard'))) return;
    await this.loader.sync();
    this.notes.setNoteFilter(filter);
  }

  protected openNote(id: string): void {
    void this.router.navigate(['/dashboard'], { queryParams: { noteId: id } });
  }
}
