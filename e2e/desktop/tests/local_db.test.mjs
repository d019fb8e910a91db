// The front end's local database in the real window: opened through the shell's SQL service and
// migrated at start, with the schema the front end's own tests expect.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, before, describe, it } from 'node:test';

import { DesktopSession } from '../lib/driver.mjs';

const schema = JSON.parse(readFileSync(new URL('../../../web/src/app/data/local-db/schema.json', import.meta.url), 'utf8'));
const DB = 'sqlite:wexly-local.db';

describe('local database in the desktop window', () => {
  let s;
  let packed = false;

  before(async () => {
    s = await DesktopSession.start();
    await s.waitFor('the page to load', () => document.readyState === 'complete');
    packed = await s.run(() => document.querySelector('app-root') !== null);
  });

  after(async () => {
    if (s) await s.stop();
  });

  const select = async (query) => {
    const answer = await s.invoke('sql|select', { db: DB, query, values: [] });
    return answer.value ?? [];
  };

  it('is migrated to version 4 with every table, column and index', async (t) => {
    if (!packed) return t.skip('this build packed no front end');
    const deadline = Date.now() + 20_000;
    let version = 0;
    while (Date.now() < deadline) {
      version = (await select('PRAGMA user_version'))[0]?.user_version ?? 0;
      if (version === 4) break;
      await new Promise((r) => setTimeout(r, 200));
    }
    assert.equal(version, 4, 'the page opened and migrated the database');
    const tables = (await select("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name")).map((r) => r.name);
    const expected = Object.keys(schema).filter((k) => !k.startsWith('_'));
    assert.deepEqual(tables, [...expected].sort());
    for (const table of expected) {
      const columns = (await select(`PRAGMA table_info(${table})`)).map((c) => [c.name, c.type, c.notnull, c.dflt_value, c.pk]);
      assert.deepEqual(columns, schema[table].columns, table);
      const indexes = (await select(`PRAGMA index_list(${table})`)).map((i) => i.name).sort();
      assert.deepEqual(indexes, schema[table].indexes, table);
    }
  });
});
