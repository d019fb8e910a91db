import { ChangeDetectionStrategy, Component, computed, inject, input, output, signal } from '@angular/core';

import { I18n } from '../../i18n/i18n';
import { Haptics } from '../../native/haptics';
import type { NoteSummary } from '../../stores/records';
import { UiIcon } from '../../ui/icon.component';
import { UiSheetHandle } from '../../ui/sheet-handle.component';
import { UiSheet } from '../../ui/sheet.directive';
import { provideWorkspaceIcons } from './workspace-icons';

export type LongPressActionName = 'open' | 'rename' | 'share' | 'move' | 'delete';

export interface LongPressAction {
  readonly action: LongPressActionName;
  readonly note: NoteSummary;
}

const ACTIONS: readonly { action: LongPressActionName; icon: string; fallback: string }[] = [
  { action: 'open', icon: 'arrowSquareOut', fallback: 'Open' },
  { action: 'rename', icon: 'pencil', fallback: 'Rename' },
  { action: 'share', icon: 'share', fallback: 'Share' },
  { action: 'move', icon: 'folderMove', fallback: 'Move' },
  { action: 'delete', icon: 'trash', fallback: 'Delete' },
];

/** The sheet a long press on a note opens: its beginning and a row of actions. */
@Component({
  selector: 'app-long-press-preview',
  imports: [UiIcon, UiSheet, UiSheetHandle],
  providers: [provideWorkspaceIcons()],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { '(document:keydown.escape)': 'onEscape()' },
  template: `
    @if (note(); as n) {
      <div class="fixed inset-0 z-[95] bg-black/40" (click)="requestClose()"></div>
      <div class="wexly-sheet fixed inset-x-0 bottom-0 z-[96] rounded-t-2xl border-t bg-popover px-5 pb-[max(1.25rem,env(safe-area-inset-bottom))] text-popover-foreground shadow-xl" role="dialog" aria-modal="true" data-testid="long-press-preview" uiSheet="0 0.5" (swipedAway)="requestClose()">
        <ui-sheet-handle class="pb-2" />
        <h2 class="truncate text-lg font-semibold">{{ n.title || t('app.editor.untitled', 'Untitled') }}</h2>
        <p class="mt-1 line-clamp-3 text-sm text-muted-foreground">{{ (n.preview ?? '').slice(0, 150) }}</p>
        <p class="mt-2 text-xs text-muted-foreground">{{ t('app.longPressPreview.lastEdited', 'Edited') }} {{ edited() }}</p>
        <div class="mt-5 grid gap-2" [class]="actions().length === 5 ? 'grid-cols-5' : 'grid-cols-4'">
          @for (a of actions(); track a.action) {
            <button type="button" class="flex flex-col items-center gap-1.5 rounded-xl bg-muted/60 py-3 text-xs font-medium active:bg-accent" [class.text-destructive]="a.action === 'delete'" (click)="choose(a.action, n)">
              <ui-icon [name]="a.icon" [size]="20" />{{ t('app.longPressPreview.' + a.action, a.fallback) }}
            </button>
          }
        </div>
      </div>
    }
  `,
})
export class LongPressPreview {
  private readonly i18n = inject(I18n);
  private readonly haptics = inject(Haptics);
  readonly action = output<LongPressAction>();
  readonly dismissed = output<void>();

  /** Sharing needs the right to manage shares; without it the row has no "Share". */
  readonly canShare = input(false);

  protected readonly actions = computed(() => ACTIONS.filter((a) => a.action !== 'share' || this.canShare()));
  protected readonly note = signal<NoteSummary | null>(null);
  readonly visible = computed(() => this.note() !== null);
  protected readonly edited = computed(() => {
    const at = Date.parse(this.note()?.updatedAt ?? '');
    if (!Number.isFinite(at)) return '';
    return new Intl.DateTimeFormat(this.i18n.locale(), { month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit', hourCycle: 'h23' }).format(at);
  });

  protected t(key: string, fallback: string): string {
    const text = this.i18n.t(key);
    return text === key ? fallback : text;
  }

  open(note: NoteSummary): void {
    this.note.set(note);
  }

  close(): void {
    this.note.set(null);
    this.dismissed.emit();
  }

  requestClose(): void {
    void this.haptics.light();
    this.close();
  }

  protected choose(action: LongPressActionName, note: NoteSummary): void {
    this.action.emit({ action, note });
    this.close();
  }

  protected onEscape(): void {
    if (this.visible()) this.requestClose();
  }
}
