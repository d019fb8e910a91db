import { Injectable, signal } from '@angular/core';

export type EditorCommandHandler = (command: string) => void;

/** Hands editing commands from outside the editor (the iOS keyboard bar) to the focused editor. */
@Injectable({ providedIn: 'root' })
export class EditorFocus {
  private handler: EditorCommandHandler | null = null;
  private readonly focused = signal(false);

  readonly isEditorFocused = this.focused.asReadonly();

  setFocused(handler: EditorCommandHandler): void {
    this.handler = handler;
    this.focused.set(true);
  }

  clearFocus(handler: EditorCommandHandler): void {
    if (this.handler !== handler) return;
    this.handler = null;
    this.focused.set(false);
  }

  dispatch(command: string): void {
    this.handler?.(command);
  }
}
