import { ChangeDetectionStrategy, Component, computed, ElementRef, inject, input, output, signal } from '@angular/core';

import { I18n } from '../../i18n/i18n';
import { HlmButton } from '../../ui/button.directive';
import { UiIcon } from '../../ui/icon.component';
import { HtmlSanitizer } from '../../ui/sanitize-html';
import { diffSides, renderDiffSide, type DiffSide } from './revision-diff';

/** A revision beside the current text, with what changed marked on each side. */
@Component({
  selector: 'app-revision-compare',
  imports: [HlmButton, UiIcon],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { class: 'flex min-h-0 flex-1 flex-col', 'data-testid': 'compare-view' },
  styles: `
    :host ::ng-deep mark.diff-del {
      background: color-mix(in oklab, var(--color-red-500) 18%, transparent);
      color: inherit;
      text-decoration: line-through;
      text-decoration-color: color-mix(in oklab, var(--color-red-500) 70%, transparent);
      border-radius: 2px;
    }
    :host ::ng-deep mark.diff-ins {
      background: color-mix(in oklab, var(--color-green-500) 20%, transparent);
      color: inherit;
      border-radius: 2px;
    }
  `,
  template: `
    <header class="flex shrink-0 items-center gap-2 border-b px-3 py-2">
      <button hlmBtn variant="ghost" size="icon-sm" type="button" data-testid="compare-back" [attr.aria-label]="t('app.revisionBanner.back')" [title]="t('app.revisionBanner.back')" (click)="back.emit()">
        <ui-icon name="back" [size]="16" />
      </button>
      <h2 class="min-w-0 flex-1 truncate text-sm font-semibold">{{ t('app.revisionCompare.title') }}</h2>
      @if (!isMobile()) {
        <label class="flex cursor-pointer select-none items-center gap-2 text-xs text-muted-foreground">
          <input type="checkbox" class="accent-primary" data-testid="compare-sync" [checked]="syncEnabled()" (change)="syncEnabled.set(!syncEnabled())" />
          {{ t('app.revisionCompare.syncScroll') }}
        </label>
      }
      <button hlmBtn size="sm" type="button" data-testid="compare-restore" (click)="restore.emit()">{{ t('app.revisionCompare.restoreThisVersion') }}</button>
    </header>
    @if (isMobile()) {
      <div class="flex shrink-0 gap-1 border-b px-3 py-1.5" role="tablist">
        @for (tab of tabs; track tab.side) {
          <button type="button" role="tab" class="rounded-md px-3 py-1 text-sm" [attr.aria-selected]="activeTab() === tab.side"
            [class.bg-muted]="activeTab() === tab.side" [class.font-medium]="activeTab() === tab.side" [class.text-muted-foreground]="activeTab() !== tab.side"
            (click)="activeTab.set(tab.side)">{{ t(tab.short) }}</button>
        }
      </div>
      <div class="min-h-0 flex-1 overflow-y-auto">
        <div class="ProseMirror compare-pane" [attr.data-side]="activeTab()" [innerHTML]="html()[activeTab()]"></div>
      </div>
    } @else {
      <div class="grid min-h-0 flex-1 grid-cols-2 divide-x">
        @for (tab of tabs; track tab.side) {
          <section class="flex min-h-0 flex-col">
            <div class="shrink-0 px-8 pb-0 pt-3 text-xs font-medium uppercase tracking-wide text-muted-foreground lg:px-10">{{ t(tab.label) }}</div>
            <div class="min-h-0 flex-1 overflow-y-auto" [attr.data-testid]="'compare-pane-' + tab.side" (scroll)="synced(tab.side)">
              <div class="ProseMirror compare-pane" [attr.data-side]="tab.side" [innerHTML]="html()[tab.side]"></div>
            </div>
          </section>
        }
      </div>
    }
  `,
})
export class RevisionCompare {
  private readonly i18n = inject(I18n);
  private readonly sanitizer = inject(HtmlSanitizer);

  /** The revision's text. */
  readonly before = input.required<string>();
  /** The note's current text. */
  readonly after = input.required<string>();
  readonly isMobile = input(false);
  readonly restore = output<void>();
  readonly back = output<void>();

  protected readonly activeTab = signal<DiffSide>('before');
  protected readonly syncEnabled = signal(true);
  protected readonly tabs = [
    { side: 'before' as const, label: 'app.revisionCompare.beforeLabel', short: 'app.revisionCompare.before' },
    { side: 'after' as const, label: 'app.revisionCompare.afterLabel', short: 'app.revisionCompare.after' },
  ];
  private readonly host = inject<ElementRef<HTMLElement>>(ElementRef);
  private syncing = false;

  protected readonly html = computed(() => {
    const sides = diffSides(this.before(), this.after());
    return { before: this.sanitizer.trusted(renderDiffSide(sides.before)), after: this.sanitizer.trusted(renderDiffSide(sides.after)) };
  });

  protected t(key: string): string {
    return this.i18n.t(key);
  }

  /** Scrolling one pane brings the other to the same share of its height; the echo of that scroll is ignored. */
  protected synced(from: DiffSide): void {
    if (!this.syncEnabled() || this.syncing) return;
    const panes = this.host.nativeElement.querySelectorAll<HTMLElement>('[data-testid^="compare-pane-"]');
    const source = from === 'before' ? panes[0] : panes[1];
    const target = from === 'before' ? panes[1] : panes[0];
    if (!source || !target) return;
    const range = source.scrollHeight - source.clientHeight;
    const fraction = range > 0 ? source.scrollTop / range : 0;
    this.syncing = true;
    target.scrollTop = fraction * (target.scrollHeight - target.clientHeight);
    requestAnimationFrame(() => (this.syncing = false));
  }
}
