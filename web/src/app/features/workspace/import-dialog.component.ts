import { A11yModule } from '@angular/cdk/a11y';
import { ChangeDetectionStrategy, Component, computed, inject, output, signal } from '@angular/core';

import { I18n } from '../../i18n/i18n';
import { NoteStore } from '../../stores/note-store';
import { ProjectStore } from '../../stores/project.store';
import { HlmButton } from '../../ui/button.directive';
import { UiIcon } from '../../ui/icon.component';
import { isImportable, MAX_IMPORT_FILES } from './list-rules';
import { fileSize } from './panel-rules';
import { readImportFiles } from './read-files';
import { provideWorkspaceIcons } from './workspace-icons';

/** Chooses Markdown and text files and imports them as notes into the selected folder. */
@Component({
  selector: 'app-import-dialog',
  imports: [A11yModule, HlmButton, UiIcon],
  providers: [provideWorkspaceIcons()],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { '(document:keydown.escape)': 'onEscape()' },
  template: `
    @if (isOpen()) {
      <div class="fixed inset-0 z-[100] bg-black/40 backdrop-blur-sm" (click)="close()"></div>
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby="import-title"
        cdkTrapFocus
        data-testid="import-dialog"
        class="fixed inset-x-0 bottom-0 z-[101] flex max-h-[90vh] flex-col rounded-t-2xl border bg-popover text-popover-foreground shadow-2xl sm:inset-x-auto sm:bottom-auto sm:left-1/2 sm:top-1/2 sm:w-[calc(100%-2rem)] sm:max-w-md sm:-translate-x-1/2 sm:-translate-y-1/2 sm:rounded-xl"
      >
        <div class="flex justify-center pt-2 sm:hidden"><span class="h-1.5 w-10 rounded-full bg-muted-foreground/40"></span></div>
        <div class="flex items-center gap-2 px-5 pb-2 pt-4">
          <h2 id="import-title" class="flex-1 text-base font-semibold">{{ t('app.importDialog.title') }}</h2>
          <button hlmBtn variant="ghost" size="icon-sm" type="button" [attr.aria-label]="t('app.importDialog.cancel')" (click)="close()"><ui-icon name="x" /></button>
        </div>
        <div class="px-5">
          <button
            type="button"
            data-testid="import-drop-zone"
            class="flex w-full flex-col items-center gap-2 rounded-xl border-2 border-dashed px-4 py-8 text-center transition-colors"
            [class]="zoneOver() ? 'border-primary bg-primary/5' : 'border-border hover:border-primary/50'"
            (click)="picker.click()"
            (dragenter)="zoneDrag($event, true)"
            (dragover)="zoneDrag($event, true)"
            (dragleave)="zoneOver.set(false)"
            (drop)="zoneDrop($event)"
          >
            <ui-icon name="uploadFile" [size]="24" class="text-primary" />
            <span class="text-sm font-medium">{{ t('app.importDialog.dropZoneText') }}</span>
            <span class="text-xs text-muted-foreground">{{ t('app.importDialog.dropZoneSubtext') }}</span>
          </button>
          <input #picker type="file" class="hidden" accept=".md,.markdown,.txt" multiple data-testid="import-picker" (change)="picked(picker)" />
        </div>
        @if (files().length) {
          <ul class="mx-5 mt-3 max-h-48 overflow-y-auto rounded-lg border" data-testid="import-files">
            @for (f of files(); track $index) {
              <li class="flex items-center gap-2 border-b px-3 py-2 text-sm last:border-b-0">
                <ui-icon name="fileText" [size]="15" class="shrink-0 text-muted-foreground" />
                <span class="min-w-0 flex-1 truncate">{{ f.name }}</span>
                <span class="shrink-0 text-xs tabular-nums text-muted-foreground">{{ size(f.size) }}</span>
              </li>
            }
          </ul>
        }
        @if (error()) {
          <p class="mx-5 mt-3 text-sm text-destructive" role="alert" data-testid="import-error">{{ error() }}</p>
        }
        <div class="flex justify-end gap-2 px-5 pb-5 pt-4">
          <button hlmBtn variant="outline" type="button" (click)="close()">{{ t('app.importDialog.cancel') }}</button>
          <button hlmBtn type="button" data-testid="import-submit" [disabled]="!files().length || importing()" (click)="submit()">{{ buttonText() }}</button>
        </div>
      </div>
    }
  `,
})
export class ImportDialog {
  private readonly notes = inject(NoteStore);
  private readonly projects = inject(ProjectStore);
  private readonly i18n = inject(I18n);
  readonly closed = output<void>();

  readonly isOpen = signal(false);
  protected readonly files = signal<File[]>([]);
  protected readonly error = signal<string | null>(null);
  protected readonly importing = signal(false);
  protected readonly zoneOver = signal(false);
  protected readonly size = fileSize;

  protected readonly buttonText = computed(() => {
    if (this.importing()) return this.t('app.importDialog.importing');
    const n = this.files().length;
    return `${this.t(n === 1 ? 'app.importDialog.importFile' : 'app.importDialog.importFiles')} (${n})`;
  });

  protected t(key: string): string {
    return this.i18n.t(key);
  }

  open(): void {
    this.files.set([]);
    this.error.set(null);
    this.isOpen.set(true);
  }

  close(): void {
    if (!this.isOpen()) return;
    this.isOpen.set(false);
    this.zoneOver.set(false);
    this.closed.emit();
  }

  /** Keeps the Markdown and text files, the first 20 of them. */
  choose(list: readonly File[]): void {
    const kept = list.filter((f) => isImportable(f.name));
    if (kept.length > MAX_IMPORT_FILES) {
      this.error.set(this.t('app.importDialog.maxFilesError'));
      this.files.set(kept.slice(0, MAX_IMPORT_FILES));
    } else {
      this.error.set(null);
      this.files.set(kept);
    }
  }

  protected picked(input: HTMLInputElement): void {
    this.choose(Array.from(input.files ?? []));
    input.value = '';
  }

  protected zoneDrag(event: DragEvent, over: boolean): void {
    event.preventDefault();
    event.stopPropagation();
    this.zoneOver.set(over);
  }

  protected zoneDrop(event: DragEvent): void {
    event.preventDefault();
    event.stopPropagation();
    this.zoneOver.set(false);
    this.choose(Array.from(event.dataTransfer?.files ?? []));
  }

  async submit(): Promise<void> {
    if (!this.files().length || this.importing()) return;
    this.importing.set(true);
    try {
      await this.notes.importFiles(await readImportFiles(this.files()), this.projects.selectedFolderId());
      this.close();
    } catch (e) {
      console.error('Import failed', e);
      this.error.set(this.t('app.importDialog.importFailed'));
    } finally {
      this.importing.set(false);
    }
  }

  protected onEscape(): void {
    if (this.isOpen()) this.close();
  }
}
