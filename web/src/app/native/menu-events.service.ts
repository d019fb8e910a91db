import { DestroyRef, inject, Injectable } from '@angular/core';
import { Subject } from 'rxjs';

import { listenAll } from './listen-all';
import { NativeBridge } from './native-bridge';
import { isDesktopRuntime } from './runtime';

/** The application menu's and the tray's events, as streams. */
@Injectable({ providedIn: 'root' })
export class MenuEvents {
  private readonly bridge = inject(NativeBridge);
  private readonly newNote = new Subject<void>();
  private readonly quickCapture = new Subject<void>();
  private readonly help = new Subject<void>();
  private readonly showTray = new Subject<void>();
  private started = false;
  private unlisteners: (() => void)[] = [];

  readonly newNote$ = this.newNote.asObservable();
  readonly quickCapture$ = this.quickCapture.asObservable();
  readonly help$ = this.help.asObservable();
  readonly showTray$ = this.showTray.asObservable();

  constructor() {
    inject(DestroyRef).onDestroy(() => this.dispose());
  }

  async init(): Promise<void> {
    if (this.started || !isDesktopRuntime()) return;
    this.started = true;
    this.unlisteners = await listenAll(
      this.bridge,
      {
        'menu://new-note': () => this.newNote.next(),
        'menu://quick-capture': () => this.quickCapture.next(),
        'menu://help': () => this.help.next(),
        'tray://show': () => this.showTray.next(),
      },
      '[MenuEvents]',
    );
  }

  dispose(): void {
    for (const unlisten of this.unlisteners.splice(0)) unlisten();
    this.started = false;
  }
}
