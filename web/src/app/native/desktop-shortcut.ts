import { DestroyRef, inject } from '@angular/core';
import { Router } from '@angular/router';
import type { Subscription } from 'rxjs';

import { FOLDER_SELECTION, NOTE_ACTIONS, SESSION_STATE } from '../shell/ports';
import { MenuEvents } from './menu-events.service';
import { NativeBridge } from './native-bridge';

function pathOf(url: string): string {
  return url.split(/[?#]/, 1)[0] || '/';
}

/**
 * Connects the menu, tray and quick-capture events to the page for the life of the calling component. Call it
 * in an injection context (a component's constructor).
 */
export function wireDesktopShortcuts(): void {
  const menu = inject(MenuEvents);
  const bridge = inject(NativeBridge);
  const router = inject(Router);
  const session = inject(SESSION_STATE);
  const notes = inject(NOTE_ACTIONS);
  const folders = inject(FOLDER_SELECTION);

  const newNote = async (showWindowFirst: boolean): Promise<void> => {
    if (showWindowFirst) await bridge.showWindow();
    if (!session.isAuthenticated()) {
      await router.navigate(['/login'], { queryParams: { redirect: '/dashboard' } });
      return;
    }
    if (!router.url.startsWith('/dashboard')) await router.navigate(['/dashboard']);
    try {
      await notes.createNote(folders.selectedFolderId() ?? null);
    } catch (e) {
      console.error('[DesktopShortcut] createNote failed', e);
    }
  };

  const subscriptions: Subscription[] = [
    menu.quickCapture$.subscribe(() =>
      newNote(true).catch((e) => console.error('[DesktopShortcut] quickCapture handler error', e)),
    ),
    menu.newNote$.subscribe(() =>
      newNote(false).catch((e) => console.error('[DesktopShortcut] newNote handler error', e)),
    ),
    menu.help$.subscribe(() => void router.navigate(['/docs'])),
    menu.showTray$.subscribe(() => {
      const path = pathOf(router.url);
      if ((path === '/' || path === '/docs' || path === '/changelog') && session.isAuthenticated()) {
        void router.navigate(['/dashboard']);
      }
    }),
  ];
  inject(DestroyRef).onDestroy(() => subscriptions.forEach((s) => s.unsubscribe()));
}
