// What the open note's panel asks for besides the note itself: its PDF and its reading reports.
import { authenticate } from '../auth.ts';
import type { Context } from '../context.ts';
import { HttpError, reply, type Router } from '../http.ts';
import { addActiveTime, forgetReadings } from './reading.ts';
import { changeNote, editorOf, ownNote } from './records.ts';

export interface EngagementEntry {
  noteId: string;
  userId: string;
  activeTimeDeltaMs: number;
  scrollDepth: number;
  readState: 'read' | null;
  at: string;
}

const reports = new WeakMap<Context, EngagementEntry[]>();

function reportLog(tb: Context): EngagementEntry[] {
  let log = reports.get(tb);
  if (!log) reports.set(tb, (log = []));
  return log;
}

function pdfText(s: string): string {
  // Only printable ASCII goes into the content stream, with the string delimiters escaped.
  return s.replace(/[^\x20-\x7e]/g, '?').replace(/[\\()]/g, (c) => `\\${c}`);
}

/** A small, valid one-page PDF showing the note title (byte offsets in the cross-reference table are exact). */
export function notePdf(title: string): Buffer {
  const text = pdfText(title || 'Untitled').slice(0, 80);
  const stream = `BT /F1 18 Tf 72 720 Td (${text}) Tj ET`;
  const objects = [
    '<< /Type /Catalog /Pages 2 0 R >>',
    '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
    '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>',
    `<< /Length ${stream.length} >>\nstream\n${stream}\nendstream`,
    '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>',
  ];
  let out = '%PDF-1.4\n';
  const offsets: number[] = [];
  objects.forEach((body, i) => {
    offsets.push(out.length);
    out += `${i + 1} 0 obj\n${body}\nendobj\n`;
  });
  const xref = out.length;
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const o of offsets) out += `${String(o).padStart(10, '0')} 00000 n \n`;
  out += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(out, 'latin1');
}

export function noteContentRoutes(tb: Context, r: Router): void {
  r.get('/api/notes/:id/export.pdf', (c) => {
    const n = ownNote(tb, authenticate(tb, c), c.params.id);
    return reply(200, notePdf(n.title), {
      'Content-Type': 'application/pdf',
      'Content-Disposition': 'attachment; filename="note.pdf"',
      'Cache-Control': 'no-store',
    });
  });

  r.patch('/api/notes/:id/engagement', async (c) => {
    const caller = authenticate(tb, c);
    const n = ownNote(tb, caller, c.params.id);
    const b = await c.json();
    const delta = b.activeTimeDeltaMs;
    const depth = b.scrollDepth;
    if (!Number.isInteger(delta) || (delta as number) < 0 || (delta as number) > 86_400_000) {
      throw new HttpError(400, 'invalid_request', 'activeTimeDeltaMs must be a whole number of milliseconds');
    }
    if (typeof depth !== 'number' || !(depth >= 0 && depth <= 1)) {
      throw new HttpError(400, 'invalid_request', 'scrollDepth must be a number from 0 to 1');
    }
    if (b.readState !== undefined && b.readState !== 'read') {
      throw new HttpError(400, 'invalid_request', 'readState can only be "read"');
    }
    const now = tb.now();
    addActiveTime(tb, caller.user.id, n, delta as number);
    const readState = b.readState === 'read' ? 'read' : null;
    reportLog(tb).push({
      noteId: n.id, userId: caller.user.id, activeTimeDeltaMs: delta as number, scrollDepth: depth,
      readState, at: tb.iso(now)!,
    });
    if (readState && n.read_state !== 'read') {
      changeNote(tb, n, { read_state: 'read', read_at: now }, editorOf(caller), { touch: false });
    }
    return reply(204, null);
  });

  // For tests: the reports received, and a way to forget them.
  r.get('/__testbed/engagement', (c) => {
    const noteId = c.query.get('noteId');
    return { reports: reportLog(tb).filter((e) => !noteId || e.noteId === noteId) };
  });
  r.delete('/__testbed/engagement', () => {
    reportLog(tb).length = 0;
    forgetReadings(tb);
    return { success: true };
  });
}
