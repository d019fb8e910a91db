import { HttpClient } from '@angular/common/http';
import { ChangeDetectionStrategy, Component, computed, effect, inject, signal, untracked } from '@angular/core';
import { firstValueFrom } from 'rxjs';

import { AuthService } from '../../auth/auth.service';
import { SERVICE_CONFIG } from '../../config/service-config';
import { I18n } from '../../i18n/i18n';
import { UiStore } from '../../shell/ui.store';
import { NoteStore } from '../../stores/note-store';
import { ProjectStore } from '../../stores/project.store';
import type { CurationStatus, ReadState } from '../../stores/records';
import { HlmButton } from '../../ui/button.directive';
import { UiIcon } from '../../ui/icon.component';
import { readingMinutes } from './list-rules';
import { infoRelativeTime, percentOf, seesTeamEngagement, timeSpent, withTag } from './panel-rules';
import { provideWorkspaceIcons } from './workspace-icons';

export interface TeamEngagement {
  summary: { read: number; total: number };
  members: {
    userId: string;
    userName: string;
    readState: string;
    lastOpenedAt: string | null;
    openCount: number;
    totalActiveTimeMs: number;
  }[];
}

const READ_COLORS: Readonly<Record<string, string>> = { read: '#5B8A72', skimmed: '#C4882B', unread: '#D4634A' };
const CURATION: readonly { status: CurationStatus; color: string }[] = [
  { status: 'untriaged', color: '#6B6B6B' },
  { status: 'reference', color: '#10B981' },
  { status: 'archived', color: '#6B7280' },
  { status: 'obsolete', color: '#C4882B' },
];

/** The last team-engagement answer (or failure) with its note, kept across openings of the panel. */
let lastEngagement: { noteId: string; data: TeamEngagement | null } | null = null;

interface ReaderRow {
  readonly name: string;
  readonly initial: string;
  readonly color: string;
  readonly line: string | null;
}

/** What is known about the open note: reading state, origin, tags, curation, provenance and who read it. */
@Component({
  selector: 'app-note-info-panel',
  imports: [HlmButton, UiIcon],
  providers: [provideWorkspaceIcons()],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { class: 'flex h-full flex-col', 'data-testid': 'info-panel' },
  template: `
    @if (note(); as n) {
      <header class="flex shrink-0 items-start gap-2 border-b px-4 py-3">
        <div class="min-w-0 flex-1">
          <h2 class="text-sm font-semibold">{{ t('app.infoPanel.title') }}</h2>
          <p class="text-xs text-muted-foreground">{{ t('app.infoPanel.updated') }} {{ relative(n.updatedAt).toLowerCase() }}</p>
        </div>
        <button hlmBtn variant="ghost" size="icon-sm" type="button" data-testid="close-info" [attr.aria-label]="t('app.revisionBanner.back')" (click)="ui.closeInfoPanel()"><ui-icon name="x" /></button>
      </header>
      <div class="min-h-0 flex-1 space-y-5 overflow-y-auto px-4 py-4 text-sm">
        <section>
          <h3 [class]="heading">{{ t('app.infoPanel.status') }}</h3>
          <dl class="space-y-1.5">
            <div class="flex items-center justify-between">
              <dt class="text-muted-foreground">{{ t('app.infoPanel.status') }}</dt>
              <dd class="flex items-center gap-1.5" data-testid="read-state">
                <span class="size-2 rounded-full" [style.background]="readColor(readState())"></span>{{ t('app.infoPanel.' + readState()) }}
              </dd>
            </div>
            @if (n.engagement?.firstOpenedAt; as first) {
              <div class="flex justify-between"><dt class="text-muted-foreground">{{ t('app.infoPanel.firstOpened') }}</dt><dd>{{ date(first) }}</dd></div>
            }
            <div class="flex justify-between"><dt class="text-muted-foreground">{{ t('app.infoPanel.lastRead') }}</dt><dd>{{ n.readAt ? relative(n.readAt) : t('app.infoPanel.never') }}</dd></div>
            <div class="flex justify-between"><dt class="text-muted-foreground">{{ t('app.infoPanel.estimatedReadTime') }}</dt><dd data-testid="reading-time">{{ minRead() }}</dd></div>
            @if (n.engagement?.totalActiveTimeMs) {
              <div class="flex justify-between"><dt class="text-muted-foreground">{{ t('app.infoPanel.timeSpent') }}</dt><dd>{{ spent(n.engagement!.totalActiveTimeMs!) }}</dd></div>
            }
            @if (n.engagement?.openCount) {
              <div class="flex justify-between"><dt class="text-muted-foreground first-letter:uppercase">{{ t('app.infoPanel.opens') }}</dt><dd>{{ n.engagement!.openCount }}</dd></div>
            }
          </dl>
        </section>

        <section>
          <h3 [class]="heading">{{ t('app.infoPanel.origin') }}</h3>
          <dl class="space-y-1.5">
            <div class="flex justify-between"><dt class="text-muted-foreground">{{ t('app.infoPanel.createdByLabel') }}</dt><dd>{{ !n.origin || n.origin === 'manual' ? t('app.infoPanel.manual') : n.origin }}</dd></div>
            @if (n.createdBy && n.createdBy !== 'user') {
              <div class="flex justify-between"><dt class="text-muted-foreground">{{ t('app.infoPanel.via') }}</dt><dd>{{ n.createdBy }}</dd></div>
            }
          </dl>
        </section>

        <section>
          <h3 [class]="heading">{{ t('app.infoPanel.tagsLabel') }}</h3>
          <div class="flex flex-wrap items-center gap-1.5" data-testid="tags">
            @for (tag of n.tags ?? []; track tag) {
              <span class="inline-flex h-6 items-center gap-1 rounded-full bg-secondary pl-2.5 pr-1 text-xs text-secondary-foreground">
                {{ tag }}
                @if (!readOnly()) {
                  <button type="button" class="rounded-full p-0.5 hover:bg-background/60" [attr.aria-label]="tag" (click)="removeTag(tag)"><ui-icon name="x" [size]="11" /></button>
                }
              </span>
            }
            @if (!readOnly()) {
              @if (addingTag()) {
                <input
                  #tagInput
                  data-testid="tag-input"
                  class="h-6 w-28 rounded-full border bg-background px-2.5 text-xs outline-none focus:ring-2 focus:ring-ring/40"
                  [placeholder]="t('app.infoPanel.addTag')"
                  (keydown.enter)="addTag(tagInput.value)"
                  (keydown.escape)="$event.stopPropagation(); addingTag.set(false)"
                  (blur)="addTag(tagInput.value)"
                  [attr.autofocus]="true"
                />
              } @else {
                <button type="button" class="flex size-6 items-center justify-center rounded-full border border-dashed text-muted-foreground hover:text-foreground" data-testid="add-tag" [attr.aria-label]="t('app.infoPanel.addTag')" (click)="startTag()">
                  <ui-icon name="plus" [size]="12" />
                </button>
              }
            }
          </div>
        </section>

        <section>
          <h3 [class]="heading">{{ t('app.infoPanel.curation') }}</h3>
          @if (n.docType) {
            <p class="mb-2 flex justify-between"><span class="text-muted-foreground">{{ t('app.infoPanel.type') }}</span><span>{{ t('app.noteList.docTypeLabels.' + n.docType) }}</span></p>
          }
          <div class="grid grid-cols-2 gap-1.5" [class.opacity-50]="readOnly()" [class.pointer-events-none]="readOnly()">
            @for (c of curation; track c.status) {
              <button
                type="button"
                data-testid="curation"
                [attr.data-status]="c.status"
                [attr.aria-pressed]="curationOf() === c.status"
                [disabled]="readOnly()"
                class="h-8 rounded-md border text-xs font-medium transition-colors"
                [style.background]="curationOf() === c.status ? c.color : null"
                [style.color]="curationOf() === c.status ? '#fff' : c.color"
                [style.border-color]="curationOf() === c.status ? c.color : c.color + '40'"
                (click)="notes.setCurationStatus(n.id, c.status)"
              >
                {{ t('app.infoPanel.curationStatusLabels.' + c.status) }}
              </button>
            }
          </div>
        </section>

        <section>
          <h3 [class]="heading">{{ t('app.infoPanel.provenance') }}</h3>
          <dl class="space-y-1.5">
            @if (n.sourceRefs?.length) {
              <div class="flex justify-between"><dt class="text-muted-foreground">{{ t('app.infoPanel.sources') }}</dt><dd>{{ n.sourceRefs!.length }} {{ t(n.sourceRefs!.length === 1 ? 'app.infoPanel.sourceNote' : 'app.infoPanel.sourceNotes') }}</dd></div>
            }
            <div class="flex justify-between"><dt class="text-muted-foreground">{{ t('app.infoPanel.created') }}</dt><dd>{{ date(n.createdAt) }}</dd></div>
            <div class="flex justify-between"><dt class="text-muted-foreground">{{ t('app.infoPanel.updated') }}</dt><dd>{{ relative(n.updatedAt) }}</dd></div>
            @if (n.lastEditedByName) {
              <div class="flex justify-between gap-3"><dt class="shrink-0 text-muted-foreground">{{ t('app.infoPanel.lastEditedBy') }}</dt><dd class="truncate">{{ n.lastEditedByName }}</dd></div>
            }
          </dl>
        </section>

        <section>
          <h3 [class]="heading">{{ t('app.infoPanel.readingHistory') }}</h3>
          <ul class="space-y-2">
            @for (r of readers(); track $index) {
              <li class="flex items-center gap-2.5">
                <span class="relative flex size-7 shrink-0 items-center justify-center rounded-full bg-secondary text-xs font-semibold">
                  {{ r.initial }}
                  <span class="absolute -bottom-0.5 -right-0.5 size-2.5 rounded-full border-2 border-background" [style.background]="r.color"></span>
                </span>
                <span class="min-w-0 flex-1">
                  <span class="block truncate text-sm font-medium">{{ r.name }}</span>
                  <span class="block truncate text-xs text-muted-foreground">{{ r.line ?? t('app.infoPanel.neverOpened') }}</span>
                </span>
              </li>
            }
          </ul>
          @if (team(); as tm) {
            <div class="mt-3" data-testid="team-engagement">
              <p class="mb-1 text-xs text-muted-foreground">{{ t2('app.infoPanel.ofRead', { read: tm.summary.read, total: tm.summary.total }) }}</p>
              <div class="h-1.5 overflow-hidden rounded-full bg-muted"><div class="h-full rounded-full bg-primary" [style.width.%]="percent(tm)"></div></div>
            </div>
          }
        </section>
      </div>
    }
  `,
})
export class NoteInfoPanel {
  protected readonly notes = inject(NoteStore);
  protected readonly ui = inject(UiStore);
  private readonly projects = inject(ProjectStore);
  private readonly auth = inject(AuthService);
  private readonly http = inject(HttpClient);
  private readonly api = inject(SERVICE_CONFIG).apiBaseUrl;
  private readonly i18n = inject(I18n);

  protected readonly heading = 'mb-2 text-[11px] font-semibold uppercase tracking-wider text-muted-foreground';
  protected readonly curation = CURATION;
  protected readonly note = this.notes.currentNote;
  protected readonly addingTag = signal(false);
  private readonly engagement = signal(lastEngagement);

  protected readonly readState = computed<ReadState>(() => this.note()?.readState ?? 'read');
  protected readonly readOnly = computed(() => this.note()?.sharedPermission === 'view');
  protected readonly curationOf = computed(() => this.note()?.curationStatus ?? 'untriaged');
  protected readonly minRead = computed(() => this.t2('app.infoPanel.minRead', { n: readingMinutes(this.note()?.wordCount) }));
  protected readonly team = computed(() => {
    const e = this.engagement();
    return e && e.noteId === this.note()?.id ? e.data : null;
  });

  protected readonly readers = computed<ReaderRow[]>(() => {
    const n = this.note();
    if (!n) return [];
    const me = this.auth.user();
    const myName = me?.firstName || me?.email || '';
    const mine = n.engagement;
    const rows: ReaderRow[] = [
      {
        name: this.t('app.infoPanel.you'),
        initial: (myName[0] ?? '?').toUpperCase(),
        color: this.readColor(mine?.readState ?? n.readState ?? 'unread'),
        line: mine?.lastOpenedAt ? this.readerLine(mine.lastOpenedAt, mine.openCount ?? 0, mine.totalActiveTimeMs ?? 0) : null,
      },
    ];
    for (const m of this.team()?.members ?? []) {
      if (m.userId === me?.id) continue;
      rows.push({
        name: m.userName,
        initial: (m.userName[0] ?? '?').toUpperCase(),
        color: m.readState === 'read' || m.readState === 'skimmed' ? this.readColor(m.readState) : '#6B6B6B',
        line: m.lastOpenedAt ? this.readerLine(m.lastOpenedAt, m.openCount, m.totalActiveTimeMs) : null,
      });
    }
    return rows;
  });

  constructor() {
    effect(() => {
      const n = this.note();
      const projects = this.projects.projects();
      if (!n?.projectId) return;
      const project = projects.find((p) => p.id === n.projectId);
      if (!seesTeamEngagement(project) || lastEngagement?.noteId === n.id) return;
      untracked(() => void this.fetchEngagement(n.id));
    });
  }

  private async fetchEngagement(noteId: string): Promise<void> {
    lastEngagement = { noteId, data: null };
    let data: TeamEngagement | null = null;
    try {
      data = await firstValueFrom(this.http.get<TeamEngagement>(`${this.api}/notes/${encodeURIComponent(noteId)}/team-engagement`));
    } catch {
      data = null;
    }
    lastEngagement = { noteId, data };
    this.engagement.set(lastEngagement);
  }

  protected t(key: string): string {
    return this.i18n.t(key);
  }

  protected t2(key: string, params: Record<string, string | number>): string {
    return this.i18n.t(key, params);
  }

  protected readColor(state: string): string {
    return READ_COLORS[state] ?? READ_COLORS['unread']!;
  }

  protected date(at: string): string {
    const ms = Date.parse(at);
    return Number.isFinite(ms) ? new Intl.DateTimeFormat(this.i18n.locale(), { month: 'short', day: 'numeric', year: 'numeric' }).format(ms) : '';
  }

  protected relative(at: string): string {
    const ms = Date.parse(at);
    if (!Number.isFinite(ms)) return '';
    const rel = infoRelativeTime(ms, Date.now());
    return rel ? this.i18n.t(rel.key, rel.n === undefined ? undefined : { n: rel.n }) : this.date(at);
  }

  protected spent(ms: number): string {
    return timeSpent(ms);
  }

  protected percent(tm: TeamEngagement): number {
    return percentOf(tm.summary.read, tm.summary.total);
  }

  private readerLine(lastOpenedAt: string, opens: number, activeMs: number): string {
    let line = `${this.t('app.infoPanel.lastRead')}: ${this.relative(lastOpenedAt)} · ${opens} ${this.t('app.infoPanel.opens').toLowerCase()}`;
    if (activeMs > 0) line += ` · ${timeSpent(activeMs)} ${this.t('app.infoPanel.spent')}`;
    return line;
  }

  protected startTag(): void {
    this.addingTag.set(true);
    setTimeout(() => (document.querySelector('[data-testid="tag-input"]') as HTMLInputElement | null)?.focus(), 0);
  }

  protected addTag(typed: string): void {
    if (!this.addingTag()) return;
    this.addingTag.set(false);
    const n = this.note();
    if (!n) return;
    const next = withTag(n.tags ?? [], typed);
    if (next) void this.notes.updateMetadata(n.id, { tags: next });
  }

  protected removeTag(tag: string): void {
    const n = this.note();
    if (n) void this.notes.updateMetadata(n.id, { tags: (n.tags ?? []).filter((x) => x !== tag) });
  }
}
