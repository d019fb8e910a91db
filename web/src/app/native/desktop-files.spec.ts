import { afterEach, describe, expect, it, vi } from 'vitest';

import { bytesToBase64, showSaveDialog, writeDesktopFile } from './desktop-files';

type Bridge = { invoke: ReturnType<typeof vi.fn>; listen: () => () => void };

function installBridge(answer: (command: string) => unknown): Bridge {
  const bridge: Bridge = { invoke: vi.fn(async (command: string) => answer(command)), listen: () => () => undefined };
  (window as unknown as { __DESKTOP_INTERNALS__?: Bridge }).__DESKTOP_INTERNALS__ = bridge;
  return bridge;
}

afterEach(() => {
  delete (window as unknown as { __DESKTOP_INTERNALS__?: Bridge }).__DESKTOP_INTERNALS__;
});

describe('desktop files', () => {
  it.each([
    ['/home/ada/Plan.pdf', '/home/ada/Plan.pdf'],
    [null, null],
    [undefined, null],
    ['', null],
  ])('save dialog answer %j reads %j', async (answer, path) => {
    const bridge = installBridge(() => answer);
    const options = { defaultPath: 'Plan.pdf', filters: [{ name: 'PDF', extensions: ['pdf'] }] };
    expect(await showSaveDialog(options)).toBe(path);
    expect(bridge.invoke).toHaveBeenCalledWith('dialog|save', { options });
  });

  it('writes bytes and text as base64 to exactly the given path', async () => {
    const bridge = installBridge(() => null);
    await writeDesktopFile('/tmp/a.pdf', new Uint8Array([0x25, 0x50, 0x44, 0x46, 0xff, 0x00]));
    await writeDesktopFile('/tmp/b.md', 'é\n');
    expect(bridge.invoke.mock.calls).toEqual([
      ['fs|write_file', { path: '/tmp/a.pdf', data: 'JVBERv8A' }],
      ['fs|write_file', { path: '/tmp/b.md', data: 'w6kK' }],
    ]);
  });

  it('encodes a file larger than one slice the same as the whole at once', () => {
    let seed = 7;
    const bytes = Uint8Array.from({ length: 100_003 }, () => (seed = (seed * 1103515245 + 12345) & 0x7fffffff) & 0xff);
    expect(atob(bytesToBase64(bytes))).toBe(Array.from(bytes, (b) => String.fromCharCode(b)).join(''));
  });

  it('rejects outside the desktop shell', async () => {
    await expect(showSaveDialog({})).rejects.toThrow(/bridge/);
  });
});
