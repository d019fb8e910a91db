// Reads a JSON array of URL texts and prints, for each, what the WHATWG URL parser of Node makes
// of it: whether it parses, its serialisation and whether it is a sign-in callback URL.
import { readFileSync } from 'node:fs';

const schemes = ['to.wexly.desktop.oauth:', 'wexly:'];
const hosts = ['callback', 'oauth', 'oauth-callback'];
const cases = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const out = cases.map((input) => {
  let url;
  try {
    url = new URL(input);
  } catch {
    return { input, valid: false, href: null, callback: false };
  }
  const callback = schemes.includes(url.protocol) && hosts.includes(url.hostname);
  return { input, valid: true, href: url.href, callback };
});
process.stdout.write(JSON.stringify(out));
