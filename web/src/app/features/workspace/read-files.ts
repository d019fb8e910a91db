import type { ImportFile } from '../../shell/ports';

function readText(file: File): Promise<string> {
  if (typeof file.text === 'function') return file.text();
  // Older engines have no Blob.text().
  return new Promise((ok, fail) => {
    const reader = new FileReader();
    reader.onload = () => ok(String(reader.result ?? ''));
    reader.onerror = () => fail(reader.error);
    reader.readAsText(file);
  });
}

/** Reads dropped or chosen files as text for the note import. */
export function readImportFiles(files: readonly File[]): Promise<ImportFile[]> {
  return Promise.all(files.map(async (f) => ({ filename: f.name, content: await readText(f) })));
}
