import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { FeedbackWidget } from '../feedback-widget';
import type { WidgetConfig } from './appearance';
import { storageKeys } from './storage';
import { QuillboxWidget } from './widget.component';

const BASE = 'http://feedback.test';
const API = `${BASE}/api/public/wexly`;
const NOW = Date.parse('2026-12-01T12:00:00Z');
const iso = (ms: number) => new Date(ms).toISOString();

type Answer = { status?: number; body?: unknown };
function fakeService(routes: Record<string, (init: RequestInit) => Answer>) {
  const calls: string[] = [];
  const fetch = vi.fn(async (url: string, init: RequestInit) => {
    const u = new URL(url);
    const key = `${init.method ?? 'GET'} ${u.pathname.replace('/api/public/wexly', '')}`;
    calls.push(key);
    const answer = routes[key]?.(init) ?? { status: 404, body: { message: 'no route' } };
    return new Response(answer.body === undefined ? null : JSON.stringify(answer.body), { status: answer.status ?? 200 });
  });
  vi.stubGlobal('fetch', fetch);
  return { calls };
}

async function mount(config: Partial<WidgetConfig> = {}) {
  const fixture = TestBed.createComponent(QuillboxWidget);
  fixture.componentRef.setInput('config', { projectSlug: 'wexly', baseUrl: BASE, locale: 'en', authenticated: true, ...config });
  fixture.detectChanges();
  await vi.waitFor(() => expect(fixture.nativeElement.querySelector('.qbw-launcher')).not.toBeNull());
  return { fixture, el: fixture.nativeElement as HTMLElement, service: TestBed.inject(FeedbackWidget) };
}

const settle = async (fixture: { detectChanges(): void; whenStable(): Promise<unknown> }) => {
  await fixture.whenStable();
  fixture.detectChanges();
};

describe('feedback panel', () => {
  beforeEach(() => {
    localStorage.clear();
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(NOW);
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it('stays invisible when the settings cannot be had, and host triggers do nothing', async () => {
    fakeService({ 'GET /settings': () => ({ status: 500, body: {} }) });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const fixture = TestBed.createComponent(QuillboxWidget);
    fixture.componentRef.setInput('config', { projectSlug: 'wexly', baseUrl: BASE, authenticated: true });
    fixture.detectChanges();
    await vi.waitFor(() => expect(warn).toHaveBeenCalledWith('[quillbox-widget] request failed:', expect.anything()));
    document.body.insertAdjacentHTML('beforeend', '<button data-quillbox-trigger="roadmap" id="t">x</button>');
    document.getElementById('t')!.click();
    await settle(fixture);
    expect(fixture.nativeElement.querySelector('.qbw-launcher, .qbw-panel')).toBeNull();
    document.getElementById('t')!.remove();
  });

  it('counts official replies after the last visit, at most once per 5 minutes, and clears them when read', async () => {
    localStorage.setItem(storageKeys('wexly').conversations, JSON.stringify({ tickets: [{ id: 't1', createdAt: NOW - 1000, lastSeenAt: NOW - 1000 }] }));
    const comment = (id: string, at: number, isOfficial: boolean) => ({ id, ticketId: 't1', content: id, isOfficial, createdAt: iso(at) });
    const { calls } = fakeService({
      'GET /settings': () => ({ body: { name: 'Wexly' } }),
      'GET /tickets/t1': () => ({
        body: { id: 't1', title: 'Crash', status: 'open', type: 'bug', upvoteCount: 0, comments: [comment('a', NOW - 500, true), comment('b', NOW - 400, true), comment('old', NOW - 5000, true), comment('user', NOW - 100, false)] },
      }),
    });
    const { fixture, el, service } = await mount();
    await vi.waitFor(() => expect(service.widgetState().unreadCount).toBe(2));
    const ticketGets = () => calls.filter((c) => c === 'GET /tickets/t1').length;
    const before = ticketGets();
    window.dispatchEvent(new Event('focus'));
    await settle(fixture);
    expect(ticketGets()).toBe(before);

    service.open('conversations');
    await settle(fixture);
    (el.querySelector('.qbw-conv') as HTMLElement).click();
    await vi.waitFor(() => expect(service.widgetState().unreadCount).toBe(0));
    expect(JSON.parse(localStorage.getItem(storageKeys('wexly').conversations)!).tickets[0].title).toBe('Crash');
  });

  it('undoes an upvote the service did not take, and follows the one it answered', async () => {
    let fail = true;
    fakeService({
      'GET /settings': () => ({ body: {} }),
      'GET /roadmap': () => ({ body: { underReview: [{ id: 'r1', title: 'Idea', status: 'open', type: 'feature', upvoteCount: 3 }], planned: [], inProgress: [], shipped: [] } }),
      'POST /tickets/r1/upvote': () => (fail ? { status: 500, body: {} } : { body: { upvoted: true, upvoteCount: 10 } }),
    });
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const { fixture, el, service } = await mount();
    service.open('roadmap');
    await vi.waitFor(() => {
      fixture.detectChanges();
      expect(el.querySelector('.qbw-upvote')).not.toBeNull();
    });
    const count = () => el.querySelector('.qbw-upvote')!.textContent!.trim();
    (el.querySelector('.qbw-upvote') as HTMLElement).click();
    fixture.detectChanges();
    expect(count()).toBe('4');
    await vi.waitFor(() => {
      fixture.detectChanges();
      expect(count()).toBe('3');
    });
    fail = false;
    (el.querySelector('.qbw-upvote') as HTMLElement).click();
    await vi.waitFor(() => {
      fixture.detectChanges();
      expect(count()).toBe('10');
    });
  });

  it('keeps the form and the draft when sending fails, and sends the documented body on retry', async () => {
    let fail = true;
    const bodies: Record<string, unknown>[] = [];
    fakeService({
      'GET /settings': () => ({ body: {} }),
      'POST /tickets': (init) => {
        bodies.push(JSON.parse(String(init.body)));
        return fail ? { status: 503, body: { statusMessage: 'down' } } : { status: 201, body: { id: 'n1', title: 'T', attachmentToken: null } };
      },
    });
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const { fixture, el, service } = await mount({ identity: { name: 'Ann', email: 'ann@x.test', company: 'Acme' }, diagnosticsEnabled: false });
    service.open('suggest');
    await settle(fixture);
    (Array.from(el.querySelectorAll('button')).find((b) => b.textContent?.includes('Propose my own idea')) as HTMLElement).click();
    await settle(fixture);
    const titleInput = el.querySelector('#qbw-title') as HTMLInputElement;
    titleInput.value = '  Dark mode  ';
    titleInput.dispatchEvent(new Event('input'));
    (el.querySelector('form.qbw-form') as HTMLFormElement).dispatchEvent(new Event('submit'));
    await vi.waitFor(() => {
      fixture.detectChanges();
      expect(el.querySelector('.qbw-failure')?.textContent).toContain('Nothing is lost');
    });
    expect((el.querySelector('#qbw-title') as HTMLInputElement).value).toBe('  Dark mode  ');
    expect(JSON.parse(localStorage.getItem(storageKeys('wexly').draft)!).title).toBe('  Dark mode  ');
    expect(bodies[0]).toEqual({ title: 'Dark mode', type: 'feature', ratingEmoji: null, authorName: 'Ann', authorEmail: 'ann@x.test', authorCompany: 'Acme', sourceUrl: '/' });

    fail = false;
    (Array.from(el.querySelectorAll('button')).find((b) => b.textContent?.includes('Try sending again')) as HTMLElement).click();
    await vi.waitFor(() => {
      fixture.detectChanges();
      expect(el.textContent).toContain('Thanks for your feedback!');
    });
    expect(localStorage.getItem(storageKeys('wexly').draft)).toBeNull();
    expect(service.widgetState().hasActiveConversation).toBe(true);
  });
});
