import { DestroyRef, inject, Injectable, signal } from '@angular/core';
import { Router } from '@angular/router';

import { NOTE_ACTIONS, type ImportFile } from '../shell/ports';
import { ToastService } from '../shell/toast.service';
import { listenAll } from './listen-all';
import { NativeBridge } from './native-bridge';
import { isDesktopRuntime } from './runtime';

export const MAX_FILES_PER_REQUEST = 20;

/** One file the shell read from a drop or an open request. */
export interface DroppedFile {
  readonly path: string;
  readonly name: string;
  readonly content: string | null;
  readonly size: number;
  readonly format: 'md' | 'txt' | 'json' | 'binary';
}

const KEEP_NAME = /\.(md|markdown|txt)$/i;

/**
 * The note name an imported file gets: Markdown and text names stay; any other name loses its last extension,
 * runs of "_" and "-" become one blank, and ".md" is appended ("Imported note.md" when nothing is left).
 */
export function importName(name: string): string {
  if (KEEP_NAME.test(name)) return name;
  const dot = name.lastIndexOf('.');
  const stem = dot > 0 ? name.slice(0, dot) : name;
  const cleaned = stem.replace(/[_-]+/g, ' ').trim();
  return `${cleaned || 'Imported note'}.md`;
}

function chunks<T>(items: readonly T[], size: number): T[][] {
  const out: T[][] = [];
  for (let i = 0; i < items.length; i += size) out.push(items.slice(i, i + size));
  return out;
}

/** Imports the files dropped on the desktop window as notes, and drives the drop overlay. */
@Injectable({ providedIn: 'root' })
export class FileImport {
  private readonly bridge = inject(NativeBridge);
  private readonly router = inject(Router);
  private readonly toast = inject(ToastService);
  private readonly notes = inject(NOTE_ACTIONS);
  private readonly dragging = signal(false);
  private started = false;
  private unlisteners: (() => void)[] = [];

  readonly dragOver = this.dragging.asReadonly();

  constructor() {
    inject(DestroyRef).onDestroy(() => this.dispose());
  }

  async init(): Promise<void> {
    if (this.started || !isDesktopRuntime()) return;
    this.started = true;
    this.unlisteners = await listenAll(
      this.bridge,
      {
        'files://dropped': (payload: { files?: DroppedFile[] } | null) => {
          this.dragging.set(false);
          void this.handleFiles(payload?.files ?? []);
        },
        'files://drag-over': () => this.dragging.set(true),
        'files://drag-leave': () => this.dragging.set(false),
      },
      '[FileImport]',
    );
  }

  async handleFiles(entries: readonly DroppedFile[] | null | undefined): Promise<void> {
    if (!entries || entries.length === 0) return;
    const kept = entries.filter((f) => f.format !== 'binary' && typeof f.content === 'string');
    const skipped = entries.length - kept.length;
    if (skipped > 0) {
      this.toast.warning(`${skipped} file${skipped === 1 ? '' : 's'} skipped (unsupported format).`, 'Import');
    }
    if (kept.length === 0) return;

    let total = 0;
    for (const chunk of chunks(kept, MAX_FILES_PER_REQUEST)) {
      const files: ImportFile[] = chunk.map((f) => ({ filename: importName(f.name), content: f.content as string }));
      try {
        total += Number((await this.notes.importNotes(files)) ?? 0) || 0;
      } catch (e) {
        console.error('[FileImport] chunk failed', e);
        this.toast.error('Failed to import some files. Check console for details.', 'Import');
      }
    }

    if (total > 0) {
      this.toast.success(`Imported ${total} note${total === 1 ? '.' : 's.'}`, 'Import');
      const url = this.router.url;
      if (!url.startsWith('/dashboard') && !url.startsWith('/inbox')) await this.router.navigate(['/dashboard']);
    }
  }

  dispose(): void {
    for (const unlisten of this.unlisteners.splice(0)) unlisten();
    this.started = false;
  }
}
