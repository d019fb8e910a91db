import { ChangeDetectionStrategy, Component, computed, ElementRef, inject, input, signal } from '@angular/core';
import { Bold, Code, Italic, Link, List, ListTodo, Minus, SquareCode, Strikethrough, Table, TextQuote } from 'lucide';
import type { Command, EditorState } from 'prosemirror-state';
import type { EditorView } from 'prosemirror-view';

import { DialogService } from '../shell/dialog.service';
import { UiIcon } from '../ui/icon.component';
import { outlineGlyph, provideChildIcons } from '../ui/icons';
import {
  setParagraph,
  toggleBlockquote,
  toggleBlockType,
  toggleCode,
  toggleEm,
  toggleList,
  toggleStrikethrough,
  toggleStrong,
  toggleTaskList,
} from './block-commands';
import { formatStateOf } from './format-state';
import { toggleLink } from './link-command';
import { askForLink } from './link-prompt';
import { createTable, noteSchema } from './note-schema';

const FORMAT_ICONS = Object.freeze({
  fmtTaskList: outlineGlyph(ListTodo),
  fmtList: outlineGlyph(List),
  fmtBold: outlineGlyph(Bold),
  fmtItalic: outlineGlyph(Italic),
  fmtStrike: outlineGlyph(Strikethrough),
  fmtCode: outlineGlyph(Code),
  fmtLink: outlineGlyph(Link),
  fmtCodeBlock: outlineGlyph(SquareCode),
  fmtQuote: outlineGlyph(TextQuote),
  fmtRule: outlineGlyph(Minus),
  fmtTable: outlineGlyph(Table),
});

const { nodes } = noteSchema;

const replaceWithRule: Command = (state, dispatch) => {
  dispatch?.(state.tr.replaceSelectionWith(nodes['horizontal_rule'].create()).scrollIntoView());
  return true;
};

const replaceWithTable: Command = (state, dispatch) => {
  dispatch?.(state.tr.replaceSelectionWith(createTable(3, 3)).scrollIntoView());
  return true;
};

interface BarButton {
  readonly title: string;
  readonly icon: keyof typeof FORMAT_ICONS;
  /** The flag that marks the button active. */
  readonly active?: 'bold' | 'italic' | 'strikethrough' | 'code' | 'link' | 'inCodeBlock' | 'inBlockquote';
  /** A command, or the link action, which asks for an address. */
  readonly command: Command | 'link';
}

/** The formatting toolbar under the editor: marks, blocks, lists, link, rule and table. */
@Component({
  selector: 'app-format-bar',
  changeDetection: ChangeDetectionStrategy.OnPush,
  styles: ':host { display: block; }',
  imports: [UiIcon],
  providers: [provideChildIcons(FORMAT_ICONS)],
  host: { '(document:mousedown)': 'onPagePress($event)' },
  template: `
    <div class="format-bar" role="toolbar" aria-label="Formatting">
      <div class="format-dropdown-anchor">
        <button type="button" class="format-btn format-btn-heading" title="Heading" aria-label="Heading"
          [class.active]="active().headingLevel > 0" [attr.aria-expanded]="headingMenuOpen()"
          (mousedown)="$event.preventDefault()" (click)="toggleHeadingMenu()">
          H{{ active().headingLevel > 0 ? active().headingLevel : '' }}
        </button>
        @if (headingMenuOpen()) {
          <div class="format-dropdown" role="menu">
            <button type="button" class="dropdown-item" role="menuitem" [class.active]="active().headingLevel === 0"
              (mousedown)="$event.preventDefault()" (click)="setParagraph()">Paragraph</button>
            @for (level of levels; track level) {
              <button type="button" class="dropdown-item" role="menuitem" [class.active]="active().headingLevel === level"
                (mousedown)="$event.preventDefault()" (click)="setHeading(level)">Heading {{ level }}</button>
            }
          </div>
        }
      </div>
      <button type="button" class="format-btn" title="Task List" aria-label="Task List" [class.active]="active().inTaskList"
        (mousedown)="$event.preventDefault()" (click)="run(taskList)"><ui-icon name="fmtTaskList" /></button>
      <div class="format-dropdown-anchor">
        <button type="button" class="format-btn" title="List" aria-label="List" [attr.aria-expanded]="listMenuOpen()"
          [class.active]="active().inBulletList || active().inOrderedList"
          (mousedown)="$event.preventDefault()" (click)="toggleListMenu()"><ui-icon name="fmtList" /></button>
        @if (listMenuOpen()) {
          <div class="format-dropdown" role="menu">
            <button type="button" class="dropdown-item" role="menuitem" [class.active]="active().inBulletList"
              (mousedown)="$event.preventDefault()" (click)="runFromMenu(bulletList)">Bullet List</button>
            <button type="button" class="dropdown-item" role="menuitem" [class.active]="active().inOrderedList"
              (mousedown)="$event.preventDefault()" (click)="runFromMenu(orderedList)">Numbered List</button>
          </div>
        }
      </div>
      @for (group of groups; track $index) {
        <span class="format-separator" aria-hidden="true"></span>
        @for (button of group; track button.title) {
          <button type="button" class="format-btn" [title]="button.title" [attr.aria-label]="button.title"
            [class.active]="button.active ? active()[button.active] : false"
            (mousedown)="$event.preventDefault()" (click)="press(button)"><ui-icon [name]="button.icon" /></button>
        }
      }
    </div>
  `,
})
export class FormatBarComponent {
  private readonly dialogs = inject(DialogService);
  private readonly element = inject<ElementRef<HTMLElement>>(ElementRef);

  readonly editorState = input.required<EditorState | null>();
  readonly view = input.required<EditorView | null>();

  protected readonly active = computed(() => formatStateOf(this.editorState()));
  protected readonly headingMenuOpen = signal(false);
  protected readonly listMenuOpen = signal(false);
  protected readonly levels = [1, 2, 3, 4, 5, 6];

  protected readonly taskList = toggleTaskList;
  protected readonly bulletList = toggleList(nodes['bullet_list'], nodes['list_item']);
  protected readonly orderedList = toggleList(nodes['ordered_list'], nodes['list_item']);
  protected readonly groups: readonly (readonly BarButton[])[] = [
    [
      { title: 'Bold', icon: 'fmtBold', active: 'bold', command: toggleStrong },
      { title: 'Italic', icon: 'fmtItalic', active: 'italic', command: toggleEm },
      { title: 'Strikethrough', icon: 'fmtStrike', active: 'strikethrough', command: toggleStrikethrough },
      { title: 'Inline Code', icon: 'fmtCode', active: 'code', command: toggleCode },
    ],
    [
      { title: 'Link', icon: 'fmtLink', active: 'link', command: 'link' },
      { title: 'Code Block', icon: 'fmtCodeBlock', active: 'inCodeBlock', command: toggleBlockType(nodes['code_block']) },
      { title: 'Blockquote', icon: 'fmtQuote', active: 'inBlockquote', command: toggleBlockquote },
      { title: 'Horizontal Rule', icon: 'fmtRule', command: replaceWithRule },
      { title: 'Insert Table', icon: 'fmtTable', command: replaceWithTable },
    ],
  ];

  protected toggleHeadingMenu(): void {
    this.listMenuOpen.set(false);
    this.headingMenuOpen.update((open) => !open);
  }

  protected toggleListMenu(): void {
    this.headingMenuOpen.set(false);
    this.listMenuOpen.update((open) => !open);
  }

  protected setParagraph(): void {
    this.headingMenuOpen.set(false);
    this.run(setParagraph);
  }

  protected setHeading(level: number): void {
    this.headingMenuOpen.set(false);
    this.run(toggleBlockType(nodes['heading'], { level }));
  }

  protected runFromMenu(command: Command): void {
    this.listMenuOpen.set(false);
    this.run(command);
  }

  protected run(command: Command): void {
    const view = this.view();
    if (!view) return;
    if (view.editable) command(view.state, view.dispatch, view);
    view.focus();
  }

  protected press(button: BarButton): void {
    const view = this.view();
    if (button.command !== 'link') this.run(button.command);
    else if (view) void toggleLink(view, askForLink(this.dialogs));
  }

  protected onPagePress(event: MouseEvent): void {
    if (this.element.nativeElement.contains(event.target as Node | null)) return;
    this.headingMenuOpen.set(false);
    this.listMenuOpen.set(false);
  }
}
