import { A11yModule } from '@angular/cdk/a11y';
import { ChangeDetectionStrategy, Component, inject, signal } from '@angular/core';

import { I18n } from '../../i18n/i18n';
import { isMacPlatform } from '../../native/runtime';
import { UiStore } from '../../shell/ui.store';
import { HlmButton } from '../../ui/button.directive';
import { UiIcon } from '../../ui/icon.component';
import { UiSheetHandle } from '../../ui/sheet-handle.component';
import { UiSheet } from '../../ui/sheet.directive';
import { provideWorkspaceIcons } from './workspace-icons';

/** "Mod" stands for ⌘ on a Mac and Ctrl elsewhere. */
export const SHORTCUT_SECTIONS: readonly { title: string; rows: readonly { label: string; keys: readonly string[] }[] }[] = [
  {
    title: 'sectionGeneral',
    rows: [
      { label: 'newNote', keys: ['Mod', 'N'] },
      { label: 'commandPalette', keys: ['Mod', 'K'] },
      { label: 'preferences', keys: ['Mod', ','] },
      { label: 'toggleSidebar', keys: ['Mod', '\\'] },
    ],
  },
  {
    // The editor's own bindings, as its key map has them.
    title: 'sectionEditor',
    rows: [
      { label: 'focusMode', keys: ['Mod', '⇧', 'F'] },
      { label: 'slashCommands', keys: ['/'] },
      { label: 'bold', keys: ['Mod', 'B'] },
      { label: 'italic', keys: ['Mod', 'I'] },
      { label: 'strikethrough', keys: ['Mod', '⇧', 'X'] },
      { label: 'codeInline', keys: ['Mod', 'E'] },
      { label: 'bulletList', keys: ['Mod', '⇧', '8'] },
      { label: 'orderedList', keys: ['Mod', '⇧', '7'] },
      { label: 'taskList', keys: ['Mod', '⇧', '9'] },
    ],
  },
  {
    title: 'sectionMultiSelect',
    rows: [
      { label: 'toggleSelectNote', keys: ['Mod', 'Click'] },
      { label: 'rangeSelect', keys: ['⇧', 'Click'] },
      { label: 'selectAllNotes', keys: ['Mod', 'A'] },
      { label: 'clearSelection', keys: ['Esc'] },
      { label: 'deleteSelected', keys: ['⌫', 'Del'] },
    ],
  },
];

export function keyCaption(key: string, mac: boolean): string {
  return key === 'Mod' ? (mac ? '⌘' : 'Ctrl') : key;
}

@Component({
  selector: 'app-keyboard-shortcuts-dialog',
  imports: [A11yModule, HlmButton, UiIcon, UiSheet, UiSheetHandle],
  providers: [provideWorkspaceIcons()],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { '(document:keydown.escape)': 'onEscape()' },
  template: `
    @if (visible()) {
      <div class="fixed inset-0 z-[100] bg-black/40 backdrop-blur-sm" (click)="close()"></div>
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby="shortcuts-title"
        cdkTrapFocus
        [cdkTrapFocusAutoCapture]="true"
        data-testid="shortcuts-dialog"
        [class]="
          mobile()
            ? 'wexly-sheet fixed inset-x-0 bottom-0 z-[101] flex h-[75dvh] flex-col rounded-t-2xl border-t bg-popover text-popover-foreground shadow-xl'
            : 'fixed left-1/2 top-1/2 z-[101] flex max-h-[70vh] w-[calc(100%-2rem)] max-w-xl -translate-x-1/2 -translate-y-1/2 flex-col rounded-xl border bg-popover text-popover-foreground shadow-2xl'
        "
        [uiSheet]="mobile() ? '0 0.75 1' : null"
        sheetOpenAt="0.75"
        (swipedAway)="close()"
      >
        @if (mobile()) {
          <ui-sheet-handle />
        }
        <div class="flex items-center gap-2 border-b px-5 py-3.5">
          <ui-icon name="keyboard" [size]="18" class="text-muted-foreground" />
          <h2 id="shortcuts-title" class="flex-1 text-base font-semibold">{{ t('title') }}</h2>
          <button hlmBtn variant="ghost" size="icon-sm" type="button" [attr.aria-label]="t('title')" (click)="close()"><ui-icon name="x" /></button>
        </div>
        <div class="min-h-0 flex-1 overflow-y-auto px-5 py-3">
          @for (section of sections; track section.title) {
            <h3 class="mb-1 mt-3 text-[11px] font-semibold uppercase tracking-wider text-muted-foreground first:mt-0">{{ t(section.title) }}</h3>
            @for (row of section.rows; track row.label) {
              <div class="flex items-center justify-between gap-4 py-1.5 text-sm">
                <span>{{ t(row.label) }}</span>
                <span class="flex shrink-0 gap-1">
                  @for (k of row.keys; track $index) {
                    <kbd class="min-w-6 rounded-md border bg-muted px-1.5 py-0.5 text-center font-mono text-xs">{{ caption(k) }}</kbd>
                  }
                </span>
              </div>
            }
          }
        </div>
        <p class="border-t px-5 py-3 text-center text-xs text-muted-foreground">{{ t('openHint') }}</p>
      </div>
    }
  `,
})
export class KeyboardShortcutsDialog {
  private readonly i18n = inject(I18n);
  protected readonly mobile = inject(UiStore).isMobile;
  private readonly mac = isMacPlatform(typeof navigator === 'undefined' ? undefined : navigator);
  protected readonly sections = SHORTCUT_SECTIONS;
  readonly visible = signal(false);

  protected t(key: string): string {
    return this.i18n.t(`app.keyboardShortcuts.${key}`);
  }

  protected caption(key: string): string {
    return keyCaption(key, this.mac);
  }

  open(): void {
    this.visible.set(true);
  }

  close(): void {
    this.visible.set(false);
  }

  protected onEscape(): void {
    if (this.visible()) this.close();
  }
}
