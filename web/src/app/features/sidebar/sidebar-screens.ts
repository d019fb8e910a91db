import { inject, Injectable, InjectionToken, signal } from '@angular/core';
import { Router } from '@angular/router';

import { UiStore } from '../../shell/ui.store';
import { FeedbackWidget } from '../help/feedback-widget';
import { needsWorkspaceNavigation } from './sidebar-rules';

/** A project a project dialog is opened for. */
export interface ProjectRef {
  readonly id: string;
  readonly name: string;
}

/**
 * The screens that the sidebar opens and other areas own. Each area provides its own opener in place of the
 * default (`{ provide: API_TOKENS_SCREEN, useExisting: ApiTokensDialogService }`); until then the default shows
 * the sidebar's interim dialog, so that no entry is a dead click.
 */
export interface ScreenOpener<A = void> {
  open(arg: A): void;
}

/** The interim dialog the default openers show: which screen was asked for, and for which project. */
export interface InterimScreen {
  readonly titleKey: string;
  readonly subtitle?: string;
}

@Injectable({ providedIn: 'root' })
export class InterimScreens {
  readonly shown = signal<InterimScreen | null>(null);

  show(screen: InterimScreen): void {
    this.shown.set(screen);
  }

  close(): void {
    this.shown.set(null);
  }
}

function interim<A>(titleKey: string, subtitle?: (arg: A) => string): () => ScreenOpener<A> {
  return () => {
    const screens = inject(InterimScreens);
    return { open: (arg: A) => screens.show({ titleKey, subtitle: subtitle?.(arg) }) };
  };
}

export const PROJECT_SHARE_SCREEN = new InjectionToken<ScreenOpener<ProjectRef>>('PROJECT_SHARE_SCREEN', {
  providedIn: 'root',
  factory: interim<ProjectRef>('app.sidebar.shareProject', (p) => p.name),
});

export const PROJECT_SETTINGS_SCREEN = new InjectionToken<ScreenOpener<ProjectRef>>('PROJECT_SETTINGS_SCREEN', {
  providedIn: 'root',
  factory: interim<ProjectRef>('app.projectSettings.title', (p) => p.name),
});

export const API_TOKENS_SCREEN = new InjectionToken<ScreenOpener>('API_TOKENS_SCREEN', {
  providedIn: 'root',
  factory: interim<void>('app.apiTokens.title'),
});

/** The help and feedback panel, on its home view. */
export const HELP_SCREEN = new InjectionToken<ScreenOpener>('HELP_SCREEN', {
  providedIn: 'root',
  factory: () => {
    const widget = inject(FeedbackWidget);
    return { open: () => widget.open('home') };
  },
});

/** Whether the help panel holds an unsent draft. */
export const HELP_DRAFT_STATE = new InjectionToken<{ hasDraft(): boolean }>('HELP_DRAFT_STATE', {
  providedIn: 'root',
  factory: () => {
    const widget = inject(FeedbackWidget);
    return { hasDraft: () => widget.widgetState().hasDraft };
  },
});

/**
 * The keyboard shortcuts dialog belongs to the notes workspace, which opens it on its own shortcut (Shift+?). From
 * another page the workspace is opened first.
 */
export const KEYBOARD_SHORTCUTS_SCREEN = new InjectionToken<ScreenOpener>('KEYBOARD_SHORTCUTS_SCREEN', {
  providedIn: 'root',
  factory: () => {
    const router = inject(Router);
    const ask = () => document.body.dispatchEvent(new KeyboardEvent('keydown', { key: '?', shiftKey: true, bubbles: true }));
    return {
      open: () => {
        if (!needsWorkspaceNavigation(router.url)) {
          ask();
          return;
        }
        void router.navigateByUrl('/dashboard').then((done) => {
          if (done) setTimeout(ask);
        });
      },
    };
  },
});

export const PREFERENCES_SCREEN = new InjectionToken<ScreenOpener>('PREFERENCES_SCREEN', {
  providedIn: 'root',
  factory: () => {
    const ui = inject(UiStore);
    return { open: () => ui.openPreferences() };
  },
});
