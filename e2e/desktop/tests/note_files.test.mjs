// Saving a note's file from the real window: the save panel (answered through the automation build's stand-in
// for the user's choice) grants the one path it returned, the page writes the bytes there as base64, and no
// other path outside the application folders can be written.

import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { DesktopSession } from '../lib/driver.mjs';

describe('note files in the desktop window', () => {
  let s;
  let folder;
  let chosen;

  before(async () => {
    folder = mkdtempSync(join(tmpdir(), 'wexly-save-'));
    chosen = join(folder, 'Quarterly plan.pdf');
    process.env.WEXLY_AUTOMATION_SAVE_ANSWER = chosen;
    s = await DesktopSession.start();
    delete process.env.WEXLY_AUTOMATION_SAVE_ANSWER;
    await s.waitFor('the page to load', () => document.readyState === 'complete' && !!window.__DESKTOP_INTERNALS__);
  });

  after(async () => {
    if (s) await s.stop();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  it('writes the PDF bytes to exactly the path the save panel returned', async () => {
    const options = { defaultPath: 'Quarterly plan.pdf', filters: [{ name: 'PDF', extensions: ['pdf'] }] };
    const picked = await s.invoke('dialog|save', { options });
    assert.deepEqual(picked, { value: chosen });
    // Bytes of every value, so that a text or number-array road would show up as a corrupted file.
    const bytes = Buffer.concat([Buffer.from('%PDF-1.4\n'), Buffer.from(Array.from({ length: 256 }, (_, i) => i)), Buffer.from('\n%%EOF\n')]);
    const written = await s.invoke('fs|write_file', { path: chosen, data: bytes.toString('base64') });
    assert.equal(written.error, undefined);
    const onDisk = readFileSync(chosen);
    assert.equal(onDisk.subarray(0, 4).toString('latin1'), '%PDF');
    assert.ok(onDisk.equals(bytes));
  });

  it('refuses a path the save panel did not return', async () => {
    const other = join(folder, 'elsewhere.pdf');
    const answer = await s.invoke('fs|write_file', { path: other, data: Buffer.from('%PDF').toString('base64') });
    assert.ok(answer.error, 'the write was refused');
    assert.equal(existsSync(other), false);
  });
});
