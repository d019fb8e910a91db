// Sharing and API access: note and project shares, e-mail invitations and their public links, the notes shared
// with the caller, role permissions per project, personal and project API tokens, published notes and the
// service-origin consent that lets an outside application act on an account.
import { randomUUID } from 'node:crypto';
import { authenticate, browserSession, checkCsrf, type Caller } from '../auth.ts';
import type { Context } from '../context.ts';
import { HttpError, idList, oneOf, reply, str, type Ctx, type Router } from '../http.ts';
import { randomToken, sha256, type UserRow } from '../tokens.ts';
import { displayName, getNote, ownNote, ownProject, preview } from './records.ts';

const SCHEMA = `
CREATE TABLE IF NOT EXISTS note_shares (
  id TEXT PRIMARY KEY, note_id TEXT NOT NULL, user_id TEXT NOT NULL, permission TEXT NOT NULL, created_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS share_invites (
  id TEXT PRIMARY KEY, token TEXT NOT NULL UNIQUE, note_id TEXT, project_id TEXT, owner_id TEXT NOT NULL,
  email TEXT NOT NULL, permission TEXT NOT NULL, status TEXT NOT NULL, expires_at INTEGER, created_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS project_shares (
  id TEXT PRIMARY KEY, project_id TEXT NOT NULL, user_id TEXT NOT NULL, role TEXT NOT NULL, created_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS project_roles (project_id TEXT NOT NULL, role TEXT NOT NULL, permissions TEXT NOT NULL,
  PRIMARY KEY (project_id, role));
CREATE TABLE IF NOT EXISTS api_tokens (
  id TEXT PRIMARY KEY, user_id TEXT NOT NULL, name TEXT NOT NULL, prefix TEXT NOT NULL, hash TEXT NOT NULL,
  scopes TEXT NOT NULL, project_id TEXT, projects TEXT, expires_at INTEGER, last_used_at INTEGER, created_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS public_links (slug TEXT PRIMARY KEY, note_id TEXT NOT NULL, expires_at INTEGER);
-- A reset empties the companies last, and these go with them.
CREATE TRIGGER IF NOT EXISTS sharing_reset AFTER DELETE ON companies BEGIN
  DELETE FROM note_shares; DELETE FROM share_invites; DELETE FROM project_shares; DELETE FROM project_roles;
  DELETE FROM api_tokens; DELETE FROM public_links;
END;
`;

const PERMISSIONS = ['view', 'edit'] as const;
const ROLES = ['admin', 'editor', 'viewer'] as const;
const SCOPES = ['notes:read', 'notes:write', 'projects:read', 'projects:write', 'sharing:manage'] as const;
const FLAGS = [
  'canReadNotes', 'canCreateNotes', 'canEditNotes', 'canDeleteNotes', 'canPermanentlyDelete', 'canCreateFolders',
  'canEditFolders', 'canDeleteFolders', 'canManageShares', 'canEditSettings', 'canManageRoles',
] as const;
type Flags = Record<(typeof FLAGS)[number], boolean>;
const flags = (on: readonly string[]): Flags => Object.fromEntries(FLAGS.map((f) => [f, on.includes(f)])) as Flags;
const ROLE_DEFAULTS: Record<'editor' | 'viewer', Flags> = {
  editor: flags(['canReadNotes', 'canCreateNotes', 'canEditNotes', 'canDeleteNotes', 'canCreateFolders', 'canEditFolders']),
  viewer: flags(['canReadNotes']),
};

/** Outside applications allowed to ask for consent, with the callbacks they registered. */
export const OAUTH_CLIENTS: Record<string, { name: string; redirects: RegExp }> = {
  'wexly-mcp-demo': { name: 'Demo MCP Client', redirects: /^http:\/\/(127\.0\.0\.1|localhost)(:\d+)?\/callback$/ },
  'wexly-cli': { name: 'Wexly CLI', redirects: /^wexly-cli:\/\/callback$/ },
};

const EMAIL = /^[^\s@]+@[^\s@]+$/;
const email = (b: Record<string, unknown>) => {
  const e = (str(b, 'email', { required: true, max: 320 }) ?? '').trim().toLowerCase();
  if (!EMAIL.test(e)) throw new HttpError(400, 'invalid_request', 'Field email must be an e-mail address');
  return e;
};

interface NoteShareRow { id: string; note_id: string; user_id: string; permission: string }
interface InviteRow {
  id: string; token: string; note_id: string | null; project_id: string | null; owner_id: string; email: string;
  permission: string; status: string; expires_at: number | null;
}
interface ProjectShareRow { id: string; project_id: string; user_id: string; role: string }
interface TokenRow {
  id: string; user_id: string; name: string; prefix: string; scopes: string; project_id: string | null;
  projects: string | null; last_used_at: number | null; created_at: number;
}

export function sharingRoutes(tb: Context, r: Router): void {
  tb.db.exec(SCHEMA);
  const db = tb.db;
  const me = (c: Ctx) => authenticate(tb, c);
  const user = (id: string) => db.prepare('SELECT * FROM users WHERE id = ?').get(id) as UserRow | undefined;
  const userByEmail = (e: string) => db.prepare('SELECT * FROM users WHERE lower(email) = ?').get(e) as UserRow | undefined;

  const noteShare = (s: NoteShareRow) => {
    const u = user(s.user_id);
    return {
      id: s.id, sharedWithUserId: s.user_id, userFirstName: u?.first_name ?? null, userLastName: u?.last_name ?? null,
      userName: u ? displayName(u) : null, userEmail: u?.email ?? null, permission: s.permission,
    };
  };
  const projectShare = (s: ProjectShareRow) => {
    const u = user(s.user_id);
    return {
      id: s.id, userFirstName: u?.first_name ?? null, userLastName: u?.last_name ?? null, userName: u ? displayName(u) : null,
      userEmail: u?.email ?? null, role: s.role, permission: s.role === 'viewer' ? 'view' : 'edit',
    };
  };
  const inviteRecord = (i: InviteRow) => ({ id: i.id, invitedEmail: i.email });
  const shareOf = (caller: Caller, id: string) => {
    const s = db.prepare('SELECT * FROM note_shares WHERE id = ?').get(id) as NoteShareRow | undefined;
    if (!s || getNote(tb, s.note_id)?.user_id !== caller.user.id) throw new HttpError(404, 'not_found', 'Share not found');
    return s;
  };
  const addNoteShare = (noteId: string, userId: string, permission: string) => {
    const id = randomUUID();
    db.prepare('INSERT INTO note_shares(id, note_id, user_id, permission, created_at) VALUES (?, ?, ?, ?, ?)')
      .run(id, noteId, userId, permission, tb.now());
    return db.prepare('SELECT * FROM note_shares WHERE id = ?').get(id) as NoteShareRow;
  };
  const addProjectShare = (projectId: string, userId: string, role: string) => {
    const id = randomUUID();
    db.prepare('INSERT INTO project_shares(id, project_id, user_id, role, created_at) VALUES (?, ?, ?, ?, ?)')
      .run(id, projectId, userId, role, tb.now());
    return db.prepare('SELECT * FROM project_shares WHERE id = ?').get(id) as ProjectShareRow;
  };
  /** A pending invitation for the address, refreshed when one exists, so that one address has one row. */
  const invite = (owner: Caller, target: { note?: string; project?: string }, to: string, permission: string) => {
    const col = target.note ? 'note_id' : 'project_id';
    const key = target.note ?? target.project!;
    const old = db.prepare(`SELECT * FROM share_invites WHERE ${col} = ? AND email = ? AND status = 'pending'`).get(key, to) as
      InviteRow | undefined;
    if (old) {
      db.prepare('UPDATE share_invites SET permission = ? WHERE id = ?').run(permission, old.id);
      return { ...old, permission };
    }
    const row = {
      id: randomUUID(), token: randomToken(24), note_id: target.note ?? null, project_id: target.project ?? null,
      owner_id: owner.user.id, email: to, permission, status: 'pending', expires_at: null,
    };
    db.prepare(
      `INSERT INTO share_invites(id, token, note_id, project_id, owner_id, email, permission, status, expires_at, created_at)
       VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    ).run(row.id, row.token, row.note_id, row.project_id, row.owner_id, to, permission, row.status, null, tb.now());
    return row as InviteRow;
  };

  // --- note shares
  r.get('/api/shares/note/:noteId', (c) => {
    const n = ownNote(tb, me(c), c.params.noteId);
    return (db.prepare('SELECT * FROM note_shares WHERE note_id = ? ORDER BY created_at').all(n.id) as NoteShareRow[]).map(noteShare);
  });
  r.post('/api/shares/note/:noteId', async (c) => {
    const caller = me(c);
    const n = ownNote(tb, caller, c.params.noteId);
    const b = await c.json();
    const target = user(str(b, 'userId', { required: true }) ?? '');
    if (!target || target.company_id !== caller.user.company_id || target.id === caller.user.id) {
      throw new HttpError(404, 'not_found', 'User not found');
    }
    const permission = oneOf(b.permission ?? 'view', 'permission', PERMISSIONS, false)!;
    if (db.prepare('SELECT 1 FROM note_shares WHERE note_id = ? AND user_id = ?').get(n.id, target.id)) {
      throw new HttpError(409, 'conflict', 'This note is already shared with this person');
    }
    return reply(201, noteShare(addNoteShare(n.id, target.id, permission)));
  });
  r.put('/api/shares/:shareId', async (c) => {
    const s = shareOf(me(c), c.params.shareId);
    const permission = oneOf((await c.json()).permission, 'permission', PERMISSIONS, false)!;
    db.prepare('UPDATE note_shares SET permission = ? WHERE id = ?').run(permission, s.id);
    return noteShare({ ...s, permission });
  });
  r.delete('/api/shares/:shareId', (c) => {
    db.prepare('DELETE FROM note_shares WHERE id = ?').run(shareOf(me(c), c.params.shareId).id);
    return reply(204, null);
  });
  r.get('/api/shares/note/:noteId/invites', (c) => {
    const n = ownNote(tb, me(c), c.params.noteId);
    return (db.prepare("SELECT * FROM share_invites WHERE note_id = ? AND status = 'pending' ORDER BY created_at").all(n.id) as
      InviteRow[]).map(inviteRecord);
  });
  r.post('/api/shares/note/:noteId/invite', async (c) => {
    const caller = me(c);
    const n = ownNote(tb, caller, c.params.noteId);
    const b = await c.json();
    const to = email(b);
    const permission = oneOf(b.permission ?? 'view', 'permission', PERMISSIONS, false)!;
    const known = userByEmail(to);
    if (known) {
      if (known.id === caller.user.id || db.prepare('SELECT 1 FROM note_shares WHERE note_id = ? AND user_id = ?').get(n.id, known.id)) {
        throw new HttpError(409, 'conflict', 'This person already has access');
      }
      return { type: 'direct', share: noteShare(addNoteShare(n.id, known.id, permission)) };
    }
    return { type: 'invite', invite: inviteRecord(invite(caller, { note: n.id }, to, permission)) };
  });
  r.delete('/api/shares/external/:inviteId', (c) => {
    const caller = me(c);
    const i = db.prepare('SELECT * FROM share_invites WHERE id = ? AND owner_id = ?').get(c.params.inviteId, caller.user.id);
    if (!i) throw new HttpError(404, 'not_found', 'Invitation not found');
    db.prepare('DELETE FROM share_invites WHERE id = ?').run(c.params.inviteId);
    return reply(204, null);
  });

  // Invitations sent to the caller's address become shares when they sign in.
  r.post('/api/shares/claim', async (c) => {
    const caller = me(c);
    await c.json();
    const pending = db.prepare("SELECT * FROM share_invites WHERE email = ? AND status = 'pending'").all(caller.user.email.toLowerCase()) as
      InviteRow[];
    const claimed: { noteTitle: string }[] = [];
    for (const i of pending) {
      db.prepare("UPDATE share_invites SET status = 'accepted' WHERE id = ?").run(i.id);
      if (i.note_id) {
        const n = getNote(tb, i.note_id);
        if (!n || db.prepare('SELECT 1 FROM note_shares WHERE note_id = ? AND user_id = ?').get(i.note_id, caller.user.id)) continue;
        addNoteShare(i.note_id, caller.user.id, i.permission);
        claimed.push({ noteTitle: n.title });
      } else if (i.project_id && !db.prepare('SELECT 1 FROM project_shares WHERE project_id = ? AND user_id = ?').get(i.project_id, caller.user.id)) {
        addProjectShare(i.project_id, caller.user.id, i.permission === 'edit' ? 'editor' : 'viewer');
      }
    }
    return claimed;
  });

  // --- notes shared with the caller
  const received = (caller: Caller, id?: string) => {
    const rows = db
      .prepare(
        `SELECT n.*, s.permission AS share_permission FROM note_shares s JOIN notes n ON n.id = s.note_id
         WHERE s.user_id = ? AND n.deleted_at IS NULL AND n.is_trashed = 0 ${id ? 'AND n.id = ?' : ''} ORDER BY n.updated_at DESC`,
      )
      .all(...(id ? [caller.user.id, id] : [caller.user.id])) as (ReturnType<typeof getNote> & { share_permission: string })[];
    return rows.map((n) => {
      const owner = user(n!.user_id);
      return {
        id: n!.id, title: n!.title, content: n!.content, preview: preview(n!.content), permission: n!.share_permission,
        ownerName: owner ? displayName(owner) : null, updatedAt: tb.iso(n!.updated_at),
      };
    });
  };
  r.get('/api/shares/received', (c) => received(me(c)));
  r.get('/api/shares/received/:id', (c) => {
    const [n] = received(me(c), c.params.id);
    if (!n) throw new HttpError(404, 'not_found', 'Note not found');
    return n;
  });
  r.put('/api/shares/received/:id', async (c) => {
    const caller = me(c);
    const [n] = received(caller, c.params.id);
    if (!n) throw new HttpError(404, 'not_found', 'Note not found');
    if (n.permission !== 'edit') throw new HttpError(403, 'forbidden', 'This note is shared for reading only');
    const b = await c.json();
    const title = str(b, 'title', { max: 500 }) ?? n.title;
    const content = str(b, 'content') ?? n.content;
    db.prepare('UPDATE notes SET title = ?, content = ?, updated_at = ?, last_edited_by_user_id = ?, last_edited_by_name = ? WHERE id = ?')
      .run(title, content, tb.now(), caller.user.id, displayName(caller.user), n.id);
    return received(caller, n.id)[0];
  });

  r.get('/api/users/search', (c) => {
    const caller = me(c);
    const q = `%${(c.query.get('q') ?? '').trim().toLowerCase()}%`;
    const rows = db
      .prepare(
        `SELECT * FROM users WHERE company_id = ? AND id != ?
         AND (lower(first_name || ' ' || last_name) LIKE ? OR lower(email) LIKE ?) ORDER BY first_name LIMIT 20`,
      )
      .all(caller.user.company_id, caller.user.id, q, q) as UserRow[];
    return rows.map((u) => ({ id: u.id, firstName: u.first_name, lastName: u.last_name, email: u.email }));
  });

  // --- project shares, invitations and roles
  const projectShareOf = (c: Ctx) => {
    const p = ownProject(tb, me(c), c.params.projectId);
    const s = db.prepare('SELECT * FROM project_shares WHERE id = ? AND project_id = ?').get(c.params.shareId, p.id) as
      ProjectShareRow | undefined;
    if (!s) throw new HttpError(404, 'not_found', 'Share not found');
    return s;
  };
  r.get('/api/projects/:projectId/shares', (c) => {
    const p = ownProject(tb, me(c), c.params.projectId);
    const owner = user(p.user_id)!;
    const shares = db.prepare('SELECT * FROM project_shares WHERE project_id = ? ORDER BY created_at').all(p.id) as ProjectShareRow[];
    return { shares: shares.map(projectShare), owner: { userName: displayName(owner), userEmail: owner.email } };
  });
  r.post('/api/projects/:projectId/shares', async (c) => {
    const caller = me(c);
    const p = ownProject(tb, caller, c.params.projectId);
    const b = await c.json();
    const target = user(str(b, 'userId', { required: true }) ?? '');
    if (!target || target.company_id !== caller.user.company_id || target.id === caller.user.id) {
      throw new HttpError(404, 'not_found', 'User not found');
    }
    const role = oneOf(b.role ?? 'viewer', 'role', ROLES, false)!;
    if (db.prepare('SELECT 1 FROM project_shares WHERE project_id = ? AND user_id = ?').get(p.id, target.id)) {
      throw new HttpError(409, 'conflict', 'This person is already a member');
    }
    return reply(201, projectShare(addProjectShare(p.id, target.id, role)));
  });
  r.put('/api/projects/:projectId/shares/:shareId', async (c) => {
    const s = projectShareOf(c);
    const role = oneOf((await c.json()).role, 'role', ROLES, false)!;
    db.prepare('UPDATE project_shares SET role = ? WHERE id = ?').run(role, s.id);
    return projectShare({ ...s, role });
  });
  r.delete('/api/projects/:projectId/shares/:shareId', (c) => {
    db.prepare('DELETE FROM project_shares WHERE id = ?').run(projectShareOf(c).id);
    return reply(204, null);
  });
  r.get('/api/projects/:projectId/invites', (c) => {
    const p = ownProject(tb, me(c), c.params.projectId);
    return (db.prepare("SELECT * FROM share_invites WHERE project_id = ? AND status = 'pending' ORDER BY created_at").all(p.id) as
      InviteRow[]).map(inviteRecord);
  });
  r.post('/api/projects/:projectId/invite', async (c) => {
    const caller = me(c);
    const p = ownProject(tb, caller, c.params.projectId);
    const b = await c.json();
    const to = email(b);
    const role = b.role === undefined ? null : oneOf(b.role, 'role', ROLES, false);
    const permission = oneOf(b.permission ?? 'view', 'permission', PERMISSIONS, false)!;
    const known = userByEmail(to);
    if (known) {
      if (known.id === caller.user.id || db.prepare('SELECT 1 FROM project_shares WHERE project_id = ? AND user_id = ?').get(p.id, known.id)) {
        throw new HttpError(409, 'conflict', 'This person already has access');
      }
      return { type: 'direct', share: projectShare(addProjectShare(p.id, known.id, role ?? (permission === 'edit' ? 'editor' : 'viewer'))) };
    }
    return { type: 'invite', invite: inviteRecord(invite(caller, { project: p.id }, to, permission)) };
  });
  const roleRecord = (projectId: string, role: 'editor' | 'viewer') => {
    const row = db.prepare('SELECT permissions FROM project_roles WHERE project_id = ? AND role = ?').get(projectId, role) as
      { permissions: string } | undefined;
    return { role, permissions: row ? (JSON.parse(row.permissions) as Flags) : ROLE_DEFAULTS[role], defaults: ROLE_DEFAULTS[role] };
  };
  r.get('/api/projects/:projectId/roles', (c) => {
    const p = ownProject(tb, me(c), c.params.projectId);
    return [roleRecord(p.id, 'editor'), roleRecord(p.id, 'viewer')];
  });
  r.put('/api/projects/:projectId/roles/:role', async (c) => {
    const p = ownProject(tb, me(c), c.params.projectId);
    const role = oneOf(c.params.role, 'role', ['editor', 'viewer'] as const, false)!;
    const b = await c.json();
    const set = Object.fromEntries(FLAGS.map((f) => [f, f === 'canReadNotes' ? true : b[f] === true])) as Flags;
    db.prepare('INSERT OR REPLACE INTO project_roles(project_id, role, permissions) VALUES (?, ?, ?)').run(p.id, role, JSON.stringify(set));
    return roleRecord(p.id, role);
  });

  // --- API tokens: the secret is answered once and only its hash is kept
  const tokenRecord = (t: TokenRow) => ({
    id: t.id, name: t.name, tokenPrefix: t.prefix, scopes: JSON.parse(t.scopes) as string[], projectId: t.project_id,
    accessibleProjectIds: t.projects ? (JSON.parse(t.projects) as string[]) : [], lastUsedAt: tb.iso(t.last_used_at),
    createdAt: tb.iso(t.created_at),
  });
  r.get('/api/tokens', (c) => {
    const caller = me(c);
    const project = c.query.get('projectId');
    const rows = (project
      ? db.prepare('SELECT * FROM api_tokens WHERE user_id = ? AND project_id = ? ORDER BY created_at DESC').all(caller.user.id, project)
      : db.prepare('SELECT * FROM api_tokens WHERE user_id = ? ORDER BY created_at DESC').all(caller.user.id)) as TokenRow[];
    return rows.map(tokenRecord);
  });
  r.post('/api/tokens', async (c) => {
    const caller = me(c);
    const b = await c.json();
    const name = (str(b, 'name', { required: true, max: 100 }) ?? '').trim();
    if (!name) throw new HttpError(400, 'invalid_request', 'Field name must not be empty');
    const scopes = idList(b, 'scopes', 10);
    if (!scopes.length || scopes.some((s) => !(SCOPES as readonly string[]).includes(s))) {
      throw new HttpError(400, 'invalid_request', `Field scopes must hold some of ${SCOPES.join(', ')}`);
    }
    const days = b.expiresInDays;
    if (days !== null && days !== undefined && !(typeof days === 'number' && Number.isInteger(days) && days > 0 && days <= 3650)) {
      throw new HttpError(400, 'invalid_request', 'Field expiresInDays must be a number of days or null');
    }
    const projectId = str(b, 'projectId') ?? null;
    if (projectId) ownProject(tb, caller, projectId);
    const projects = b.accessibleProjectIds === null || b.accessibleProjectIds === undefined ? null : idList(b, 'accessibleProjectIds', 50);
    for (const id of projects ?? []) ownProject(tb, caller, id);
    const secret = `wxly_${randomToken(24)}`;
    const row: TokenRow = {
      id: randomUUID(), user_id: caller.user.id, name, prefix: secret.slice(0, 12), scopes: JSON.stringify(scopes),
      project_id: projectId, projects: projects?.length ? JSON.stringify(projects) : null, last_used_at: null, created_at: tb.now(),
    };
    db.prepare(
      `INSERT INTO api_tokens(id, user_id, name, prefix, hash, scopes, project_id, projects, expires_at, last_used_at, created_at)
       VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, NULL, ?)`,
    ).run(row.id, row.user_id, name, row.prefix, sha256(secret), row.scopes, projectId, row.projects,
      typeof days === 'number' ? tb.now() + days * 86_400_000 : null, row.created_at);
    return reply(201, { ...tokenRecord(row), token: secret });
  });
  r.delete('/api/tokens/:tokenId', (c) => {
    const caller = me(c);
    const done = db.prepare('DELETE FROM api_tokens WHERE id = ? AND user_id = ?').run(c.params.tokenId, caller.user.id);
    if (!done.changes) throw new HttpError(404, 'not_found', 'Token not found');
    return reply(204, null);
  });

  // --- public pages: no sign-in; cookies ride along, credentialed CORS is answered by the server for every route
  const inviteByToken = (token: string) => {
    const i = db.prepare('SELECT * FROM share_invites WHERE token = ? AND note_id IS NOT NULL').get(token) as InviteRow | undefined;
    if (!i || !getNote(tb, i.note_id!)) throw new HttpError(404, 'not_found', 'Share link not found');
    if (i.expires_at !== null && i.expires_at < tb.now()) throw new HttpError(410, 'gone', 'This share link has expired');
    return i;
  };
  r.get('/api/public/shared/:token', (c) => {
    const i = inviteByToken(c.params.token);
    const n = getNote(tb, i.note_id!)!;
    const owner = user(i.owner_id);
    return {
      invitedEmail: i.email, status: i.status, noteId: i.status === 'accepted' ? n.id : undefined, noteTitle: n.title,
      notePreview: n.content.slice(0, 280), sharerName: owner ? displayName(owner) : '',
    };
  });
  r.post('/api/public/shared/:token/accept', async (c) => {
    const i = inviteByToken(c.params.token);
    const b = await c.json();
    const first = (str(b, 'firstName', { max: 100 }) ?? '').trim();
    const last = (str(b, 'lastName', { max: 100 }) ?? '').trim();
    if (!first || !last) return reply(400, { statusMessage: 'First and last name are required.' });
    if (email(b) !== i.email) return reply(400, { statusMessage: 'This invitation was sent to another address.' });
    return userByEmail(i.email) ? { existingUser: true, needsVerification: false } : { existingUser: false, needsVerification: true };
  });
  r.get('/api/public/read/:slug', (c) => {
    const l = db.prepare('SELECT * FROM public_links WHERE slug = ?').get(c.params.slug) as
      { note_id: string; expires_at: number | null } | undefined;
    const n = l ? getNote(tb, l.note_id) : undefined;
    if (!l || !n || n.deleted_at !== null || n.is_trashed) throw new HttpError(404, 'not_found', 'Note not found');
    if (l.expires_at !== null && l.expires_at < tb.now()) throw new HttpError(410, 'gone', 'This link has expired');
    return { title: n.title, content: n.content };
  });

  // Test hooks: publish a note under a slug, leave an invitation pending, and read the link tokens sent to an address.
  r.post('/__testbed/public-links', async (c) => {
    const b = await c.json();
    const slug = str(b, 'slug', { required: true, max: 100 })!;
    const noteId = str(b, 'noteId', { required: true })!;
    const expiresAt = typeof b.expiresAt === 'number' ? b.expiresAt : null;
    db.prepare('INSERT OR REPLACE INTO public_links(slug, note_id, expires_at) VALUES (?, ?, ?)').run(slug, noteId, expiresAt);
    return reply(201, { slug });
  });
  // An invitation pending for any address, as if it had been sent before that address had an account.
  r.post('/__testbed/invites', async (c) => {
    const b = await c.json();
    const n = getNote(tb, str(b, 'noteId', { required: true })!);
    if (!n) throw new HttpError(404, 'not_found', 'Note not found');
    const owner = user(n.user_id)!;
    const row = invite({ user: owner, writer: 'testbed', via: 'bearer' } as Caller, { note: n.id }, email(b), oneOf(b.permission ?? 'view', 'permission', PERMISSIONS, false)!);
    return reply(201, { token: row.token });
  });
  r.get('/__testbed/invites', (c) => {
    const to = (c.query.get('email') ?? '').toLowerCase();
    return (db.prepare('SELECT token, note_id, project_id, status FROM share_invites WHERE email = ? ORDER BY created_at').all(to) as
      { token: string; note_id: string | null; project_id: string | null; status: string }[])
      .map((i) => ({ token: i.token, noteId: i.note_id, projectId: i.project_id, status: i.status }));
  });

  // --- consent: the signed-in account lets a registered application act on it
  const consent = async (c: Ctx, caller: Caller) => {
    const b = await c.json();
    const clientId = str(b, 'client_id', { required: true, max: 200 })!;
    const redirectUri = str(b, 'redirect_uri', { required: true, max: 2000 })!;
    const client = OAUTH_CLIENTS[clientId];
    if (!client || !client.redirects.test(redirectUri)) return reply(400, Buffer.from('Unknown application or callback address'), { 'Content-Type': 'text/plain; charset=utf-8' });
    const state = str(b, 'state', { max: 500 }) ?? '';
    const target = new URL(redirectUri);
    if (b.approved !== true) {
      target.searchParams.set('error', 'access_denied');
    } else {
      const projects = b.projectIds === undefined ? [] : idList(b, 'projectIds', 50);
      for (const id of projects) ownProject(tb, caller, id);
      target.searchParams.set('code', randomToken(24));
    }
    if (state) target.searchParams.set('state', state);
    return { redirect_url: target.toString(), client_name: client.name };
  };
  r.post('/oauth/authorize', (c) => consent(c, authenticate(tb, c)));
  r.post('/api/bff/oauth/authorize', (c) => {
    const s = browserSession(tb, c);
    if (!s) throw new HttpError(401, 'unauthorized', 'Not signed in');
    checkCsrf(c, s.csrf);
    return consent(c, authenticate(tb, c));
  });
  // What the consent page shows as the application's name: the registered one, never the caller's own text.
  r.get('/api/oauth/clients/:clientId', (c) => {
    me(c);
    const client = OAUTH_CLIENTS[c.params.clientId];
    if (!client) throw new HttpError(404, 'not_found', 'Unknown application');
    return { clientId: c.params.clientId, name: client.name };
  });
}
