import { Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { TextSelection } from 'prosemirror-state';

import { fakePreferences, press, stubLayout, type } from '../../testing/editor-harness';
import { UiStore } from '../shell/ui.store';
import { PreferencesStore } from '../stores/preferences.store';
import { ProsemirrorEditorComponent } from './prosemirror-editor.component';

@Component({
  imports: [ProsemirrorEditorComponent],
  template: `<app-prosemirror-editor [content]="content()" [readonly]="readonly()" (contentChange)="changes.push($event)" />`,
})
class Host {
  readonly content = signal('');
  readonly readonly = signal(false);
  readonly changes: string[] = [];
}

async function mount(content: string, readonly = false) {
  stubLayout();
  const preferences = fakePreferences();
  TestBed.configureTestingModule({
    providers: [
      { provide: PreferencesStore, useValue: preferences },
      { provide: UiStore, useValue: { typewriterMode: signal(false) } },
    ],
  });
  const fixture = TestBed.createComponent(Host);
  fixture.componentInstance.content.set(content);
  fixture.componentInstance.readonly.set(readonly);
  await fixture.whenStable();
  const editor = fixture.debugElement.children[0].componentInstance as ProsemirrorEditorComponent;
  const view = editor.getView();
  if (!view) throw new Error('no view');
  const host = fixture.componentInstance;
  /** Waits until the coalesced emission ran. */
  const settle = () => new Promise((resolve) => setTimeout(resolve, 150)).then(() => fixture.whenStable());
  const setContent = async (text: string) => {
    host.content.set(text);
    await fixture.whenStable();
  };
  const cursorAtEnd = () => view.dispatch(view.state.tr.setSelection(TextSelection.atEnd(view.state.doc)));
  return { fixture, editor, view, host, settle, setContent, cursorAtEnd, preferences };
}

describe('app-prosemirror-editor', () => {
  afterEach(() => TestBed.resetTestingModule());

  it('reports an edit once, and its own Markdown coming back leaves the cursor alone', async () => {
    const { view, host, settle, setContent, cursorAtEnd } = await mount('Hello');
    cursorAtEnd();
    type(view, ' world');
    await settle();
    expect(host.changes).toEqual(['Hello world']);
    const before = view.state;
    await setContent('Hello world');
    expect(view.state).toBe(before);
  });
});
