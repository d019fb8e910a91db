import { describe, expect, it, vi } from 'vitest';

import { maskText, reportPath } from './mask';
import { TechnicalLogRecorder, type LogTarget } from './recorder';
import { buildReport, REPORT_MAX_BYTES } from './report';
import { elementSelector } from './selector';

const JWT = 'eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiIxMjMifQ.c2lnbmF0dXJl';

describe('masking', () => {
  it.each([
    ['mail a.b@x.io now', 'mail [email] now'],
    ['Authorization: Bearer aaa.bbb.ccc', 'Authorization: [token]'],
    ['bearer Zm9vYmFyYmF6cXV4', '[token]'],
    ['Basic dXNlcjpwYXNzd29yZA==', '[token]'],
    ['Basic abcdefghijklmnopqrst', 'Basic abcdefghijklmnopqrst'],
    [`token ${JWT}`, 'token [token]'],
    ['key sk_live_abcdefgh1234', 'key [token]'],
    ['id AKIAABCDEFGHIJKLMNOP', 'id [token]'],
    [`gh ghp_${'a'.repeat(36)}`, 'gh [token]'],
    ['xoxb-1234567890-abc', '[token]'],
    ['personal wxly_4f9a8b7c6d5e', 'personal [token]'],
    ['password=supersecret123', 'password=[redacted]'],
    ['token=short', 'token=short'],
    ['{"password":"hunter2"}', '{"password":"[redacted]"}'],
    ["refreshToken: 'abc'", "refreshToken: '[redacted]'"],
    ['client_secret=abcdefghijklmnop', 'client_secret=[redacted]'],
    ['code_verifier=abcdefghijklmnopqrstuvwxyz', 'code_verifier=[redacted]'],
    ['GET /share/AbC123xyz?x=1', 'GET /share/[token]?x=1'],
    ['/callback?code=abc123&state=xyz', '/callback?code=[redacted]&state=[redacted]'],
    ['hash ' + 'a1'.repeat(20), 'hash [hex]'],
    ['https://x.test/?u=john%40example.com', 'https://x.test/?u=[email]'],
    ['100% done', '100% done'],
    ['the bearer of news', 'the bearer of news'],
    ['nothing to hide: sortKey=title', 'nothing to hide: sortKey=title'],
  ])('%j → %j', (input, expected) => {
    expect(maskText(input)).toBe(expected);
  });

  it('cuts long texts after 2,000 characters', () => {
    expect(maskText('x'.repeat(3000))).toBe('x'.repeat(2000) + '…[tronqué]');
  });

  it('reports page paths without query and share tokens', () => {
    expect(reportPath('/share/tok123')).toBe('/share/[token]');
    expect(reportPath('/dashboard?x=1#y')).toBe('/dashboard');
    expect(reportPath('')).toBe('/');
  });
});

describe('technical log', () => {
  function fakeWindow() {
    const listeners = new Map<string, EventListener>();
    const original = { error: vi.fn(), warn: vi.fn(), log: vi.fn() };
    const target = {
      console: { ...original } as unknown as Console,
      addEventListener: (n: string, l: EventListener) => listeners.set(n, l),
      removeEventListener: (n: string) => listeners.delete(n),
    } as unknown as LogTarget;
    return { target, original, listeners };
  }

  it('records masked errors and warnings after the original ran, skips its own lines, keeps the last 200', () => {
    const { target, original, listeners } = fakeWindow();
    let t = 1_000;
    const rec = new TechnicalLogRecorder(target, () => t);
    rec.start();
    t = 1_500;
    target.console.error('failed for', 'ann@x.test', new TypeError('boom'));
    expect(original.error).toHaveBeenCalledOnce();
    target.console.warn('[Quillbox-widget] request failed:', 1);
    target.console.log('not recorded');
    listeners.get('error')!({ message: 'Script error', error: new Error('x') } as unknown as Event);
    listeners.get('unhandledrejection')!({ reason: { token: 'y' } } as unknown as Event);
    expect(rec.entries().map((e) => [e.level, e.message, e.at])).toEqual([
      ['error', 'failed for [email] TypeError: boom', 500],
      ['onerror', 'Script error', 500],
      ['unhandledrejection', '{"token":"[redacted]"}', 500],
    ]);
    expect(rec.entries()[0].stack).toContain('TypeError');
    for (let i = 0; i < 250; i++) target.console.error(`e${i}`);
    expect(rec.entries()).toHaveLength(200);
    expect(rec.entries().at(-1)?.message).toBe('e249');
    rec.stop();
    expect(target.console.error).toBe(original.error);
    expect(listeners.size).toBe(0);
  });

  it('never throws into the caller and leaves replaced functions alone on stop', () => {
    const { target } = fakeWindow();
    const rec = new TechnicalLogRecorder(target);
    rec.start();
    const cyclic: Record<string, unknown> = {};
    cyclic['self'] = cyclic;
    expect(() => target.console.error(cyclic, '100%', Symbol('s'))).not.toThrow();
    const later = vi.fn();
    target.console.error = later;
    rec.stop();
    expect(target.console.error).toBe(later);
  });

  it('keeps a report under its size by dropping the oldest entries', () => {
    const entries = Array.from({ length: 200 }, (_, i) => ({ level: 'error' as const, message: `é${i} `.repeat(100), at: i }));
    const env = { userAgent: 'u'.repeat(400), width: 800.4, height: 600, pathname: '/share/tok', locale: 'fr', now: new Date(0) };
    const r = buildReport(entries, env);
    expect(new TextEncoder().encode(JSON.stringify(r)).length).toBeLessThanOrEqual(REPORT_MAX_BYTES);
    expect(r.truncated).toBe(true);
    expect(r.droppedCount).toBe(200 - r.consoleEntries.length);
    expect(r.consoleEntries.at(-1)?.at).toBe(199);
    expect(r).toMatchObject({ url: '/share/[token]', widgetVersion: '1.8.0', viewport: { width: 800, height: 600, dpr: 1 } });
    expect(r.userAgent).toHaveLength(300);
    expect(buildReport(entries.slice(0, 2), env).truncated).toBeUndefined();
  });
});

describe('element selector', () => {
  it.each([
    ['<div id="main"></div>', '#main'],
    ['<div id="1x" data-testid="note-row"></div>', 'div[data-testid="note-row"]'],
    ['<section data-panel></section>', 'section[data-panel]'],
    ['<section data-x="{bad}" class="a b"></section>', 'main > article > section.a.b'],
  ])('%s → %s', (html, selector) => {
    document.body.innerHTML = `<main><article>${html}</article></main>`;
    expect(elementSelector(document.body.querySelector('article > *')!)).toBe(selector);
  });

  it('walks up at most three steps', () => {
    document.body.innerHTML = '<div class="app"><main><ul class="list"><li><span>x</span></li></ul></main></div>';
    expect(elementSelector(document.querySelector('span')!)).toBe('ul.list > li > span');
  });
});
