import { Component, input, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { provideRouter } from '@angular/router';
import { of, Subject } from 'rxjs';

import { NetworkService } from '../../native/network.service';
import { UiStore } from '../../shell/ui.store';
import { SidebarFrame } from '../sidebar/sidebar-frame.component';
import { Recorder, type RecorderState } from './recorder';
import { Transcription, type TranscriptionOutcome } from './transcription.service';
import { EXPECTED_PARTICIPANTS_KEY, VoiceNotesPage } from './voice-notes-page.component';

@Component({ selector: 'app-sidebar-frame', template: '<ng-content />' })
class StubLayout {
  readonly heading = input('');
  readonly menuTestId = input<string | null>(null);
}

function setup(storedNames: string | null = null) {
  localStorage.removeItem(EXPECTED_PARTICIPANTS_KEY);
  if (storedNames !== null) localStorage.setItem(EXPECTED_PARTICIPANTS_KEY, storedNames);
  const state = signal<RecorderState>('idle');
  const blob = signal<Blob | null>(null);
  const recorder = {
    state,
    recordedBlob: blob,
    elapsedMs: signal(0),
    audioLevel: signal(0),
    start: vi.fn(async () => {
      state.set('recording');
      return true;
    }),
    stop: vi.fn(async () => blob()),
    pause: vi.fn(),
    resume: vi.fn(),
    reset: vi.fn(() => state.set('idle')),
  };
  const outcome = new Subject<TranscriptionOutcome>();
  const transcription = {
    processing: signal('idle'),
    transcribe: vi.fn(() => outcome),
    getUsage: vi.fn(() => of({ secondsUsed: 0, secondsLimit: 600, monthCostEur: 0 })),
    createNote: vi.fn(() => of('n1')),
  };
  const online = signal(true);
  TestBed.configureTestingModule({
    providers: [
      provideRouter([]),
      { provide: NetworkService, useValue: { isOnline: online, init: async () => undefined } },
      { provide: UiStore, useValue: { initializeFromStorage: () => undefined } },
    ],
  });
  TestBed.overrideComponent(VoiceNotesPage, {
    remove: { imports: [SidebarFrame], providers: [Recorder, Transcription] },
    add: { imports: [StubLayout], providers: [{ provide: Recorder, useValue: recorder }, { provide: Transcription, useValue: transcription }] },
  });
  const fixture = TestBed.createComponent(VoiceNotesPage);
  fixture.detectChanges();
  const el = fixture.nativeElement as HTMLElement;
  const click = async (id: string) => {
    (el.querySelector(`[data-testid=${id}]`) as HTMLElement).click();
    await fixture.whenStable();
    fixture.detectChanges();
  };
  return { fixture, el, recorder, transcription, state, blob, online, click };
}

describe('VoiceNotesPage', () => {
  it.each([
    [2049, 'transcribes what was recorded', 1, null],
    [2048, 'shows the interrupted card', 0, 'interrupted'],
  ])('an interruption with %i bytes %s', async (bytes, _what, uploads, kind) => {
    const t = setup();
    await t.click('voice-record');
    t.blob.set(new Blob([new Uint8Array(bytes)]));
    t.state.set('interrupted');
    await t.fixture.whenStable();
    t.fixture.detectChanges();
    expect(t.transcription.transcribe).toHaveBeenCalledTimes(uploads);
    expect(t.el.querySelector('[data-testid=voice-error]')?.getAttribute('data-kind') ?? null).toBe(kind);
  });

  it('keeps a recording stopped offline and sends it once back online', async () => {
    const t = setup();
    await t.click('voice-record');
    t.blob.set(new Blob([new Uint8Array(5000)]));
    t.online.set(false);
    await t.click('voice-record');
    expect(t.el.querySelector('[data-testid=voice-error]')?.getAttribute('data-kind')).toBe('offline');
    expect(t.transcription.transcribe).not.toHaveBeenCalled();
    t.online.set(true);
    await t.fixture.whenStable();
    expect(t.transcription.transcribe).toHaveBeenCalledTimes(1);
    expect((t.transcription.transcribe.mock.calls[0] as unknown[])[0]).toBe(t.blob());
  });

  it('restores stored names and sends them only in meeting mode', async () => {
    const t = setup(JSON.stringify([' Ann ', 'ann', 'Bo']));
    t.blob.set(new Blob([new Uint8Array(10)]));
    await t.click('voice-record');
    await t.click('voice-record');
    expect(t.transcription.transcribe.mock.calls[0]).toEqual([t.blob(), 'note', 'fr', []]);
  });

  it('removes the storage key when the last name goes', async () => {
    const t = setup(JSON.stringify(['Ann']));
    await t.click('mode-meeting');
    (t.el.querySelector('[aria-label="Remove Ann"], [aria-label="Retirer Ann"]') as HTMLElement).click();
    expect(localStorage.getItem(EXPECTED_PARTICIPANTS_KEY)).toBeNull();
  });
});
