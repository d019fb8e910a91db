import { Injectable, signal } from '@angular/core';

/** A menu of actions opened at a point of the page. */
export interface MenuRequest {
  readonly x: number;
  readonly y: number;
  readonly items: readonly MenuItem[];
}

export interface MenuItem {
  readonly label: string;
  readonly icon?: string;
  readonly destructive?: boolean;
  readonly separator?: boolean;
  readonly run: () => void;
}

/** Workspace state that its panels share and that no page-wide store keeps. */
@Injectable({ providedIn: 'root' })
export class WorkspaceState {
  /** The narrow screens' side menu ("main-sidebar"). */
  readonly sideMenuOpen = signal(false);
  readonly menu = signal<MenuRequest | null>(null);
  /** The notes the move picker is open for. */
  readonly moveRequest = signal<readonly string[] | null>(null);
  /** Set by the shell; opens its import dialog. */
  readonly importRequests = signal(0);
  readonly shortcutsRequests = signal(0);

  openMenu(x: number, y: number, items: readonly MenuItem[]): void {
    if (items.length) this.menu.set({ x, y, items });
  }

  closeMenu(): void {
    this.menu.set(null);
  }

  requestMove(noteIds: readonly string[]): void {
    if (noteIds.length) this.moveRequest.set([...noteIds]);
  }
}
