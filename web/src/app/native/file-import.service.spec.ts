import { TestBed } from '@angular/core/testing';
import { Router } from '@angular/router';

import { NOTE_ACTIONS, type ImportFile } from '../shell/ports';
import { ToastService } from '../shell/toast.service';
import { type DroppedFile, FileImport, importName } from './file-import.service';

function file(name: string, format: DroppedFile['format'] = 'md', content: string | null = '# x'): DroppedFile {
  return { path: `/tmp/${name}`, name, content: format === 'binary' ? null : content, size: 3, format };
}

describe('import names', () => {
  it.each([
    ['notes.MD', 'notes.MD'],
    ['plan.markdown', 'plan.markdown'],
    ['todo.txt', 'todo.txt'],
    ['a_b--c.json', 'a b c.md'],
    ['___.json', 'Imported note.md'],
    ['.hidden', '.hidden.md'],
    ['archive.tar.json', 'archive.tar.md'],
    ['  spaced_-_name .json', 'spaced name.md'],
  ])('%j → %j', (name, expected) => {
    expect(importName(name)).toBe(expected);
  });
});

describe('FileImport.handleFiles', () => {
  let requests: ImportFile[][];
  let importNotes: (files: readonly ImportFile[]) => Promise<number>;
  let url: string;
  let navigate: ReturnType<typeof vi.fn>;

  beforeEach(() => {
    requests = [];
    importNotes = async (files) => files.length;
    url = '/docs';
    navigate = vi.fn().mockResolvedValue(true);
    TestBed.configureTestingModule({
      providers: [
        {
          provide: NOTE_ACTIONS,
          useValue: {
            importNotes: (files: ImportFile[]) => (requests.push([...files]), importNotes(files)),
            createNote: async () => undefined,
          },
        },
        { provide: Router, useValue: { navigate, get url() { return url; } } },
      ],
    });
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
  });

  const messages = () => TestBed.inject(ToastService).toasts().map((t) => [t.severity, t.title, t.message]);

  it('skips binary entries with one warning and imports the rest under their import names', async () => {
    await TestBed.inject(FileImport).handleFiles([file('a_b--c.json', 'json'), file('notes.MD'), file('photo.png', 'binary')]);
    expect(requests).toEqual([[{ filename: 'a b c.md', content: '# x' }, { filename: 'notes.MD', content: '# x' }]]);
    expect(messages()).toEqual([
      ['warning', 'Import', '1 file skipped (unsupported format).'],
      ['success', 'Import', 'Imported 2 notes.'],
    ]);
    expect(navigate).toHaveBeenCalledWith(['/dashboard']);
  });

  it('sends 45 files as 20, 20 and 5, and a failing chunk does not stop the next', async () => {
    importNotes = async (files) => {
      if (requests.length === 2) throw new Error('500');
      return files.length;
    };
    url = '/inbox?x=1';
    await TestBed.inject(FileImport).handleFiles(Array.from({ length: 45 }, (_, i) => file(`n${i}.md`)));
    expect(requests.map((r) => r.length)).toEqual([20, 20, 5]);
    expect(messages()).toEqual([
      ['error', 'Import', 'Failed to import some files. Check console for details.'],
      ['success', 'Import', 'Imported 25 notes.'],
    ]);
    expect(navigate).not.toHaveBeenCalled();
  });

  it.each([
    ['nothing dropped', [], [], 0],
    ['only binaries', [file('a.png', 'binary'), file('b.pdf', 'binary')], [['warning', 'Import', '2 files skipped (unsupported format).']], 0],
    ['a text entry without content', [file('a.md', 'md', null)], [['warning', 'Import', '1 file skipped (unsupported format).']], 0],
  ])('%s makes no request', async (_, entries, toasts, count) => {
    await TestBed.inject(FileImport).handleFiles(entries as DroppedFile[]);
    expect(requests.length).toBe(count);
    expect(messages()).toEqual(toasts);
  });

  it('says "note" for one and stays silent when the service imported none', async () => {
    await TestBed.inject(FileImport).handleFiles([file('one.md')]);
    importNotes = async () => 0;
    await TestBed.inject(FileImport).handleFiles([file('two.md')]);
    expect(messages()).toEqual([['success', 'Import', 'Imported 1 note.']]);
  });
});
