// The feedback service behind the help panel, under /api/public/{project}/: settings, tickets with comments and
// upvotes, the roadmap, the changelog and screenshot uploads. State is kept in memory for the life of the testbed.
// /__testbed/feedback/… lets tests read what arrived and post the team's replies.
import { randomBytes, randomUUID } from 'node:crypto';
import type { Context } from '../context.ts';
import { HttpError, reply, type Ctx, type Router } from '../http.ts';

const PROJECT = 'wexly';
const TYPES = ['bug', 'feature', 'improvement', 'question'];

interface Comment {
  id: string;
  ticketId: string;
  authorName: string | null;
  authorEmail: string | null;
  authorAvatarUrl: string | null;
  content: string;
  isOfficial: boolean;
  createdAt: string;
}

interface Ticket {
  id: string;
  title: string;
  description: string | null;
  status: 'open' | 'planned' | 'in-progress' | 'completed' | 'closed';
  type: string;
  upvoteCount: number;
  comments: Comment[];
  voters: Set<string>;
  /** What the widget sent besides the fields above, kept for tests. */
  received: Record<string, unknown> | null;
  attachmentToken: string | null;
  attachments: { name: string; type: string; size: number }[];
  attachmentMetadata: unknown;
}

function seed(now: number): { tickets: Map<string, Ticket>; changelog: unknown[] } {
  const tickets = new Map<string, Ticket>();
  const add = (title: string, status: Ticket['status'], type: string, upvotes: number, description: string) => {
    const id = randomUUID();
    tickets.set(id, {
      id, title, description, status, type, upvoteCount: upvotes, comments: [], voters: new Set(), received: null,
      attachmentToken: null, attachments: [], attachmentMetadata: null,
    });
  };
  add('Dark mode for shared pages', 'open', 'feature', 12, 'Shared notes should follow the reader\'s theme.');
  add('Export a whole project as Markdown', 'planned', 'feature', 31, 'One archive with every note and folder.');
  add('Faster search in big notebooks', 'in-progress', 'improvement', 18, 'Search should stay instant past 10,000 notes.');
  add('Tables keep their column widths', 'completed', 'bug', 7, 'Column widths were lost after a reload.');
  add('Keyboard shortcut for the command palette', 'completed', 'feature', 22, 'Mod+K opens the palette.');
  const day = 86_400_000;
  const changelog = [
    { id: 'cl-3', title: 'Diagrams in notes', description: 'Write a diagram as text and see it drawn.', category: 'new', createdAt: new Date(now - 2 * day).toISOString() },
    { id: 'cl-2', title: 'Quicker offline search', description: 'Local search answers in a few milliseconds.', category: 'improved', createdAt: new Date(now - 9 * day).toISOString() },
    { id: 'cl-1', title: 'Pinned notes stay on top after a sync', description: null, category: 'fixed', createdAt: new Date(now - 20 * day).toISOString() },
  ];
  return { tickets, changelog };
}

const publicTicket = (t: Ticket) => ({
  id: t.id, title: t.title, description: t.description, status: t.status, type: t.type, upvoteCount: t.upvoteCount,
  comments: t.comments,
});

function text(v: unknown, max: number): string | null {
  return typeof v === 'string' && v.trim() ? v.trim().slice(0, max) : null;
}

export function feedbackRoutes(tb: Context, router: Router): void {
  let state = seed(tb.now());
  const base = `/api/public/${PROJECT}`;
  const ticketOf = (c: Ctx) => {
    const t = state.tickets.get(c.params.id);
    if (!t) throw new HttpError(404, 'not_found', 'No such ticket');
    return t;
  };

  router.get(`${base}/settings`, () => ({
    name: 'Wexly',
    welcomeText: null,
    accentColor: '#6d5ef5',
    launcherStyle: 'tab',
    widgetPosition: 'right',
    attachmentsMax: 5,
    latestChangelogAt: (state.changelog[0] as { createdAt: string }).createdAt,
  }));

  router.get(`${base}/tickets`, (c) => {
    const q = (c.query.get('search') ?? '').trim().toLowerCase();
    const type = c.query.get('type');
    const status = c.query.get('status');
    const limit = Math.min(50, Math.max(1, Number(c.query.get('limit') ?? 20) || 20));
    const page = Math.max(1, Number(c.query.get('page') ?? 1) || 1);
    const all = [...state.tickets.values()]
      .filter((t) => !q || t.title.toLowerCase().includes(q) || (t.description ?? '').toLowerCase().includes(q))
      .filter((t) => (!type || t.type === type) && (!status || t.status === status))
      .sort((a, b) => b.upvoteCount - a.upvoteCount);
    return { data: all.slice((page - 1) * limit, page * limit).map(publicTicket), total: all.length };
  });

  router.get(`${base}/roadmap`, () => {
    const by = (s: Ticket['status']) => [...state.tickets.values()].filter((t) => t.status === s).map(publicTicket);
    return { underReview: by('open'), planned: by('planned'), inProgress: by('in-progress'), shipped: by('completed') };
  });

  router.get(`${base}/tickets/:id`, (c) => publicTicket(ticketOf(c)));

  router.post(`${base}/tickets`, async (c) => {
    const body = await c.json();
    const title = text(body.title, 200);
    if (!title) throw new HttpError(400, 'invalid_request', 'title is required');
    const type = typeof body.type === 'string' && TYPES.includes(body.type) ? body.type : 'feature';
    const id = randomUUID();
    const count = Number(body.attachmentCount ?? 0);
    const token = count > 0 ? randomBytes(16).toString('base64url') : null;
    state.tickets.set(id, {
      id, title, description: text(body.description, 10_000), status: 'open', type, upvoteCount: 0, comments: [],
      voters: new Set(), received: body, attachmentToken: token, attachments: [], attachmentMetadata: null,
    });
    return reply(201, { id, title, attachmentToken: token });
  });

  router.post(`${base}/tickets/:id/upvote`, async (c) => {
    const t = ticketOf(c);
    const body = await c.json();
    const voter = text(body.visitorId, 100);
    if (!voter) throw new HttpError(400, 'invalid_request', 'visitorId is required');
    if (t.voters.has(voter)) t.voters.delete(voter);
    else t.voters.add(voter);
    t.upvoteCount = Math.max(0, t.upvoteCount + (t.voters.has(voter) ? 1 : -1));
    return { upvoted: t.voters.has(voter), upvoteCount: t.upvoteCount };
  });

  router.post(`${base}/tickets/:id/comments`, async (c) => {
    const t = ticketOf(c);
    const body = await c.json();
    const content = text(body.content, 5_000);
    if (!content) throw new HttpError(400, 'invalid_request', 'content is required');
    const comment: Comment = {
      id: randomUUID(), ticketId: t.id, authorName: text(body.authorName, 200), authorEmail: text(body.authorEmail, 200),
      authorAvatarUrl: null, content, isOfficial: false, createdAt: new Date(tb.now()).toISOString(),
    };
    t.comments.push(comment);
    return reply(201, comment);
  });

  router.get(`${base}/changelog`, () => state.changelog);

  router.post(`${base}/tickets/:id/attachments`, async (c) => {
    const t = ticketOf(c);
    const token = c.req.headers['x-quillbox-attachment-token'];
    if (!t.attachmentToken || token !== t.attachmentToken) throw new HttpError(403, 'forbidden', 'Wrong or missing attachment token');
    const type = c.req.headers['content-type'] ?? '';
    if (!/^multipart\/form-data/i.test(type)) throw new HttpError(415, 'unsupported_media_type', 'A multipart form is expected');
    let form: FormData;
    try {
      form = await new Request('http://testbed.invalid/', { method: 'POST', headers: { 'content-type': type }, body: new Uint8Array(await c.body()) }).formData();
    } catch {
      throw new HttpError(400, 'invalid_request', 'Unreadable multipart form');
    }
    const files = form.getAll('files').filter((f): f is File => typeof f !== 'string');
    let metadata: unknown = null;
    try {
      metadata = JSON.parse(String(form.get('metadata') ?? 'null'));
    } catch {
      metadata = null;
    }
    const accepted = files.filter((f) => f.size > 0 && /^image\//.test(f.type || 'image/webp'));
    t.attachments.push(...accepted.map((f) => ({ name: f.name, type: f.type, size: f.size })));
    t.attachmentMetadata = metadata;
    return { uploaded: accepted.length, failed: files.length - accepted.length };
  });

  // Test hooks.
  router.get('/__testbed/feedback/tickets', () =>
    [...state.tickets.values()].map((t) => ({ ...publicTicket(t), received: t.received, attachments: t.attachments, attachmentMetadata: t.attachmentMetadata })),
  );
  router.post('/__testbed/feedback/tickets/:id/reply', async (c) => {
    const t = ticketOf(c);
    const body = await c.json();
    const comment: Comment = {
      id: randomUUID(), ticketId: t.id, authorName: text(body.authorName, 200) ?? 'Wexly team', authorEmail: null,
      authorAvatarUrl: null, content: text(body.content, 5_000) ?? 'Thanks, we are on it.', isOfficial: true,
      createdAt: new Date(tb.now()).toISOString(),
    };
    t.comments.push(comment);
    return reply(201, comment);
  });
  router.post('/__testbed/feedback/reset', () => {
    state = seed(tb.now());
    return reply(204, null);
  });
}
