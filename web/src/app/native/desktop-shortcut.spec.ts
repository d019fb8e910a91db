import { Component } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { Router } from '@angular/router';

import { flush, installFakeDesktop, type FakeDesktop } from '../../testing/fake-desktop';
import { FOLDER_SELECTION, NOTE_ACTIONS, SESSION_STATE } from '../shell/ports';
import { wireDesktopShortcuts } from './desktop-shortcut';
import { MenuEvents } from './menu-events.service';

@Component({ template: '' })
class Host {
  constructor() {
    wireDesktopShortcuts();
  }
}

describe('desktop shortcuts', () => {
  let fake: FakeDesktop;
  let signedIn: boolean;
  let url: string;
  let created: (string | null)[];
  let navigations: unknown[][];

  beforeEach(async () => {
    fake = installFakeDesktop({ show_window: null });
    signedIn = true;
    url = '/docs';
    created = [];
    navigations = [];
    TestBed.configureTestingModule({
      providers: [
        { provide: SESSION_STATE, useValue: { isAuthenticated: () => signedIn } },
        { provide: FOLDER_SELECTION, useValue: { selectedFolderId: () => 'f1' } },
        { provide: NOTE_ACTIONS, useValue: { importNotes: async () => 0, createNote: async (f: string | null) => void created.push(f) } },
        {
          provide: Router,
          useValue: {
            get url() {
              return url;
            },
            navigate: async (...a: unknown[]) => {
              navigations.push(a);
              url = String((a[0] as string[])[0]);
              return true;
            },
          },
        },
      ],
    });
    await TestBed.inject(MenuEvents).init();
  });
  afterEach(() => fake.uninstall());

  it('quick capture when signed out shows the window and sends to sign-in, making no note', async () => {
    signedIn = false;
    TestBed.createComponent(Host);
    fake.emit('menu://quick-capture');
    await flush(10);
    expect(fake.calls.map((c) => c.command)).toEqual(['show_window']);
    expect(navigations).toEqual([[['/login'], { queryParams: { redirect: '/dashboard' } }]]);
    expect(created).toEqual([]);
  });

  it('a new note opens the dashboard and creates the note in the selected folder, once per event', async () => {
    TestBed.createComponent(Host);
    fake.emit('menu://new-note');
    await flush(10);
    fake.emit('menu://new-note');
    await flush(10);
    expect(fake.calls).toEqual([]);
    expect(navigations).toEqual([[['/dashboard']]]);
    expect(created).toEqual(['f1', 'f1']);
  });

  it('help opens the docs; the tray opens the dashboard from the public pages only when signed in', async () => {
    TestBed.createComponent(Host);
    fake.emit('menu://help');
    await flush();
    url = '/changelog?x=1';
    fake.emit('tray://show');
    await flush();
    url = '/inbox';
    fake.emit('tray://show');
    await flush();
    expect(navigations).toEqual([[['/docs']], [['/dashboard']]]);
  });

  it('stops listening when the component goes away', async () => {
    const fixture = TestBed.createComponent(Host);
    fixture.destroy();
    fake.emit('menu://new-note');
    await flush(10);
    expect(created).toEqual([]);
  });
});
