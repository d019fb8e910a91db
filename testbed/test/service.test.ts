import assert from 'node:assert/strict';
import { beforeEach, describe, it } from 'node:test';
import { ADA_FOLDER, ADA_FOLDER_NOTE, ADA_NOTE, ADA_PROJECT, call, GRACE_NOTE, useSignedIn, type Client } from './support.ts';

describe('Wexly service', () => {
  const { tb, api, accounts } = useSignedIn();
  let ada: Client;
  let grace: Client;
  beforeEach(() => ({ ada, grace } = accounts()));

  it('answers the health probe without credentials', async () => {
    const res = await api().get('/api/health');
    assert.equal(res.status, 200);
  });

  it('lists, opens, edits and destroys notes', async () => {
    const list = await ada.get('/api/notes?sort=updated');
    assert.equal(list.status, 200);
    assert.deepEqual(list.body.map((n: { id: string }) => n.id).sort(), [ADA_NOTE, ADA_FOLDER_NOTE].sort());
    const summary = list.body.find((n: { id: string }) => n.id === ADA_FOLDER_NOTE);
    assert.equal(summary.content, undefined);
    assert.equal(summary.projectName, 'Demo project');
    assert.equal(summary.preview, 'The engine weaves algebraic patterns just as the loom weaves flowers and leaves.');
    assert.deepEqual(summary.owner, { firstName: 'Ada', lastName: 'Lovelace', email: 'ada@wexly.test', avatarUrl: null });
    assert.deepEqual((await ada.get(`/api/notes?sort=updated&folderId=${ADA_FOLDER}`)).body.map((n: { id: string }) => n.id), [ADA_FOLDER_NOTE]);

    const put = await ada.put(`/api/notes/${ADA_NOTE}`, { title: 'Renamed', content: 'one two three' });
    assert.equal(put.status, 200);
    const note = (await ada.get(`/api/notes/${ADA_NOTE}`)).body;
    assert.equal(note.title, 'Renamed');
    assert.equal(note.wordCount, 3);
    assert.equal(note.editSource, 'ui');
    assert.equal(note.lastEditedByName, 'Ada Lovelace');
    assert.ok(Date.parse(note.updatedAt) > Date.parse(note.createdAt) - 1);

    assert.equal((await ada.put(`/api/notes/${ADA_NOTE}`, { priority: 'high', tags: ['a'], curationStatus: 'reference', isCompiledTruth: true })).status, 200);
    const meta = (await ada.get(`/api/notes/${ADA_NOTE}`)).body;
    assert.deepEqual([meta.priority, meta.tags, meta.curationStatus, meta.isCompiledTruth], ['high', ['a'], 'reference', true]);

    assert.equal((await ada.put(`/api/notes/${ADA_NOTE}/pin`, {})).body.isPinned, true);
    assert.equal((await ada.put(`/api/notes/${ADA_NOTE}/pin`, {})).body.isPinned, false);
    assert.equal((await ada.put(`/api/notes/${ADA_NOTE}/read-state`, { readState: 'skimmed' })).status, 200);
    assert.equal((await ada.get(`/api/notes/${ADA_NOTE}`)).body.readState, 'skimmed');

    const copy = await ada.post(`/api/notes/${ADA_NOTE}/duplicate`, {});
    assert.notEqual(copy.body.id, ADA_NOTE);
    assert.equal(copy.body.content, 'one two three');

    assert.equal((await ada.delete(`/api/notes/${ADA_NOTE}/destroy`)).status, 200);
    assert.equal((await ada.get(`/api/notes/${ADA_NOTE}`)).status, 404);
  });

  it('keeps revisions of title and content changes', async () => {
    await ada.put(`/api/notes/${ADA_NOTE}`, { title: 'v2', content: 'second version' });
    const list = await ada.get(`/api/notes/${ADA_NOTE}/revisions`);
    assert.equal(list.status, 200);
    assert.ok(list.body.length >= 1);
    const [newest] = list.body;
    assert.deepEqual(Object.keys(newest).filter((k) => ['id', 'createdAt', 'editSource', 'editedByName', 'wordCount'].includes(k)).length, 5);
    const one = await ada.get(`/api/notes/${ADA_NOTE}/revisions/${newest.id}`);
    assert.deepEqual([one.body.title, one.body.content, one.body.wordCount], ['v2', 'second version', 2]);
    assert.equal((await ada.get(`/api/notes/${ADA_NOTE}/revisions/nope`)).status, 404);
  });

  it('runs the batch routes on the caller\'s notes only, all or nothing', async () => {
    const both = [ADA_NOTE, ADA_FOLDER_NOTE];
    assert.equal((await ada.put('/api/notes/batch-pin', { noteIds: both, isPinned: true })).status, 200);
    assert.equal((await ada.put('/api/notes/batch-read', { noteIds: both, readState: 'read' })).status, 200);
    assert.equal((await ada.put('/api/notes/batch-move', { noteIds: [ADA_NOTE], folderId: ADA_FOLDER, projectId: ADA_PROJECT })).status, 200);
    const moved = (await ada.get(`/api/notes/${ADA_NOTE}`)).body;
    assert.deepEqual([moved.isPinned, moved.folderId, moved.projectId], [true, ADA_FOLDER, ADA_PROJECT]);

    const mixed = await ada.post('/api/notes/batch-delete', { noteIds: [ADA_NOTE, GRACE_NOTE] });
    assert.equal(mixed.status, 404);
    assert.equal((await ada.get(`/api/notes/${ADA_NOTE}`)).body.isTrashed, false);
    assert.equal((await grace.get(`/api/notes/${GRACE_NOTE}`)).body.isTrashed, false);

    assert.equal((await ada.post('/api/notes/batch-delete', { noteIds: both })).status, 200);
    assert.equal((await ada.get('/api/notes?sort=updated')).body.length, 0);
    assert.equal((await ada.get('/api/notes?trashed=true')).body.length, 2);
  });

  it('imports files and makes the welcome note once, for an empty account', async () => {
    const imp = await ada.post('/api/notes/import', {
      files: [{ filename: 'plan.md', content: '# Plan' }, { filename: 'todo.txt', content: 'x' }], folderId: ADA_FOLDER,
    });
    assert.deepEqual(imp.body, { count: 2 });
    const titles = (await ada.get(`/api/notes?folderId=${ADA_FOLDER}`)).body.map((n: { title: string }) => n.title).sort();
    assert.deepEqual(titles, ['Analytical engine', 'plan', 'todo']);
    assert.deepEqual((await ada.post('/api/notes/welcome', {})).body, { created: false });

    await grace.delete(`/api/notes/${GRACE_NOTE}/destroy`);
    assert.deepEqual((await grace.post('/api/notes/welcome', {})).body, { created: true });
    assert.deepEqual((await grace.post('/api/notes/welcome', {})).body, { created: false });
    assert.equal((await grace.get('/api/notes')).body[0].title, 'Welcome to Wexly');
  });

  it('keeps one account away from another\'s notes', async () => {
    const attempts: Array<[string, Promise<{ status: number }>]> = [
      ['read', grace.get(`/api/notes/${ADA_NOTE}`)],
      ['change', grace.put(`/api/notes/${ADA_NOTE}`, { title: 'mine now' })],
      ['pin', grace.put(`/api/notes/${ADA_NOTE}/pin`, {})],
      ['read state', grace.put(`/api/notes/${ADA_NOTE}/read-state`, { readState: 'read' })],
      ['duplicate', grace.post(`/api/notes/${ADA_NOTE}/duplicate`, {})],
      ['revisions', grace.get(`/api/notes/${ADA_NOTE}/revisions`)],
      ['destroy', grace.delete(`/api/notes/${ADA_NOTE}/destroy`)],
      ['batch pin', grace.put('/api/notes/batch-pin', { noteIds: [ADA_NOTE], isPinned: true })],
      ['move into own folder', ada.put('/api/notes/batch-move', { noteIds: [ADA_NOTE], folderId: null, projectId: null }).then(() =>
        grace.put('/api/notes/batch-move', { noteIds: [ADA_NOTE], folderId: null, projectId: null }))],
      ['folder rename', grace.put(`/api/folders/${ADA_FOLDER}`, { name: 'x' })],
      ['project delete', grace.delete(`/api/projects/${ADA_PROJECT}`)],
      ['import into folder', grace.post('/api/notes/import', { files: [], folderId: ADA_FOLDER })],
    ];
    for (const [name, p] of attempts) assert.equal((await p).status, 404, name);
    const note = (await ada.get(`/api/notes/${ADA_NOTE}`)).body;
    assert.deepEqual([note.title, note.isPinned, note.readState], ['Getting started', false, 'read']);
    assert.equal((await grace.get('/api/notes')).body.some((n: { id: string }) => n.id === ADA_NOTE), false);
    const search = await grace.get('/api/notes/search?q=started');
    assert.deepEqual(search.body, []);
    assert.equal(search.headers.get('x-total-count'), '0');
  });

  it('searches with weighted fields, marked snippets, paging and X-Total-Count', async () => {
    await ada.post('/api/notes/import', {
      files: Array.from({ length: 5 }, (_, i) => ({ filename: `loom ${i}.md`, content: `pattern ${i}` })),
    });
    const res = await ada.get('/api/notes/search?q=loom&limit=2&offset=0&scope=deep');
    assert.equal(res.status, 200);
    assert.equal(res.headers.get('x-total-count'), '6');
    assert.equal(res.body.length, 2);
    // Title hits (weight 12) rank above the content hit of "Analytical engine".
    assert.deepEqual(res.body[0].matchedFields, ['title']);
    const last = await ada.get('/api/notes/search?q=loom&limit=2&offset=4');
    assert.equal(last.body.length, 2);
    const engine = last.body.find((h: { id: string }) => h.id === ADA_FOLDER_NOTE);
    assert.deepEqual(engine.matchedFields, ['content']);
    assert.equal(engine.folderName, 'Ideas');
    assert.match(engine.snippets[0].text, /the «loom» weaves/);

    const phrase = await ada.get(`/api/notes/search?q=${encodeURIComponent('"weaves flowers"')}&folderId=${ADA_FOLDER}`);
    assert.deepEqual(phrase.body.map((h: { id: string }) => h.id), [ADA_FOLDER_NOTE]);
    assert.equal((await ada.get('/api/notes/search?q=loom&limit=ten')).status, 400);
    assert.equal((await ada.get('/api/notes/search?q=x')).headers.get('x-total-count'), '0');
  });

  it('keeps its full-text index in step with edits, and still finds folder names and two-letter terms', async () => {
    const ids = (r: { body: Array<{ id: string }> }) => r.body.map((h) => h.id);
    await ada.put(`/api/notes/${ADA_FOLDER_NOTE}`, { title: 'Analytical engine', content: 'Cards drive the mill.' });
    assert.deepEqual(ids(await ada.get('/api/notes/search?q=weaves')), []);
    assert.deepEqual(ids(await ada.get('/api/notes/search?q=MILL%20cards')), [ADA_FOLDER_NOTE]);
    // "Ideas" is only the folder's name; "mi" is too short for the index and is matched by the scan.
    assert.deepEqual(ids(await ada.get('/api/notes/search?q=ideas%20mill')), [ADA_FOLDER_NOTE]);
    assert.ok(ids(await ada.get('/api/notes/search?q=mi')).includes(ADA_FOLDER_NOTE));
  });

  it('keeps projects with their folders, and one journal', async () => {
    const made = await ada.post('/api/projects', { name: 'Research', color: 'green', description: null, template: null });
    assert.equal(made.status, 201);
    assert.deepEqual(made.body.folders, []);
    const folder = await ada.post('/api/folders', { projectId: made.body.id, name: 'Papers' });
    assert.equal(folder.body.projectId, made.body.id);
    const renamed = await ada.put(`/api/folders/${folder.body.id}`, { name: 'Reading' });
    assert.deepEqual([renamed.body.name, renamed.body.projectId], ['Reading', made.body.id]);
    assert.equal((await ada.put(`/api/projects/${made.body.id}`, { name: 'Study' })).body.name, 'Study');

    const journal = { name: 'Journal', icon: '__journal__', color: null, description: null };
    const j1 = await ada.post('/api/projects', journal);
    const j2 = await ada.post('/api/projects', journal);
    assert.equal(j1.body.id, j2.body.id);

    const projects = (await ada.get('/api/projects')).body;
    assert.deepEqual(projects.map((p: { name: string }) => p.name), ['Demo project', 'Study', 'Journal']);
    assert.equal(projects[1].folders[0].name, 'Reading');
    assert.equal(projects[0].permission, 'owner');

    assert.equal((await ada.delete(`/api/projects/${ADA_PROJECT}`)).status, 200);
    const unfiled = (await ada.get(`/api/notes/${ADA_FOLDER_NOTE}`)).body;
    assert.deepEqual([unfiled.folderId, unfiled.projectId], [null, null]);
    assert.equal((await grace.get('/api/projects')).body.length, 0);
  });

  it('stores the seven preferences and refuses wrong values', async () => {
    const defaults = (await ada.get('/api/preferences')).body;
    assert.deepEqual(defaults, {
      theme: 'system', accentColor: 'terracotta', editorFontSize: 16, readingFont: 'sans', contentWidth: 'medium',
      showLineNumbers: false, wideTables: false,
    });
    const all = { theme: 'dark', accentColor: 'blue', editorFontSize: 18, readingFont: 'serif', contentWidth: 'wide', showLineNumbers: true, wideTables: true };
    assert.deepEqual((await ada.put('/api/preferences', all)).body, all);
    assert.deepEqual((await ada.get('/api/preferences')).body, all);
    assert.deepEqual((await grace.get('/api/preferences')).body, defaults);
    for (const bad of [{ theme: 'blue' }, { editorFontSize: '18' }, { wideTables: 'yes' }]) {
      assert.equal((await ada.put('/api/preferences', bad)).status, 400, JSON.stringify(bad));
    }
  });

  it('lists, counts and marks notifications', async () => {
    const list = (await ada.get('/api/notifications')).body;
    assert.equal(list.length, 1);
    assert.deepEqual(Object.keys(list[0]).sort(), ['createdAt', 'id', 'isRead', 'message', 'type']);
    assert.deepEqual((await ada.get('/api/notifications/count')).body, { unread: 1 });
    assert.equal((await grace.put('/api/notifications/read', { notificationId: list[0].id })).status, 404);
    assert.equal((await ada.put('/api/notifications/read', { notificationId: list[0].id })).status, 200);
    assert.deepEqual((await ada.get('/api/notifications/count')).body, { unread: 0 });
    assert.equal((await ada.put('/api/notifications/read-all', {})).status, 200);
  });

  it('answers bad input with clear statuses and leaves the data alone', async () => {
    const o = tb().origin;
    const token = (await tb().signIn()).access_token;
    const path = `/api/notes/${ADA_NOTE}`;
    const cases: Array<[string, Promise<{ status: number; body: any }>, number]> = [
      ['malformed JSON', call(o, 'PUT', path, { token, raw: '{"title":', headers: { 'Content-Type': 'application/json' } }), 400],
      ['wrong content type', call(o, 'PUT', path, { token, raw: 'title=x', headers: { 'Content-Type': 'text/plain' } }), 415],
      ['array body', call(o, 'PUT', path, { token, body: ['x'] }), 400],
      ['wrong field type', call(o, 'PUT', path, { token, body: { title: 5 } }), 400],
      ['nothing to change', call(o, 'PUT', path, { token, body: {} }), 400],
      ['unknown priority', call(o, 'PUT', path, { token, body: { priority: 'asap' } }), 400],
      ['missing ids', call(o, 'PUT', '/api/notes/batch-pin', { token, body: { isPinned: true } }), 400],
      ['missing project name', call(o, 'POST', '/api/projects', { token, body: { color: 'red' } }), 400],
      ['huge body', call(o, 'PUT', path, { token, body: { content: 'x'.repeat(9 * 1024 * 1024) } }), 413],
      ['unknown route', call(o, 'GET', '/api/nothing-here', { token }), 404],
      ['wrong method', call(o, 'PATCH', '/api/preferences', { token, body: {} }), 405],
      ['no credentials', call(o, 'GET', '/api/notes'), 401],
    ];
    for (const [name, p, status] of cases) {
      const res = await p;
      assert.equal(res.status, status, name);
      assert.equal(typeof res.body?.error, 'string', `${name}: JSON error body`);
    }
    const note = (await ada.get(path)).body;
    assert.deepEqual([note.title, note.priority], ['Getting started', null]);
  });
});
