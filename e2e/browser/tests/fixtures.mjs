import { randomUUID } from 'node:crypto';

import { test as base, expect } from '@playwright/test';

/**
 * `baseURL` points at the server the global set-up started. `desktop(answers)` makes the next page load run as
 * if inside the desktop shell: a stand-in `__DESKTOP_INTERNALS__` defined before the page's first script
 * records every command in `window.__fakeShell.calls` and answers from `answers`; `shellEmit(page, event,
 * payload)` delivers an event to the page.
 */
export const test = base.extend({
  baseURL: async ({}, use) => use(process.env.WEXLY_E2E_ORIGIN),
  desktop: async ({ page }, use) => {
    await use(async (answers = {}) => {
      await page.addInitScript((table) => {
        const listeners = new Map();
        const shell = {
          calls: [],
          emit(event, payload) {
            for (const h of [...(listeners.get(event) ?? [])]) h({ event, payload });
          },
        };
        window.__fakeShell = shell;
        Object.defineProperty(window, '__DESKTOP_INTERNALS__', {
          value: Object.freeze({
            invoke: async (cmd, args = {}) => {
              shell.calls.push({ cmd, args });
              if (!(cmd in table)) throw `Command ${cmd} not found`;
              return table[cmd];
            },
            listen: async (event, handler) => {
              if (!listeners.has(event)) listeners.set(event, new Set());
              listeners.get(event).add(handler);
              return () => listeners.get(event).delete(handler);
            },
            metadata: { currentWindow: { label: 'main' } },
          }),
        });
      }, answers);
    });
  },
});

export async function shellEmit(page, event, payload = null) {
  await page.evaluate(([e, p]) => window.__fakeShell.emit(e, p), [event, payload]);
}

/** Presets local storage before the first page script. */
export async function presetStorage(page, entries) {
  await page.addInitScript((items) => {
    for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
  }, entries);
}

export const DESKTOP_ANSWERS = {
  check_connectivity: true,
  drain_deep_links: [],
  check_for_updates: false,
  download_and_install_update: null,
  'window|is_fullscreen': false,
  set_macos_toolbar: null,
  show_window: null,
};

export { expect };

/** The testbed's seeded accounts ({email, password}); the first is the default user. */
export function seededUsers() {
  return JSON.parse(process.env.WEXLY_E2E_USERS ?? '[]');
}

/** Fills the testbed identity platform's sign-in form the page is on. */
export async function fillIdentitySignIn(page, email) {
  const user = seededUsers().find((u) => u.email === email) ?? seededUsers()[0];
  await page.locator('#email').fill(user.email);
  await page.locator('#password').fill(user.password);
  await page.locator('#sign-in').click();
}

/** Signs the browser edition in through its back end and lands on the dashboard. */
export async function signInBrowser(page, email) {
  await page.goto('/api/bff/auth/login?returnTo=%2Fdashboard');
  await fillIdentitySignIn(page, email);
  await page.waitForURL('**/dashboard');
  // A page sent back to the sign-in later fails its check far from the cause: say what sent it there.
  page.on('response', (r) => {
    if (r.status() === 401 && new URL(r.url()).pathname.startsWith('/api/')) console.log(`[signed in] ${r.request().method()} ${r.url()} answered 401`);
  });
  page.on('framenavigated', (f) => {
    if (f === page.mainFrame() && f.url().includes('/auth/login')) console.log(`[signed in] sent to ${f.url()}`);
  });
}

/** The signed-in browser session's CSRF token, which the back end asks of every write. */
export async function csrf(page) {
  return (await page.context().cookies()).find((c) => c.name.endsWith('wexly_csrf'))?.value ?? '';
}

/** A note of the signed-in account made at the service, as if on another device; answers its id. */
export async function serviceNote(page, title, content) {
  const id = randomUUID();
  const res = await page.request.post('/api/sync/push', {
    headers: { 'X-CSRF-Token': await csrf(page) },
    data: { ops: [{ table: 'notes', op: 'insert', id, payload: { title, content }, client_updated_at: Date.now() }] },
  });
  expect(res.ok()).toBe(true);
  return id;
}
