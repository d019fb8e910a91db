import { inject, Injectable, signal } from '@angular/core';

import { Haptics } from '../native/haptics';

export type ToastSeverity = 'success' | 'error' | 'warning' | 'info';

export interface Toast {
  readonly id: string;
  readonly message: string;
  readonly severity: ToastSeverity;
  readonly title?: string;
  /** Milliseconds; 0 keeps the toast until it is dismissed. */
  readonly duration: number;
}

export const DEFAULT_TOAST_DURATION = 5000;
export const PERMISSION_DENIED_TITLE = 'Permission denied';

/** The sentence shown for each project role flag named in a "Permission denied: <flag>" error. */
export const PERMISSION_SENTENCES: Readonly<Record<string, string>> = {
  canCreateFolders: "You don't have permission to create folders in this project",
  canEditFolders: "You don't have permission to edit folders in this project",
  canDeleteFolders: "You don't have permission to delete folders in this project",
  canCreateNotes: "You don't have permission to create notes in this project",
  canEditNotes: "You don't have permission to edit this note",
  canDeleteNotes: "You don't have permission to delete notes in this project",
  canPermanentlyDelete: "You don't have permission to permanently delete items in this project",
  canManageShares: "You don't have permission to manage sharing for this project",
  canEditSettings: "You don't have permission to edit project settings",
  canManageRoles: "You don't have permission to manage roles in this project",
};

const GENERIC_PERMISSION_TEXT = "You don't have permission to perform this action";
const PASS_THROUGH = ['No access to this project', 'You do not have permission to', 'Requires'];

/** The text a permission toast shows for a refusal text from the service. */
export function permissionMessage(text: string): string {
  const flag = /Permission denied:\s*([A-Za-z]+)/.exec(text)?.[1];
  if (flag && Object.hasOwn(PERMISSION_SENTENCES, flag)) return PERMISSION_SENTENCES[flag];
  if (PASS_THROUGH.some((p) => text.includes(p))) return text;
  return GENERIC_PERMISSION_TEXT;
}

interface HttpLikeError {
  status?: number;
  statusText?: string;
  message?: string;
  error?: unknown;
}

function newId(): string {
  return typeof crypto !== 'undefined' && 'randomUUID' in crypto
    ? crypto.randomUUID()
    : `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`;
}

/** Short messages at the bottom right of the page. */
@Injectable({ providedIn: 'root' })
export class ToastService {
  private readonly haptics = inject(Haptics);
  private readonly list = signal<readonly Toast[]>([]);
  private readonly timers = new Map<string, ReturnType<typeof setTimeout>>();

  readonly toasts = this.list.asReadonly();

  show(message: string, severity: ToastSeverity = 'info', title?: string, duration = DEFAULT_TOAST_DURATION): string {
    const toast: Toast = { id: newId(), message, severity, title, duration };
    this.list.update((l) => [...l, toast]);
    if (duration > 0) {
      this.timers.set(toast.id, setTimeout(() => this.dismiss(toast.id), duration));
    }
    return toast.id;
  }

  success(message: string, title?: string, duration?: number): string {
    void this.haptics.success();
    return this.show(message, 'success', title, duration);
  }

  error(message: string, title?: string, duration?: number): string {
    void this.haptics.error();
    return this.show(message, 'error', title, duration);
  }

  warning(message: string, title?: string, duration?: number): string {
    return this.show(message, 'warning', title, duration);
  }

  info(message: string, title?: string, duration?: number): string {
    return this.show(message, 'info', title, duration);
  }

  dismiss(id: string): void {
    const timer = this.timers.get(id);
    if (timer) clearTimeout(timer);
    this.timers.delete(id);
    if (!this.list().some((t) => t.id === id)) return;
    this.list.update((l) => l.filter((t) => t.id !== id));
  }

  dismissAll(): void {
    for (const timer of this.timers.values()) clearTimeout(timer);
    this.timers.clear();
    this.list.set([]);
  }

  showPermissionError(text: string): string {
    return this.show(permissionMessage(text ?? ''), 'error', PERMISSION_DENIED_TITLE);
  }

  /** Shows a permission toast for an HTTP 403 and answers true; anything else is left to the caller. */
  handlePermissionError(error: unknown): boolean {
    const e = error as HttpLikeError | null;
    if (!e || typeof e !== 'object' || e.status !== 403) return false;
    const body = e.error as { statusMessage?: unknown; message?: unknown } | null | undefined;
    const text =
      (body && typeof body === 'object' && typeof body.statusMessage === 'string' && body.statusMessage) ||
      (body && typeof body === 'object' && typeof body.message === 'string' && body.message) ||
      e.statusText ||
      '';
    this.showPermissionError(text);
    return true;
  }
}
