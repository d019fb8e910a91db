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

  it('carries the reader\'s own engagement on the whole note: each fetch is an opening, reports add the time', async () => {
    const get = async () => (await call(tb().origin, 'GET', `/api/notes/${ADA_NOTE}`, { token })).body;
    const before = (await call(tb().origin, 'GET', '/api/notes', { token })).body.find((n: { id: string }) => n.id === ADA_NOTE);
    assert.ok(before && !('engagement' in before), 'list rows carry no engagement');

    const first = await get();
    assert.equal(first.engagement.openCount, 1);
    assert.equal(first.engagement.totalActiveTimeMs, 0);
    assert.equal(first.engagement.firstOpenedAt, first.engagement.lastOpenedAt);
    await call(tb().origin, 'PATCH', `/api/notes/${ADA_NOTE}/engagement`, { token, body: { activeTimeDeltaMs: 4000, scrollDepth: 0.5 } });
    await call(tb().origin, 'PATCH', `/api/notes/${ADA_NOTE}/engagement`, { token, body: { activeTimeDeltaMs: 2500, scrollDepth: 1, readState: 'read' } });
    const second = await get();
    const { firstOpenedAt, lastOpenedAt, ...rest } = second.engagement;
    assert.deepEqual(rest, { totalActiveTimeMs: 6500, openCount: 2, readState: 'read' });
    assert.equal(firstOpenedAt, first.engagement.firstOpenedAt);
    assert.ok(Date.parse(lastOpenedAt) >= Date.parse(first.engagement.lastOpenedAt));

    // Answers of changes carry the same record; another account's reading is its own.
    const pinned = (await call(tb().origin, 'PUT', `/api/notes/${ADA_NOTE}/pin`, { token })).body;
    assert.equal(pinned.engagement.openCount, 2);
    const grace = (await tb().signIn('grace@wexly.test')).access_token;
    assert.equal((await call(tb().origin, 'GET', `/api/notes/${GRACE_NOTE}`, { token: grace })).body.engagement.openCount, 1);

    // A report for a note opened from the app's own copy, never fetched, is its opening.
    await call(tb().origin, 'DELETE', '/__testbed/engagement');
    await call(tb().origin, 'PATCH', `/api/notes/${ADA_NOTE}/engagement`, { token, body: { activeTimeDeltaMs: 3000, scrollDepth: 0 } });
    const pin = (await call(tb().origin, 'PUT', `/api/notes/${ADA_NOTE}/pin`, { token })).body;
    assert.deepEqual([pin.engagement.openCount, pin.engagement.totalActiveTimeMs], [1, 3000]);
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
