#!/usr/bin/env node
// Stands in for the user's web browser as the desktop's http/https handler:
//   stand-in-browser.mjs SETTINGS.json URL
// It loads the sign-in page at URL, fills in the e-mail and password from SETTINGS.json
// ({ "email", "password", "log" }) and submits the form; the callback link the sign-in ends on
// (directly or through the page that forwards to the app) is opened with `gio open`, as a browser
// hands an app link to its desktop. Each step is appended to the log file as one JSON line.
import { spawnSync } from 'node:child_process';
import { appendFileSync, readFileSync } from 'node:fs';

const [settingsFile, url] = process.argv.slice(2);
const settings = JSON.parse(readFileSync(settingsFile, 'utf8'));
const log = (entry) => appendFileSync(settings.log, `${JSON.stringify(entry)}\n`);

const unescape = (s) => s.replace(/&quot;/g, '"').replace(/&#39;/g, "'").replace(/&lt;/g, '<').replace(/&gt;/g, '>')
  .replace(/&amp;/g, '&');

async function signIn() {
  log({ opened: url });
  const page = await fetch(url, { redirect: 'manual' });
  const html = await page.text();
  const form = /<form method="post" action="([^"]+)">([\s\S]*?)<\/form>/.exec(html);
  if (!form) throw new Error(`no sign-in form at ${url} (${page.status})`);
  const fields = new URLSearchParams();
  for (const [, name, value] of form[2].matchAll(/<input type="hidden" name="([^"]+)" value="([^"]*)">/g)) {
    fields.set(unescape(name), unescape(value));
  }
  fields.set('email', settings.email);
  fields.set('password', settings.password);
  const answer = await fetch(new URL(unescape(form[1]), url), { method: 'POST', body: fields, redirect: 'manual' });
  const location = answer.headers.get('location');
  if (!location) throw new Error(`sign-in answered ${answer.status} without a redirect`);
  let target = new URL(location, url);
  if (target.protocol === 'http:' || target.protocol === 'https:') {
    const forward = await (await fetch(target)).text();
    const meta = /<meta name="wexly-callback" content="([^"]+)">/.exec(forward);
    if (!meta) throw new Error(`no app link on ${target}`);
    target = new URL(unescape(meta[1]));
  }
  log({ callback: target.href });
  const gio = spawnSync('gio', ['open', target.href], { encoding: 'utf8', timeout: 30000 });
  log({ gio: gio.status, stderr: gio.stderr });
}

signIn().catch((e) => {
  log({ error: e.message });
  process.exitCode = 1;
});
