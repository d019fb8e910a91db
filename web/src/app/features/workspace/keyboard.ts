import { DOCUMENT } from '@angular/common';
import { inject, Injectable } from '@angular/core';

export interface Shortcut {
  /** Lower-case key name as `KeyboardEvent.key` gives it ("k", "escape", "\\"). */
  readonly key: string;
  /** Cmd (Mac) or Ctrl (elsewhere) must be held. */
  readonly meta: boolean;
  readonly shift: boolean;
  readonly description: string;
  readonly action: () => void;
}

export interface KeyPress {
  readonly key: string;
  readonly mod: boolean;
  readonly shift: boolean;
  /** Focus is in an input, a text area or an editable element. */
  readonly editable: boolean;
}

/**
 * Whether a shortcut answers a key press. Plain keys are left to text fields and the editor, and so is Mod+A
 * without Shift, so that selecting text never selects notes.
 */
export function shortcutMatches(entry: Pick<Shortcut, 'key' | 'meta' | 'shift'>, press: KeyPress): boolean {
  if (entry.meta !== press.mod || entry.shift !== press.shift || entry.key !== press.key.toLowerCase()) return false;
  if (press.editable && !press.mod) return false;
  if (press.editable && press.mod && press.key.toLowerCase() === 'a' && !press.shift) return false;
  return true;
}

function isEditable(el: Element | null): boolean {
  if (!el) return false;
  const tag = el.tagName;
  if (tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT') return true;
  return (el as HTMLElement).isContentEditable === true || el.closest?.('[contenteditable="true"], [contenteditable=""]') !== null;
}

/** The page's one table of keyboard shortcuts, served by one document key listener. */
@Injectable({ providedIn: 'root' })
export class Keyboard {
  private readonly document = inject(DOCUMENT);
  private entries: Shortcut[] = [];
  private installed = false;

  /** Installs the document listener; later calls do nothing. */
  init(): void {
    if (this.installed) return;
    this.installed = true;
    this.document.addEventListener('keydown', (e) => this.handle(e));
  }

  /**
   * Adds a shortcut, replacing one with the same key and flags. Answers the removal, which takes out this
   * entry only (a later registration of the same keys stays).
   */
  register(key: string, meta: boolean, shift: boolean, description: string, action: () => void): () => void {
    const entry: Shortcut = { key: key.toLowerCase(), meta, shift, description, action };
    this.entries = [...this.entries.filter((e) => !(e.key === entry.key && e.meta === meta && e.shift === shift)), entry];
    return () => {
      this.entries = this.entries.filter((e) => e !== entry);
    };
  }

  getAll(): Shortcut[] {
    return [...this.entries];
  }

  /** Runs the first matching shortcut; a key press another handler already took is left alone. */
  handle(event: KeyboardEvent): void {
    if (event.defaultPrevented || event.isComposing) return;
    const press: KeyPress = {
      key: event.key ?? '',
      mod: event.metaKey || event.ctrlKey,
      shift: event.shiftKey,
      editable: isEditable((event.target as Element | null) ?? this.document.activeElement),
    };
    const entry = this.entries.find((e) => shortcutMatches(e, press));
    if (!entry) return;
    event.preventDefault();
    event.stopPropagation();
    entry.action();
  }
}
