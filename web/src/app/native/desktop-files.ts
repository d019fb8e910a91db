import { loadCore } from './desktop-api';

export interface SaveDialogFilter {
  name: string;
  extensions: string[];
}

export interface SaveDialogOptions {
  title?: string;
  /** The file name offered, or a full path. */
  defaultPath?: string;
  filters?: SaveDialogFilter[];
}

/**
 * The shell's save dialog. Resolves with the chosen path, or null when the user cancelled. The shell lets the page
 * write to that one path afterwards (and to nothing else outside the application folders).
 */
export async function showSaveDialog(options: SaveDialogOptions): Promise<string | null> {
  const { invoke } = await loadCore();
  const path = await invoke<string | null | undefined>('dialog|save', { options });
  return typeof path === 'string' && path !== '' ? path : null;
}

const CHUNK = 0x8000;

/** Bytes as base64 text, in slices so that a large file never builds one huge argument list. */
export function bytesToBase64(bytes: Uint8Array): string {
  let binary = '';
  for (let i = 0; i < bytes.length; i += CHUNK) {
    binary += String.fromCharCode(...bytes.subarray(i, i + CHUNK));
  }
  return btoa(binary);
}

/** Writes a whole file through the shell; the bytes cross the bridge as one base64 text. */
export async function writeDesktopFile(path: string, data: Uint8Array | string): Promise<void> {
  const bytes = typeof data === 'string' ? new TextEncoder().encode(data) : data;
  const { invoke } = await loadCore();
  await invoke('fs|write_file', { path, data: bytesToBase64(bytes) });
}
