// Reads a JSON array of file URL texts and prints, for each, the path Node's fileURLToPath makes of
// it, or null when Node refuses it.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const urls = JSON.parse(readFileSync(process.argv[2], 'utf8'));
process.stdout.write(JSON.stringify(urls.map((u) => {
  try {
    return fileURLToPath(u);
  } catch {
    return null;
  }
})));
