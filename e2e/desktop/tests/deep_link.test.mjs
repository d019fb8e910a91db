// A second launch of the program with a sign-in callback link: the running window's page hears
// "wexly://deep-link" once and the shell's queue hands the link over once.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { DesktopSession } from '../lib/driver.mjs';

describe('second launch with a callback link', () => {
  let s;

  before(async () => {
    s = await DesktopSession.start();
    await s.waitFor('the page to load', () => document.readyState === 'complete');
    // The front end drains the queue once when it starts; let it start before the link arrives.
    await s.waitFor('the front end (when packed)', () => !document.querySelector('app-root') ||
      document.querySelector('app-root').children.length > 0);
    await s.runAsync(async () => {
      window.__links = [];
      await window.__DESKTOP_INTERNALS__.listen('wexly://deep-link', (e) => window.__links.push(e.payload));
    });
  });

  after(async () => {
    if (s) await s.stop();
  });

  it('hands the link to the running window and ends with exit code 0', async () => {
    const url = 'to.wexly.desktop.oauth://callback?code=e2e&state=s1';
    assert.equal(await s.launchAgain([url, '/no/such/file.md']), 0);
    await s.waitFor('the deep-link event', () => window.__links.length > 0);
    // A repeat of the same link is dropped by the running instance.
    assert.equal(await s.launchAgain([url]), 0);
    // The page takes an announced link out of the shell's queue itself; whoever drains first gets it, once.
    const first = (await s.invoke('drain_deep_links')).value;
    assert.ok(first.length === 0 || (first.length === 1 && first[0] === url), JSON.stringify(first));
    assert.deepEqual(await s.invoke('drain_deep_links'), { value: [] });
    assert.deepEqual(await s.run(() => window.__links), [{ url }]);
  });
});
