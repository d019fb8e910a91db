import type { ImportFile } from '../../shell/ports';

/** Reads dropped or chosen files as text for the note import. */
export function readImportFiles(files: readonly File[]): Promise<ImportFile[]> {
  return Promise.all(files.map(async (f) => ({ filename: f.name, content: await f.text() })));
}
