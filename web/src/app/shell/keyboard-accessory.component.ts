import { ChangeDetectionStrategy, Component, computed, inject } from '@angular/core';

import { NativeKeyboardService } from '../native/native-keyboard.service';
import { isIosRuntime } from '../native/runtime';
import { EditorFocus } from './editor-focus.service';
import { UiStore } from './ui.store';

interface AccessoryButton {
  readonly label: string;
  readonly command: string;
  readonly text: string;
}

const GROUPS: readonly (readonly AccessoryButton[])[] = [
  [
    { label: 'Bold', command: 'bold', text: 'B' },
    { label: 'Italic', command: 'italic', text: 'I' },
    { label: 'Underline', command: 'underline', text: 'U' },
  ],
  [
    { label: 'Heading 1', command: 'heading1', text: 'H1' },
    { label: 'Heading 2', command: 'heading2', text: 'H2' },
    { label: 'Heading 3', command: 'heading3', text: 'H3' },
  ],
  [
    { label: 'Bullet list', command: 'bulletList', text: '•' },
    { label: 'Numbered list', command: 'orderedList', text: '1.' },
    { label: 'Link', command: 'link', text: '🔗' },
  ],
];

/** Formatting buttons above the iOS keyboard while the editor has the focus. */
@Component({
  selector: 'app-keyboard-accessory',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `
    @if (rendered()) {
      <div
        role="toolbar"
        aria-label="Editor formatting"
        class="fixed inset-x-0 z-[90] flex items-center gap-0.5 border-t bg-background/95 px-1 backdrop-blur-md transition-transform"
        [style.bottom.px]="keyboard.height()"
        [style.transform]="shown() ? 'translateY(0)' : 'translateY(100%)'"
      >
        @for (group of groups; track $index) {
          @if ($index > 0) {
            <span class="mx-1 h-6 w-px bg-border" aria-hidden="true"></span>
          }
          @for (b of group; track b.command) {
            <button
              type="button"
              class="flex size-11 items-center justify-center rounded-md text-sm font-semibold"
              [attr.aria-label]="b.label"
              (pointerdown)="press($event, b.command)"
            >
              {{ b.text }}
            </button>
          }
        }
        <span class="flex-1"></span>
        <button
          type="button"
          class="flex size-11 items-center justify-center rounded-md text-sm"
          aria-label="Dismiss keyboard"
          (pointerdown)="press($event, 'dismiss')"
        >
          ⌄
        </button>
      </div>
    }
  `,
})
export class KeyboardAccessory {
  protected readonly keyboard = inject(NativeKeyboardService);
  private readonly editor = inject(EditorFocus);
  private readonly ui = inject(UiStore);
  protected readonly groups = GROUPS;

  protected readonly rendered = computed(() => isIosRuntime() && this.ui.isMobile());
  protected readonly shown = computed(() => this.editor.isEditorFocused() && this.keyboard.height() > 0);

  protected press(event: Event, command: string): void {
    event.preventDefault();
    this.editor.dispatch(command);
  }
}
