// Projects with their folders, preferences and notifications.
import { randomUUID } from 'node:crypto';
import { authenticate } from '../auth.ts';
import type { Context } from '../context.ts';
import { nextSeq } from '../db.ts';
import { bool, HttpError, oneOf, reply, str, type Ctx, type Router } from '../http.ts';
import { folderRecord, ownFolder, ownProject, type FolderRow, type ProjectRow } from './records.ts';

export const JOURNAL_ICON = '__journal__';
const MAX_NAME = 200;

const PREFERENCE_DEFAULTS = {
  theme: 'system',
  accentColor: 'terracotta',
  editorFontSize: 16,
  readingFont: 'sans',
  contentWidth: 'medium',
  showLineNumbers: false,
  wideTables: false,
};
type Preferences = typeof PREFERENCE_DEFAULTS;

function projectRecord(tb: Context, p: ProjectRow) {
  const folders = tb.db
    .prepare('SELECT * FROM folders WHERE project_id = ? AND deleted_at IS NULL ORDER BY sort_order, created_at')
    .all(p.id) as FolderRow[];
  return {
    id: p.id,
    name: p.name,
    color: p.color,
    description: p.description,
    icon: p.icon,
    template: p.template,
    folders: folders.map((f) => folderRecord(tb, f)),
    sortOrder: p.sort_order,
    permission: 'owner',
    role: 'admin',
    createdAt: tb.iso(p.created_at),
    updatedAt: tb.iso(p.updated_at),
  };
}

/** Unfiles the notes a removed folder or project held; they stay the caller's notes. */
function unfile(tb: Context, where: string, id: string, writer: string) {
  const rows = tb.db.prepare(`SELECT id FROM notes WHERE ${where} = ? AND deleted_at IS NULL`).all(id) as Array<{ id: string }>;
  const clear = where === 'project_id' ? 'folder_id = NULL, project_id = NULL' : 'folder_id = NULL';
  for (const n of rows) {
    tb.db.prepare(`UPDATE notes SET ${clear}, seq = ?, writer = ?, updated_at = ? WHERE id = ?`).run(nextSeq(tb.db), writer, tb.now(), n.id);
  }
}

function removeFolder(tb: Context, f: FolderRow, writer: string) {
  tb.db.prepare('UPDATE folders SET deleted_at = ?, updated_at = ?, seq = ?, writer = ? WHERE id = ?').run(tb.now(), tb.now(), nextSeq(tb.db), writer, f.id);
  unfile(tb, 'folder_id', f.id, writer);
}

function readPreferences(tb: Context, userId: string): Preferences {
  const row = tb.db.prepare('SELECT data FROM preferences WHERE user_id = ?').get(userId) as { data: string } | undefined;
  return { ...PREFERENCE_DEFAULTS, ...(row ? JSON.parse(row.data) : {}) };
}

function checkPreferences(b: Record<string, unknown>): Partial<Preferences> {
  const out: Partial<Preferences> = {};
  if ('theme' in b) out.theme = oneOf(b.theme, 'theme', ['system', 'light', 'dark'], false)!;
  if ('accentColor' in b) out.accentColor = str(b, 'accentColor', { required: true, max: 40 })!;
  if ('editorFontSize' in b) {
    const v = b.editorFontSize;
    if (typeof v !== 'number' || !Number.isFinite(v) || v < 8 || v > 48) {
      throw new HttpError(400, 'invalid_request', 'editorFontSize must be a number from 8 to 48');
    }
    out.editorFontSize = v;
  }
  if ('readingFont' in b) out.readingFont = oneOf(b.readingFont, 'readingFont', ['sans', 'serif'], false)!;
  if ('contentWidth' in b) out.contentWidth = oneOf(b.contentWidth, 'contentWidth', ['narrow', 'medium', 'wide'], false)!;
  if ('showLineNumbers' in b) out.showLineNumbers = bool(b, 'showLineNumbers', true)!;
  if ('wideTables' in b) out.wideTables = bool(b, 'wideTables', true)!;
  return out;
}

export function workspaceRoutes(tb: Context, r: Router): void {
  const me = (c: Ctx) => authenticate(tb, c);

  r.get('/api/projects', (c) => {
    const caller = me(c);
    const rows = tb.db.prepare('SELECT * FROM projects WHERE user_id = ? ORDER BY sort_order, created_at').all(caller.user.id) as ProjectRow[];
    return rows.map((p) => projectRecord(tb, p));
  });

  r.post('/api/projects', async (c) => {
    const caller = me(c);
    const b = await c.json();
    const name = str(b, 'name', { required: true, max: MAX_NAME })!.trim();
    if (!name) throw new HttpError(400, 'invalid_request', 'name must not be empty');
    const icon = str(b, 'icon', { max: 100 }) ?? null;
    if (icon === JOURNAL_ICON) {
      // One journal per account: asking again answers the existing one.
      const existing = tb.db.prepare('SELECT * FROM projects WHERE user_id = ? AND icon = ?').get(caller.user.id, JOURNAL_ICON) as ProjectRow | undefined;
      if (existing) return projectRecord(tb, existing);
    }
    const id = randomUUID();
    const now = tb.now();
    const order = (tb.db.prepare('SELECT COALESCE(MAX(sort_order), -1) + 1 AS n FROM projects WHERE user_id = ?').get(caller.user.id) as { n: number }).n;
    tb.db
      .prepare(
        `INSERT INTO projects(id, user_id, name, color, description, icon, template, sort_order, created_at, updated_at)
         VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
      )
      .run(id, caller.user.id, name, str(b, 'color', { max: 40 }) ?? null, str(b, 'description', { max: 2000 }) ?? null,
        icon, str(b, 'template', { max: 100 }) ?? null, order, now, now);
    return reply(201, projectRecord(tb, ownProject(tb, caller, id)));
  });

  r.put('/api/projects/:id', async (c) => {
    const caller = me(c);
    const p = ownProject(tb, caller, c.params.id);
    const b = await c.json();
    const next = { ...p };
    if ('name' in b) {
      next.name = str(b, 'name', { required: true, max: MAX_NAME })!.trim();
      if (!next.name) throw new HttpError(400, 'invalid_request', 'name must not be empty');
    }
    if ('color' in b) next.color = str(b, 'color', { max: 40 }) ?? null;
    if ('description' in b) next.description = str(b, 'description', { max: 2000 }) ?? null;
    if ('icon' in b) next.icon = str(b, 'icon', { max: 100 }) ?? null;
    if ('sortOrder' in b) {
      if (!Number.isInteger(b.sortOrder)) throw new HttpError(400, 'invalid_request', 'sortOrder must be an integer');
      next.sort_order = b.sortOrder as number;
    }
    tb.db
      .prepare('UPDATE projects SET name = ?, color = ?, description = ?, icon = ?, sort_order = ?, updated_at = ? WHERE id = ?')
      .run(next.name, next.color, next.description, next.icon, next.sort_order, tb.now(), p.id);
    return projectRecord(tb, ownProject(tb, caller, p.id));
  });

  r.delete('/api/projects/:id', (c) => {
    const caller = me(c);
    const p = ownProject(tb, caller, c.params.id);
    tb.db.transaction(() => {
      const folders = tb.db.prepare('SELECT * FROM folders WHERE project_id = ? AND deleted_at IS NULL').all(p.id) as FolderRow[];
      for (const f of folders) removeFolder(tb, f, caller.writer);
      unfile(tb, 'project_id', p.id, caller.writer);
      tb.db.prepare('DELETE FROM projects WHERE id = ?').run(p.id);
    })();
    return { success: true };
  });

  r.post('/api/folders', async (c) => {
    const caller = me(c);
    const b = await c.json();
    const project = ownProject(tb, caller, str(b, 'projectId', { required: true })!);
    const name = str(b, 'name', { required: true, max: MAX_NAME })!.trim();
    if (!name) throw new HttpError(400, 'invalid_request', 'name must not be empty');
    const id = randomUUID();
    const now = tb.now();
    const order = (tb.db.prepare('SELECT COALESCE(MAX(sort_order), -1) + 1 AS n FROM folders WHERE project_id = ?').get(project.id) as { n: number }).n;
    tb.db
      .prepare(
        `INSERT INTO folders(id, user_id, project_id, name, sort_order, created_at, updated_at, seq, writer)
         VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)`,
      )
      .run(id, caller.user.id, project.id, name, order, now, now, nextSeq(tb.db), caller.writer);
    return reply(201, folderRecord(tb, ownFolder(tb, caller, id)));
  });

  r.put('/api/folders/:id', async (c) => {
    const caller = me(c);
    const f = ownFolder(tb, caller, c.params.id);
    const b = await c.json();
    const next = { ...f };
    if ('name' in b) {
      next.name = str(b, 'name', { required: true, max: MAX_NAME })!.trim();
      if (!next.name) throw new HttpError(400, 'invalid_request', 'name must not be empty');
    }
    if ('projectId' in b) next.project_id = ownProject(tb, caller, str(b, 'projectId', { required: true })!).id;
    if ('sortOrder' in b) {
      if (!Number.isInteger(b.sortOrder)) throw new HttpError(400, 'invalid_request', 'sortOrder must be an integer');
      next.sort_order = b.sortOrder as number;
    }
    tb.db
      .prepare('UPDATE folders SET name = ?, project_id = ?, sort_order = ?, updated_at = ?, seq = ?, writer = ? WHERE id = ?')
      .run(next.name, next.project_id, next.sort_order, tb.now(), nextSeq(tb.db), caller.writer, f.id);
    if (next.project_id !== f.project_id) {
      tb.db.prepare('UPDATE notes SET project_id = ? WHERE folder_id = ?').run(next.project_id, f.id);
    }
    return folderRecord(tb, ownFolder(tb, caller, f.id));
  });

  r.delete('/api/folders/:id', (c) => {
    const caller = me(c);
    const f = ownFolder(tb, caller, c.params.id);
    tb.db.transaction(() => removeFolder(tb, f, caller.writer))();
    return { success: true };
  });

  r.get('/api/preferences', (c) => readPreferences(tb, me(c).user.id));

  r.put('/api/preferences', async (c) => {
    const caller = me(c);
    const merged = { ...readPreferences(tb, caller.user.id), ...checkPreferences(await c.json()) };
    tb.db.prepare('INSERT OR REPLACE INTO preferences(user_id, data) VALUES (?, ?)').run(caller.user.id, JSON.stringify(merged));
    return merged;
  });

  r.get('/api/notifications', (c) => {
    const caller = me(c);
    const rows = tb.db.prepare('SELECT * FROM notifications WHERE user_id = ? ORDER BY created_at DESC').all(caller.user.id) as Array<{
      id: string; type: string; message: string; is_read: number; created_at: number;
    }>;
    return rows.map((n) => ({ id: n.id, type: n.type, message: n.message, isRead: !!n.is_read, createdAt: tb.iso(n.created_at) }));
  });

  r.get('/api/notifications/count', (c) => {
    const caller = me(c);
    const row = tb.db.prepare('SELECT COUNT(*) AS n FROM notifications WHERE user_id = ? AND is_read = 0').get(caller.user.id) as { n: number };
    return { unread: row.n };
  });

  r.put('/api/notifications/read', async (c) => {
    const caller = me(c);
    const id = str(await c.json(), 'notificationId', { required: true })!;
    const res = tb.db.prepare('UPDATE notifications SET is_read = 1 WHERE id = ? AND user_id = ?').run(id, caller.user.id);
    if (!res.changes) throw new HttpError(404, 'not_found', 'Notification not found');
    return { success: true };
  });

  r.put('/api/notifications/read-all', async (c) => {
    const caller = me(c);
    await c.json();
    tb.db.prepare('UPDATE notifications SET is_read = 1 WHERE user_id = ?').run(caller.user.id);
    return { success: true };
  });
}
