// What the notes workspace asks for around the list: pending share claims and a note's team engagement.
import { authenticate } from '../auth.ts';
import type { Context } from '../context.ts';
import type { Ctx, Router } from '../http.ts';
import { ownNote } from './records.ts';

export function workspacePanelRoutes(tb: Context, r: Router): void {
  const me = (c: Ctx) => authenticate(tb, c);

  // Invitations to an address become shares once its owner signs in; nobody here is invited yet.
  r.post('/api/shares/claim', async (c) => {
    me(c);
    await c.json();
    return [];
  });

  // Nobody else reads the caller's notes here, so the team is the owner alone.
  r.get('/api/notes/:id/team-engagement', (c) => {
    const caller = me(c);
    const n = ownNote(tb, caller, c.params.id);
    const u = caller.user;
    const read = n.read_state === 'read' ? 1 : 0;
    return {
      summary: { read, total: 1 },
      members: [
        {
          userId: u.id,
          userName: `${u.first_name} ${u.last_name}`.trim() || u.email,
          readState: n.read_state,
          lastOpenedAt: n.read_at === null ? null : tb.iso(n.read_at),
          openCount: n.read_at === null ? 0 : 1,
          totalActiveTimeMs: 0,
        },
      ],
    };
  });
}
