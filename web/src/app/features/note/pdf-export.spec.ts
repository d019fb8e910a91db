import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { AuthService } from '../../auth/auth.service';
import { SERVICE_CONFIG } from '../../config/service-config';
import { I18n } from '../../i18n/i18n';
import { ToastService } from '../../shell/toast.service';
import { PdfExport } from './pdf-export';

const PDF = new TextEncoder().encode('%PDF-1.4\n%%EOF\n');
type Bridge = { invoke: ReturnType<typeof vi.fn>; listen: () => () => void };
const win = window as unknown as { __DESKTOP_INTERNALS__?: Bridge };

let fetchMock: ReturnType<typeof vi.fn>;
let token: string | null;

function toasts(): string[] {
  return TestBed.inject(ToastService)
    .toasts()
    .map((t) => `${t.severity}: ${t.message}`);
}

function desktop(saveAnswer: string | null): Bridge {
  const bridge: Bridge = {
    invoke: vi.fn(async (command: string) => (command === 'dialog|save' ? saveAnswer : null)),
    listen: () => () => undefined,
  };
  win.__DESKTOP_INTERNALS__ = bridge;
  return bridge;
}

beforeEach(() => {
  token = null;
  fetchMock = vi.fn(async () => new Response(PDF, { status: 200 }));
  vi.stubGlobal('fetch', fetchMock);
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  TestBed.configureTestingModule({
    providers: [
      { provide: SERVICE_CONFIG, useValue: { apiBaseUrl: 'http://svc/api' } },
      { provide: AuthService, useValue: { freshAccessToken: async () => token } },
    ],
  });
  TestBed.inject(I18n).setLocale('en');
});

afterEach(() => {
  delete win.__DESKTOP_INTERNALS__;
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('PdfExport', () => {
  it('in the browser downloads the cleaned name through a link, with cookies', async () => {
    const names: string[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      names.push(this.download);
    });
    const result = await TestBed.inject(PdfExport).exportNoteToPdf('id 1', 'a/b:c?d');
    expect(result).toBe('saved');
    expect(names).toEqual(['a-b-c-d.pdf']);
    const [url, init] = fetchMock.mock.calls[0] as [string, RequestInit];
    expect(url).toBe('http://svc/api/notes/id%201/export.pdf');
    expect(init.credentials).toBe('include');
    expect(init.headers).toEqual({});
    expect(toasts()).toEqual(['success: PDF saved']);
  });

  it('on the desktop asks where, then writes the bytes to exactly that path with the bearer token', async () => {
    token = 'tok';
    const bridge = desktop('/home/ada/Docs/x.pdf');
    expect(await TestBed.inject(PdfExport).exportNoteToPdf('n1', '   ')).toBe('saved');
    expect((fetchMock.mock.calls[0][1] as RequestInit).headers).toEqual({ Authorization: 'Bearer tok' });
    expect(bridge.invoke.mock.calls).toEqual([
      ['dialog|save', { options: { defaultPath: 'note-n1.pdf', filters: [{ name: 'PDF', extensions: ['pdf'] }] } }],
      ['fs|write_file', { path: '/home/ada/Docs/x.pdf', data: btoa('%PDF-1.4\n%%EOF\n') }],
    ]);
    expect(toasts()).toEqual(['success: PDF saved']);
  });

  it('a cancelled save dialog writes nothing', async () => {
    const bridge = desktop(null);
    expect(await TestBed.inject(PdfExport).exportNoteToPdf('n1', 'T')).toBe('cancelled');
    expect(bridge.invoke.mock.calls.map((c) => c[0])).toEqual(['dialog|save']);
    expect(toasts()).toEqual(['info: Share cancelled']);
  });

  it.each([
    ['a refused request', () => new Response('no', { status: 500, statusText: 'Internal Server Error' }), 'Export failed: 500 Internal Server Error'],
    ['a network failure', () => Promise.reject(new TypeError('Failed to fetch')), 'Failed to fetch'],
  ])('%s ends in one error toast, the preparing toast gone', async (_name, answer, logged) => {
    fetchMock.mockImplementation(answer);
    expect(await TestBed.inject(PdfExport).exportNoteToPdf('n1', 'T')).toBe('error');
    expect(toasts()).toEqual(['error: PDF export failed']);
    expect(String((console.error as unknown as ReturnType<typeof vi.fn>).mock.calls[0][1])).toContain(logged);
  });

  it('a failed write on the desktop is an error, not a success', async () => {
    const bridge = desktop('/ro/x.pdf');
    bridge.invoke.mockImplementation(async (command: string) => {
      if (command === 'fs|write_file') throw new Error('failed to open file at path: /ro/x.pdf');
      return '/ro/x.pdf';
    });
    expect(await TestBed.inject(PdfExport).exportNoteToPdf('n1', 'T')).toBe('error');
    expect(toasts()).toEqual(['error: PDF export failed']);
  });
});
