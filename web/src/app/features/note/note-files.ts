import { showSaveDialog, writeDesktopFile } from '../../native/desktop-files';

/** How long a download's object address stays valid: long enough for the browser to start reading it. */
export const OBJECT_URL_LIFETIME_MS = 5_000;

/** A download through a temporary object address and a link with the download name. */
export function downloadInBrowser(blob: Blob, fileName: string, doc: Document = document): void {
  const url = URL.createObjectURL(blob);
  const link = doc.createElement('a');
  link.href = url;
  link.download = fileName;
  link.rel = 'noopener';
  link.style.display = 'none';
  doc.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), OBJECT_URL_LIFETIME_MS);
}

/**
 * The desktop road: the web view would drop a link download, so the shell's save dialog asks where, and the file
 * is written to exactly the path it returned. False when the user cancelled.
 */
export async function saveWithDesktopDialog(
  fileName: string,
  filter: { name: string; extension: string },
  data: Uint8Array | string,
): Promise<boolean> {
  const path = await showSaveDialog({ defaultPath: fileName, filters: [{ name: filter.name, extensions: [filter.extension] }] });
  if (!path) return false;
  await writeDesktopFile(path, data);
  return true;
}
