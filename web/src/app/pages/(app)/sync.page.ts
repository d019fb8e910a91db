import { ChangeDetectionStrategy, Component, computed, DestroyRef, inject, type OnInit, signal } from '@angular/core';
import { Router } from '@angular/router';
import { CloudCheck, FileText, Folder, Pencil, Trash2, WifiOff } from 'lucide';

import { CachedNotesService } from '../../data/sync/notes-cache';
import { Outbox, type OutboxEntry } from '../../data/sync/outbox';
import { I18n } from '../../i18n/i18n';
import { NetworkService } from '../../native/network.service';
import { UiStore } from '../../shell/ui.store';
import { SidebarFrame } from '../../features/sidebar/sidebar-frame.component';
import { HlmButton } from '../../ui/button.directive';
import { UiIcon } from '../../ui/icon.component';
import { outlineGlyph, provideChildIcons } from '../../ui/icons';
import {
  bannerKind,
  itemText,
  openingTab,
  relativeTime,
  shownError,
  splitEntries,
  SYNC_REFRESH_MS,
  SYNC_TABS,
  type SyncTab,
} from './sync-rules';

const SYNC_ICONS = Object.freeze({
  cloudCheck: outlineGlyph(CloudCheck),
  fileText: outlineGlyph(FileText),
  folder: outlineGlyph(Folder),
  pencil: outlineGlyph(Pencil),
  trash: outlineGlyph(Trash2),
  wifiOff: outlineGlyph(WifiOff),
});

const BANNER_ICON = { offline: 'wifiOff', syncing: 'spinnerGap', failed: 'warningCircle', ok: 'checkCircle' } as const;
const BANNER_CLASS = {
  offline: 'border-amber-500/40 bg-amber-500/10 text-amber-800 dark:text-amber-300',
  syncing: 'border-blue-500/40 bg-blue-500/10 text-blue-800 dark:text-blue-300',
  failed: 'border-red-500/40 bg-red-500/10 text-red-800 dark:text-red-300',
  ok: 'border-emerald-500/40 bg-emerald-500/10 text-emerald-800 dark:text-emerald-300',
} as const;
const OP_ICON = { insert: 'plus', update: 'pencil', delete: 'trash' } as const;
const OP_CLASS = {
  insert: 'bg-blue-500/10 text-blue-700 dark:text-blue-300',
  update: 'bg-amber-500/10 text-amber-700 dark:text-amber-300',
  delete: 'bg-red-500/10 text-red-700 dark:text-red-300',
} as const;
const EMPTY_ICON = { pending: 'checkCircle', failed: 'cloudCheck', synced: 'clock' } as const;

interface Row {
  entry: OutboxEntry;
  opIcon: string;
  opClass: string;
  opLabel: string;
  tableIcon: string;
  tableLabel: string;
  item: string;
  error: string | null;
  when: string;
}

/** The state of the outbox: an overall banner and the entries by tab, with retries for the failed ones. */
@Component({
  selector: 'app-sync-page',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [HlmButton, UiIcon, SidebarFrame],
  providers: [provideChildIcons(SYNC_ICONS)],
  host: { class: 'block' },
  template: `
    <app-sidebar-frame [heading]="t('app.sync.title')" [scrolls]="true" sidebarTestId="sync-sidebar" contentTestId="sync-page-content">
      <div class="mx-auto flex w-full max-w-5xl flex-col gap-6 px-4 py-6 sm:px-8 sm:py-8">
        <header class="flex items-start gap-3">
          <span class="mt-0.5 flex size-10 shrink-0 items-center justify-center rounded-lg bg-muted text-muted-foreground">
            <ui-icon name="arrowClockwise" [size]="20" />
          </span>
          <div class="min-w-0 flex-1">
            <h1 class="text-2xl font-semibold tracking-tight">{{ t('app.sync.title') }}</h1>
            <p class="text-sm text-muted-foreground">{{ t('app.sync.subtitle') }}</p>
          </div>
          <button hlmBtn variant="outline" size="sm" type="button" (click)="goBack()">
            <ui-icon name="arrowLeft" />
            {{ t('app.sync.back') }}
          </button>
        </header>

        <div
          data-testid="sync-banner"
          role="status"
          class="flex flex-wrap items-center gap-3 rounded-lg border px-4 py-3 text-sm font-medium"
          [class]="bannerClass()"
          [attr.data-kind]="banner()"
        >
          <ui-icon [name]="bannerIcon()" [class.animate-spin]="banner() === 'syncing'" />
          <span class="flex-1">{{ bannerText() }}</span>
          @if (banner() === 'failed') {
            <button hlmBtn size="sm" type="button" data-testid="retry-all-button" (click)="retryAllFailed()">
              <ui-icon name="arrowClockwise" />
              {{ t('app.sync.banner.retryAll') }}
            </button>
          }
        </div>

        <div role="tablist" class="flex gap-1 border-b">
          @for (tab of tabs; track tab) {
            <button
              role="tab"
              type="button"
              class="-mb-px flex items-center gap-2 border-b-2 px-3 py-2 text-sm font-medium transition-colors"
              [class]="tab === activeTab() ? 'border-primary text-foreground' : 'border-transparent text-muted-foreground hover:text-foreground'"
              [attr.aria-selected]="tab === activeTab()"
              [attr.data-tab]="tab"
              (click)="activeTab.set(tab)"
            >
              {{ t('app.sync.tabs.' + tab) }}
              @if (tabCount(tab) > 0) {
                <span class="rounded-full bg-muted px-1.5 py-0.5 text-xs tabular-nums text-muted-foreground">{{ tabCount(tab) }}</span>
              }
            </button>
          }
        </div>

        @if (rows().length === 0) {
          <div data-testid="sync-empty" class="flex flex-col items-center gap-2 py-16 text-center">
            <span class="flex size-12 items-center justify-center rounded-full bg-muted text-muted-foreground">
              <ui-icon [name]="emptyIcon()" [size]="24" />
            </span>
            <p class="font-medium">{{ t('app.sync.empty.' + activeTab() + 'Title') }}</p>
            <p class="text-sm text-muted-foreground">{{ t('app.sync.empty.' + activeTab() + 'Body') }}</p>
          </div>
        } @else {
          <div class="overflow-x-auto rounded-lg border">
            <table data-testid="sync-table" class="w-full text-left text-sm">
              <thead class="bg-muted/50 text-xs uppercase tracking-wide text-muted-foreground">
                <tr>
                  <th class="px-3 py-2 font-medium">{{ t('app.sync.columns.op') }}</th>
                  <th class="px-3 py-2 font-medium">{{ t('app.sync.columns.table') }}</th>
                  <th class="px-3 py-2 font-medium">{{ t('app.sync.columns.item') }}</th>
                  <th class="px-3 py-2 font-medium">{{ t('app.sync.columns.when') }}</th>
                  <th class="px-3 py-2 text-right font-medium">{{ t('app.sync.columns.attempts') }}</th>
                  @if (activeTab() === 'failed') {
                    <th class="px-3 py-2 text-right font-medium">{{ t('app.sync.columns.actions') }}</th>
                  }
                </tr>
              </thead>
              <tbody>
                @for (row of rows(); track row.entry.id) {
                  <tr class="border-t align-top" [attr.data-entry-id]="row.entry.id">
                    <td class="px-3 py-2">
                      <span class="inline-flex items-center gap-1 rounded-full px-2 py-0.5 text-xs font-medium" [class]="row.opClass">
                        <ui-icon [name]="row.opIcon" [size]="12" />
                        {{ row.opLabel }}
                      </span>
                    </td>
                    <td class="px-3 py-2">
                      <span class="inline-flex items-center gap-1.5 text-muted-foreground">
                        <ui-icon [name]="row.tableIcon" [size]="14" />
                        {{ row.tableLabel }}
                      </span>
                    </td>
                    <td class="max-w-xs px-3 py-2">
                      <div class="truncate font-medium">{{ row.item }}</div>
                      @if (row.error) {
                        <div class="truncate text-xs text-red-600 dark:text-red-400" [title]="row.error">{{ row.error }}</div>
                      }
                    </td>
                    <td class="whitespace-nowrap px-3 py-2 text-muted-foreground">{{ row.when }}</td>
                    <td class="px-3 py-2 text-right tabular-nums">{{ row.entry.attempts }}</td>
                    @if (activeTab() === 'failed') {
                      <td class="px-3 py-2 text-right">
                        <button
                          hlmBtn
                          variant="outline"
                          size="sm"
                          type="button"
                          data-testid="retry-button"
                          [disabled]="retryingId() === row.entry.id"
                          (click)="retryEntry(row.entry.id)"
                        >
                          <ui-icon name="arrowClockwise" [class.animate-spin]="retryingId() === row.entry.id" />
                          {{ t('app.sync.retry') }}
                        </button>
                      </td>
                    }
                  </tr>
                }
              </tbody>
            </table>
          </div>
        }
      </div>
    </app-sidebar-frame>
  `,
})
export class SyncPage implements OnInit {
  private readonly ui = inject(UiStore);
  private readonly outbox = inject(Outbox);
  private readonly network = inject(NetworkService);
  private readonly notes = inject(CachedNotesService);
  private readonly i18n = inject(I18n);
  private readonly router = inject(Router);
  private readonly destroyRef = inject(DestroyRef);

  protected readonly tabs = SYNC_TABS;
  readonly activeTab = signal<SyncTab>('pending');
  readonly entries = signal<OutboxEntry[]>([]);
  readonly retryingId = signal<number | null>(null);
  /** Moves the relative times on with each re-read. */
  private readonly now = signal(Date.now());

  private readonly lists = computed(() => splitEntries(this.entries()));
  readonly visibleEntries = computed(() => this.lists()[this.activeTab()]);
  readonly banner = computed(() => bannerKind(this.network.isOnline(), this.outbox.pendingCount(), this.outbox.failedCount()));
  protected readonly bannerIcon = computed(() => BANNER_ICON[this.banner()]);
  protected readonly bannerClass = computed(() => BANNER_CLASS[this.banner()]);
  protected readonly emptyIcon = computed(() => EMPTY_ICON[this.activeTab()]);
  protected readonly bannerText = computed(() => {
    switch (this.banner()) {
      case 'offline':
        return this.t('app.sync.banner.offline');
      case 'failed':
        return this.t('app.sync.banner.failedCount', { n: this.outbox.failedCount() });
      case 'syncing':
        return this.t('app.sync.banner.syncing', { n: this.outbox.pendingCount() });
      default:
        return this.t('app.sync.banner.allSynced');
    }
  });

  protected readonly rows = computed<Row[]>(() => {
    const titles = new Map(this.notes.notesSignal().map((n) => [n.id, n.title]));
    const placeholder = this.t('app.sync.itemPlaceholder');
    const now = this.now();
    return this.visibleEntries().map((entry) => {
      const isNote = entry.tableName === 'notes';
      const when = relativeTime(entry.createdAt, now);
      return {
        entry,
        opIcon: OP_ICON[entry.op] ?? 'dotsThree',
        opClass: OP_CLASS[entry.op] ?? 'bg-muted text-muted-foreground',
        opLabel: this.t(`app.sync.ops.${entry.op}`),
        tableIcon: isNote ? 'fileText' : 'folder',
        tableLabel: this.t(isNote ? 'app.sync.tables.notes' : 'app.sync.tables.folders'),
        item: itemText(entry, isNote ? titles.get(entry.rowId) : null, placeholder),
        error: shownError(entry.lastError),
        when: this.t(`app.sync.time.${when.key}`, { n: when.n }),
      };
    });
  });

  ngOnInit(): void {
    this.ui.initializeFromStorage();
    void this.notes.ensureSynced().catch(() => undefined);
    void this.refreshEntries().then(() => {
      this.activeTab.set(openingTab(this.outbox.pendingCount(), this.outbox.failedCount()));
    });
    const timer = setInterval(() => void this.refreshEntries(), SYNC_REFRESH_MS);
    this.destroyRef.onDestroy(() => clearInterval(timer));
  }

  protected t(key: string, params?: Record<string, string | number>): string {
    return this.i18n.t(key, params);
  }

  protected tabCount(tab: SyncTab): number {
    return tab === 'synced' ? 0 : this.lists()[tab].length;
  }

  async refreshEntries(): Promise<void> {
    const list = await this.outbox.listEntries();
    this.now.set(Date.now());
    this.entries.set(list);
  }

  async retryEntry(id: number): Promise<void> {
    this.retryingId.set(id);
    try {
      await this.outbox.retry(id);
      await this.refreshEntries();
    } catch (e) {
      console.error('[Outbox] retry from the sync page failed:', e);
    } finally {
      this.retryingId.set(null);
    }
  }

  async retryAllFailed(): Promise<void> {
    for (const entry of this.lists().failed) {
      try {
        await this.outbox.retry(entry.id);
      } catch (e) {
        console.error('[Outbox] retry from the sync page failed:', e);
      }
    }
    await this.refreshEntries();
  }

  goBack(): void {
    void this.router.navigateByUrl('/dashboard');
  }
}
