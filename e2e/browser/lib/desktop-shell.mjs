import { DESKTOP_ANSWERS } from '../tests/fixtures.mjs';

// The desktop build talks to the service and identity platform at its built-in address; the stand-in shell maps
// that address (also where it appears in form fields, such as the redirect address) to the testbed of the run.
export const BUILT_ORIGIN = 'http://127.0.0.1:4290';

/**
 * Makes the next page loads of `page` run as inside the desktop shell: a stand-in `__DESKTOP_INTERNALS__` that
 * records every command in `window.__fakeShell.calls` and answers from `DESKTOP_ANSWERS` and `extra`. Like the real
 * shell it keeps a keychain of what the page stores across reloads of the tab (readable as
 * `window.__fakeShell.keychain`), and `__fakeShell.receive(url)` both queues a callback link (drained by
 * `drain_deep_links`) and announces it; `__fakeShell.online = false` takes the connectivity check offline and
 * `__fakeShell.emit(event, payload)` delivers any event. Requests to the built-in address are answered by `testbed`.
 */
export async function desktopShell(page, testbed, extra = {}) {
  await page.addInitScript((answers) => {
    const listeners = new Map();
    const load = (key, empty) => JSON.parse(sessionStorage.getItem(key) ?? empty);
    const keychain = load('__fakeKeychain', '{}');
    const queue = load('__fakeLinks', '[]');
    const save = () => {
      sessionStorage.setItem('__fakeKeychain', JSON.stringify(keychain));
      sessionStorage.setItem('__fakeLinks', JSON.stringify(queue));
    };
    const emit = (event, payload) => {
      for (const h of [...(listeners.get(event) ?? [])]) h({ event, payload });
    };
    const shell = {
      calls: [],
      keychain,
      online: true,
      emit,
      receive(url) {
        queue.push(url);
        save();
        emit('wexly://deep-link', { url });
      },
    };
    const commands = {
      secure_storage_get: ({ service, account }) => keychain[`${service}|${account}`] ?? null,
      secure_storage_set: ({ service, account, value }) => {
        keychain[`${service}|${account}`] = value;
        save();
      },
      secure_storage_remove: ({ service, account }) => {
        delete keychain[`${service}|${account}`];
        save();
      },
      drain_deep_links: () => {
        const links = queue.splice(0);
        save();
        return links;
      },
      open_url_external: () => null,
      check_connectivity: () => shell.online,
    };
    window.__fakeShell = shell;
    Object.defineProperty(window, '__DESKTOP_INTERNALS__', {
      value: Object.freeze({
        invoke: async (cmd, args = {}) => {
          shell.calls.push({ cmd, args });
          if (cmd in commands) return commands[cmd](args);
          if (!(cmd in answers)) throw `Command ${cmd} not found`;
          return answers[cmd];
        },
        listen: async (event, handler) => {
          if (!listeners.has(event)) listeners.set(event, new Set());
          listeners.get(event).add(handler);
          return () => listeners.get(event).delete(handler);
        },
        metadata: { currentWindow: { label: 'main' } },
      }),
    });
  }, { ...DESKTOP_ANSWERS, ...extra });
  await page.route(`${BUILT_ORIGIN}/**`, async (route) => {
    const url = route.request().url().replace(BUILT_ORIGIN, testbed);
    const body = route.request().postData();
    const postData = body?.replaceAll(encodeURIComponent(BUILT_ORIGIN), encodeURIComponent(testbed));
    try {
      const response = await route.fetch(postData === undefined ? { url } : { url, postData });
      await route.fulfill({ response });
    } catch (e) {
      // The page moved on (the sign-in navigates) while this answer was on its way; nobody waits for it.
      if (!/disposed|closed|detached/i.test(String(e))) throw e;
    }
  });
}

/** The system browser's part of a desktop sign-in: signs `user` in at the authorization address, answers the app's callback link. */
export async function callbackLink(authorizationUrl, testbed, user) {
  const authorize = new URL(authorizationUrl.replace(BUILT_ORIGIN, testbed));
  const form = new URLSearchParams(authorize.searchParams);
  form.set('redirect_uri', form.get('redirect_uri').replace(BUILT_ORIGIN, testbed));
  form.set('email', user.email);
  form.set('password', user.password);
  const login = await fetch(`${testbed}/oauth/login`, { method: 'POST', body: form, redirect: 'manual' });
  const nativeCallback = new URL(login.headers.get('location'), testbed);
  const back = new URL(nativeCallback.pathname + nativeCallback.search, testbed);
  const page = await (await fetch(back)).text();
  if (!/wexly-callback/.test(page)) throw new Error(`no callback in ${login.status} ${nativeCallback} ${page.slice(0, 300)}`);
  return /name="wexly-callback" content="([^"]+)"/.exec(page)[1].replace(/&amp;/g, '&');
}
