import { Injectable, signal } from '@angular/core';

export interface ConfirmOptions {
  readonly title: string;
  readonly message?: string;
  readonly confirmText?: string;
  readonly cancelText?: string;
  readonly variant?: 'destructive' | 'default';
}

/** What the prompt dialog shows; its fields belong to the prompt dialog component. */
export type PromptOptions = Readonly<Record<string, unknown>>;

interface Pending<O, R> {
  readonly options: O;
  readonly resolve: (result: R) => void;
}

/**
 * Opens the page's one confirm dialog and one prompt dialog. A second request while one is open takes the
 * dialog over; the earlier caller then receives a cancel (false, or null for a prompt).
 */
@Injectable({ providedIn: 'root' })
export class DialogService {
  private readonly pendingConfirm = signal<Pending<ConfirmOptions, boolean> | null>(null);
  private readonly pendingPrompt = signal<Pending<PromptOptions, unknown> | null>(null);

  /** The confirm dialog's options while it is shown. */
  readonly confirmOptions = () => this.pendingConfirm()?.options ?? null;
  /** The prompt dialog's options while it is shown. */
  readonly promptOptions = () => this.pendingPrompt()?.options ?? null;

  confirm(options: ConfirmOptions): Promise<boolean> {
    this.pendingConfirm()?.resolve(false);
    return new Promise<boolean>((resolve) => this.pendingConfirm.set({ options, resolve }));
  }

  prompt<R = unknown>(options: PromptOptions): Promise<R | null> {
    this.pendingPrompt()?.resolve(null);
    return new Promise<R | null>((resolve) =>
      this.pendingPrompt.set({ options, resolve: resolve as (r: unknown) => void }),
    );
  }

  confirmDialogResult(result: boolean): void {
    const pending = this.pendingConfirm();
    if (!pending) return;
    this.pendingConfirm.set(null);
    pending.resolve(result);
  }

  promptDialogResult(result: unknown): void {
    const pending = this.pendingPrompt();
    if (!pending) return;
    this.pendingPrompt.set(null);
    pending.resolve(result);
  }
}
