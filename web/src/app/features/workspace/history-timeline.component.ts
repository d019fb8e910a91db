import { ChangeDetectionStrategy, Component, computed, input, output } from '@angular/core';

import type { Revision } from '../../stores/records';
import { groupInOrder, historyGroup, historyTime } from './panel-rules';

/** The revisions of a note by day; its texts are the same in every language. */
@Component({
  selector: 'app-history-timeline',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `
    @if (isLoading()) {
      <div class="flex flex-col gap-5 p-4" aria-busy="true">
        @for (g of [0, 1, 2]; track g) {
          <div class="flex flex-col gap-2">
            <span class="h-3 w-20 animate-pulse rounded bg-muted"></span>
            <span class="h-12 animate-pulse rounded-lg bg-muted/70"></span>
            <span class="h-12 animate-pulse rounded-lg bg-muted/70"></span>
          </div>
        }
      </div>
    } @else if (failedText() && !revisions().length) {
      <p class="px-6 py-16 text-center text-sm text-destructive" data-testid="history-load-failed">{{ failedText() }}</p>
    } @else if (!revisions().length) {
      <div class="flex flex-col items-center gap-1 px-6 py-16 text-center" data-testid="history-empty">
        <p class="text-sm font-medium">No revisions yet</p>
        <p class="text-xs text-muted-foreground">Revisions are saved automatically as you edit</p>
      </div>
    } @else {
      <div class="flex flex-col gap-4 p-3">
        @for (group of groups(); track group.label) {
          <section>
            <h3 class="mb-1.5 px-2 text-[11px] font-semibold uppercase tracking-wider text-muted-foreground">{{ group.label }}</h3>
            <ol class="relative ml-3 border-l pl-3">
              @for (r of group.items; track r.id) {
                <li class="relative mb-1">
                  <span class="absolute -left-[17px] top-3.5 size-2 rounded-full border-2 border-background" [class]="r.id === selectedId() ? 'bg-primary' : 'bg-muted-foreground/40'"></span>
                  <button
                    type="button"
                    data-testid="revision"
                    [attr.data-revision-id]="r.id"
                    [attr.aria-current]="r.id === selectedId() ? 'true' : null"
                    class="w-full rounded-lg px-2.5 py-2 text-left transition-colors"
                    [class]="r.id === selectedId() ? 'bg-primary/10' : 'hover:bg-accent'"
                    (click)="revisionSelected.emit(r.id)"
                  >
                    <span class="flex items-center gap-1.5 text-sm">
                      <span class="truncate font-medium">{{ r.editedByName || 'Unknown' }}</span>
                      @if (r.editSource && r.editSource !== 'ui') {
                        <span class="rounded bg-secondary px-1.5 text-[10px] font-medium uppercase text-secondary-foreground" data-testid="revision-source">{{ r.editSource }}</span>
                      }
                      <span class="ml-auto shrink-0 text-xs text-muted-foreground">{{ time(r.createdAt) }}</span>
                    </span>
                    <span class="block text-xs text-muted-foreground">{{ r.wordCount ?? 0 }} words</span>
                    @if (r.changeSummary) {
                      <span class="mt-0.5 block truncate text-xs">{{ r.changeSummary }}</span>
                    }
                  </button>
                </li>
              }
            </ol>
          </section>
        }
      </div>
    }
  `,
})
export class HistoryTimeline {
  readonly revisions = input<readonly Revision[]>([]);
  readonly selectedId = input<string | null>(null);
  readonly isLoading = input(false);
  /** Shown in place of the empty state when the list could not be loaded. */
  readonly failedText = input<string | null>(null);
  readonly revisionSelected = output<string>();

  protected readonly groups = computed(() => {
    const now = Date.now();
    return groupInOrder(this.revisions(), (r) => historyGroup(Date.parse(r.createdAt), now));
  });

  protected time(at: string): string {
    return historyTime(Date.parse(at), Date.now());
  }
}
