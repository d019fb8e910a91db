import { A11yModule } from '@angular/cdk/a11y';
import { ChangeDetectionStrategy, Component, computed, DestroyRef, effect, ElementRef, inject, output, signal, untracked, viewChild } from '@angular/core';
import { Subject } from 'rxjs';

import { I18n } from '../../i18n/i18n';
import { DialogService } from '../../shell/dialog.service';
import { UiStore } from '../../shell/ui.store';
import { NoteStore } from '../../stores/note-store';
import { PreferencesStore } from '../../stores/preferences.store';
import { ProjectStore } from '../../stores/project.store';
import { UiIcon } from '../../ui/icon.component';
import { DeepSearchService } from '../search/deep-search.service';
import { idleState, type SearchState } from '../search/search-types';
import { PALETTE_LIMIT, paletteItems, plainSnippet, type PaletteItem } from './palette-rules';
import { provideWorkspaceIcons } from './workspace-icons';

/** Mod+K: jump to a note or run a command. */
@Component({
  selector: 'app-command-palette',
  imports: [A11yModule, UiIcon],
  providers: [provideWorkspaceIcons()],
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `
    @if (ui.commandPaletteOpen()) {
      <div class="fixed inset-0 z-[100] bg-black/40 backdrop-blur-sm" data-testid="palette-backdrop" (click)="close()"></div>
      <div
        role="dialog"
        aria-modal="true"
        cdkTrapFocus
        data-testid="command-palette"
        class="fixed inset-x-0 bottom-0 z-[101] flex flex-col overflow-hidden rounded-t-2xl border bg-popover text-popover-foreground shadow-2xl sm:inset-x-auto sm:bottom-auto sm:left-1/2 sm:top-[20%] sm:w-[calc(100%-2rem)] sm:max-w-lg sm:-translate-x-1/2 sm:rounded-xl"
      >
        <div class="flex items-center gap-2 border-b px-4">
          <ui-icon name="magnifyingGlass" [size]="17" class="text-muted-foreground" />
          <input
            #input
            data-testid="palette-input"
            class="h-12 min-w-0 flex-1 bg-transparent text-[15px] outline-none placeholder:text-muted-foreground"
            [placeholder]="t('app.commandPalette.searchPlaceholder')"
            [value]="query()"
            (input)="type(input.value)"
            (keydown)="onKey($event)"
          />
          @if (state().source === 'local') {
            <span class="rounded bg-muted px-1.5 py-0.5 text-[10px] font-medium text-muted-foreground" [title]="t('app.noteList.search.localHint')">{{ t('app.noteList.search.localBadge') }}</span>
          }
          <kbd class="hidden rounded border px-1.5 py-0.5 font-mono text-[10px] text-muted-foreground sm:inline">ESC</kbd>
        </div>
        <div class="max-h-[50vh] overflow-y-auto p-1.5 sm:max-h-[300px]" role="listbox">
          @for (item of items(); track item.id; let i = $index) {
            <button
              type="button"
              role="option"
              data-testid="palette-item"
              [attr.data-item-id]="item.id"
              [attr.aria-selected]="i === selected()"
              class="flex w-full items-center gap-3 rounded-lg px-3 py-2 text-left"
              [class.bg-accent]="i === selected()"
              (mouseenter)="selected.set(i)"
              (click)="execute(item)"
            >
              <ui-icon [name]="item.icon" [size]="16" class="shrink-0 text-muted-foreground" />
              <span class="min-w-0 flex-1">
                <span class="block truncate text-sm">{{ item.label }}</span>
                @if (item.subtitle) {
                  <span class="block truncate text-xs text-muted-foreground">{{ item.subtitle }}</span>
                }
              </span>
              @if (item.category === 'action') {
                <span class="shrink-0 rounded bg-muted px-1.5 py-0.5 text-[10px] font-medium text-muted-foreground">{{ t('app.commandPalette.actionBadge') }}</span>
              }
            </button>
          } @empty {
            <p class="px-3 py-6 text-center text-sm text-muted-foreground" data-testid="palette-empty">
              {{ state().status === 'loading' ? t('app.noteList.search.searching') : t('app.commandPalette.noResults') }}
            </p>
          }
        </div>
      </div>
    }
  `,
})
export class CommandPalette {
  protected readonly ui = inject(UiStore);
  private readonly notes = inject(NoteStore);
  private readonly projects = inject(ProjectStore);
  private readonly prefs = inject(PreferencesStore);
  private readonly dialogs = inject(DialogService);
  private readonly search = inject(DeepSearchService);
  private readonly i18n = inject(I18n);
  readonly importRequested = output<void>();

  private readonly input = viewChild<ElementRef<HTMLInputElement>>('input');
  private readonly queries = new Subject<string>();
  protected readonly query = signal('');
  protected readonly selected = signal(0);
  protected readonly state = signal<SearchState>(idleState());

  private readonly noteItems = computed<PaletteItem[]>(() => {
    const q = this.query().trim();
    const untitled = this.t('app.editor.untitled');
    if (q.length >= 2) {
      const st = this.state();
      if (st.status !== 'ready' && st.status !== 'loading') return [];
      return st.results.map((r) => ({
        id: `note-${r.id}`,
        label: r.title || untitled,
        subtitle: r.snippets?.[0] ? plainSnippet(r.snippets[0].text) : r.preview,
        icon: 'fileText',
        category: 'note' as const,
        run: () => this.openNote(r.id),
      }));
    }
    return this.notes.filteredNotes().map((n) => ({
      id: `note-${n.id}`,
      label: n.title || untitled,
      subtitle: n.preview,
      icon: 'fileText',
      category: 'note' as const,
      run: () => this.openNote(n.id),
    }));
  });

  private readonly actions = computed<PaletteItem[]>(() => [
    { id: 'new-note', label: this.t('app.commandPalette.newNote'), icon: 'filePlus', category: 'action', run: () => this.newNote() },
    { id: 'new-folder', label: this.t('app.commandPalette.newProject'), icon: 'folder', category: 'action', run: () => void this.newProject() },
    { id: 'toggle-theme', label: this.t('app.commandPalette.toggleDarkMode'), icon: 'moon', category: 'action', run: () => this.toggleTheme() },
    { id: 'import-files', label: this.t('app.commandPalette.importMarkdown'), icon: 'uploadFile', category: 'action', run: () => this.importFiles() },
    { id: 'open-preferences', label: this.t('app.commandPalette.preferences'), icon: 'settings', category: 'action', run: () => this.preferences() },
  ]);

  protected readonly items = computed(() => paletteItems(this.query(), this.noteItems(), this.actions()).slice(0, PALETTE_LIMIT));

  constructor() {
    const sub = this.search.searchDebounced(this.queries, { limit: PALETTE_LIMIT }).subscribe((s) => this.state.set(s));
    inject(DestroyRef).onDestroy(() => sub.unsubscribe());
    effect(() => {
      if (!this.ui.commandPaletteOpen()) return;
      untracked(() => {
        this.query.set('');
        this.queries.next('');
        this.selected.set(0);
        setTimeout(() => this.input()?.nativeElement.focus(), 50);
      });
    });
  }

  protected t(key: string): string {
    return this.i18n.t(key);
  }

  protected type(text: string): void {
    this.query.set(text);
    this.queries.next(text);
    this.selected.set(0);
  }

  protected onKey(event: KeyboardEvent): void {
    const count = this.items().length;
    if (event.key === 'ArrowDown') {
      event.preventDefault();
      this.selected.update((i) => Math.min(i + 1, Math.max(0, count - 1)));
    } else if (event.key === 'ArrowUp') {
      event.preventDefault();
      this.selected.update((i) => Math.max(i - 1, 0));
    } else if (event.key === 'Enter') {
      event.preventDefault();
      const item = this.items()[this.selected()];
      if (item) this.execute(item);
    } else if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      this.close();
    }
  }

  protected execute(item: PaletteItem): void {
    item.run();
  }

  protected close(): void {
    if (this.ui.commandPaletteOpen()) this.ui.toggleCommandPalette();
  }

  private openNote(id: string): void {
    void this.notes.loadNote(id);
    this.close();
    if (this.ui.isMobile()) this.ui.setMobilePanel('content');
  }

  private newNote(): void {
    void this.notes.createNote();
    this.close();
    if (this.ui.isMobile()) this.ui.setMobilePanel('content');
  }

  private async newProject(): Promise<void> {
    this.close();
    const name = await this.dialogs.prompt<string>({
      title: this.t('app.commandPalette.newProject'),
      placeholder: this.t('app.createProject.projectNameLabel'),
    });
    if (name?.trim()) await this.projects.createProject({ name: name.trim() });
  }

  private toggleTheme(): void {
    this.prefs.setTheme(this.prefs.effectiveTheme() === 'dark' ? 'light' : 'dark');
    this.close();
  }

  private importFiles(): void {
    this.close();
    this.importRequested.emit();
  }

  private preferences(): void {
    this.close();
    this.ui.openPreferences();
  }
}
