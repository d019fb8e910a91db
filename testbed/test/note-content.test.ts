import assert from 'node:assert/strict';
import { beforeEach, describe, it } from 'node:test';
import { ADA_NOTE, call, GRACE_NOTE, useTestbed } from './support.ts';

describe('note export and engagement', () => {
  const { tb } = useTestbed();
  let token = '';
  beforeEach(async () => {
    await call(tb().origin, 'POST', '/__testbed/reset');
    await call(tb().origin, 'DELETE', '/__testbed/engagement');
    token = (await tb().signIn('ada@wexly.test')).access_token;
  });

  it('answers a real PDF of the caller\'s own note, with credentials allowed for the desktop page', async () => {
    const res = await fetch(`${tb().origin}/api/notes/${ADA_NOTE}/export.pdf`, {
      headers: { Authorization: `Bearer ${token}`, Origin: 'desktop://localhost' },
    });
    assert.equal(res.status, 200);
    assert.equal(res.headers.get('content-type'), 'application/pdf');
    assert.equal(res.headers.get('access-control-allow-origin'), 'desktop://localhost');
    assert.equal(res.headers.get('access-control-allow-credentials'), 'true');
    const pdf = Buffer.from(await res.arrayBuffer()).toString('latin1');
    assert.match(pdf, /^%PDF-1\.4\n/);
    assert.match(pdf, /%%EOF\n$/);
    // The cross-reference table points at each object exactly.
    const start = Number(/startxref\n(\d+)/.exec(pdf)![1]);
    assert.ok(pdf.startsWith('xref', start));
    const offsets = [...pdf.slice(start).matchAll(/^(\d{10}) 00000 n $/gm)].map((m) => Number(m[1]));
    offsets.forEach((o, i) => assert.ok(pdf.startsWith(`${i + 1} 0 obj`, o)));

    assert.equal((await call(tb().origin, 'GET', `/api/notes/${GRACE_NOTE}/export.pdf`, { token })).status, 404);
    assert.equal((await call(tb().origin, 'GET', `/api/notes/${ADA_NOTE}/export.pdf`)).status, 401);
  });

  it('adds up engagement reports and marks the note read when a report says so', async () => {
    const patch = (body: unknown) => call(tb().origin, 'PATCH', `/api/notes/${ADA_NOTE}/engagement`, { token, body });
    await call(tb().origin, 'PUT', `/api/notes/${ADA_NOTE}/read-state`, { token, body: { readState: 'unread' } });
    assert.equal((await patch({ activeTimeDeltaMs: 4000, scrollDepth: 0.2 })).status, 204);
    assert.equal((await call(tb().origin, 'GET', `/api/notes/${ADA_NOTE}`, { token })).body.readState, 'unread');
    assert.equal((await patch({ activeTimeDeltaMs: 9000, scrollDepth: 0.9, readState: 'read' })).status, 204);
    assert.equal((await call(tb().origin, 'GET', `/api/notes/${ADA_NOTE}`, { token })).body.readState, 'read');
    const log = await call(tb().origin, 'GET', `/__testbed/engagement?noteId=${ADA_NOTE}`);
    assert.deepEqual(
      log.body.reports.map((r: { activeTimeDeltaMs: number; readState: string | null }) => [r.activeTimeDeltaMs, r.readState]),
      [[4000, null], [9000, 'read']],
    );
  });

  it('refuses malformed reports and other accounts\' notes', async () => {
    const cases: [unknown, number][] = [
      [{ activeTimeDeltaMs: 1.5, scrollDepth: 0 }, 400],
      [{ activeTimeDeltaMs: -1, scrollDepth: 0 }, 400],
      [{ activeTimeDeltaMs: 10, scrollDepth: 2 }, 400],
      [{ activeTimeDeltaMs: 10, scrollDepth: 0, readState: 'unread' }, 400],
    ];
    for (const [body, status] of cases) {
      assert.equal((await call(tb().origin, 'PATCH', `/api/notes/${ADA_NOTE}/engagement`, { token, body })).status, status, JSON.stringify(body));
    }
    const body = { activeTimeDeltaMs: 10, scrollDepth: 0 };
    assert.equal((await call(tb().origin, 'PATCH', `/api/notes/${GRACE_NOTE}/engagement`, { token, body })).status, 404);
  });
});
