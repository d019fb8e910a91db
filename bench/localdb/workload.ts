// The workload every road runs: the front end's schema (its migrations, as they would apply), rounds of note
// upserts built by the notes cache's own statement, and the notes list's select. Bundled for Node by run.mjs.
import '@angular/compiler';

import { MIGRATIONS } from '../../web/src/app/data/local-db/migrations';
import type { TxHandle } from '../../web/src/app/data/local-db/types';
import { noteUpsert, type LocalNote } from '../../web/src/app/data/sync/notes-cache';

export const USER = 'bench-user';

/** The list the notes cache reloads after a pull (its `reload` for the `notes` table). */
export const LIST_SELECT = {
  sql: 'SELECT * FROM notes WHERE user_id = ? AND deleted_at IS NULL ORDER BY updated_at DESC',
  params: [USER],
};

/** The statements of every migration in order, each followed by its version stamp. */
export async function schema(): Promise<string[]> {
  const statements: string[] = [];
  const tx: TxHandle = {
    exec: async (sql) => {
      statements.push(sql);
      return { rowsAffected: 0 };
    },
    query: async () => [],
  };
  for (const m of MIGRATIONS) {
    await m.up(tx);
    statements.push(`PRAGMA user_version = ${m.version}`);
  }
  return statements;
}

const BASE_TIME = Date.UTC(2026, 0, 1);
const WORDS = 'the quick notes of a long meeting kept in plain words with a list of things to do next week'.split(' ');

function note(i: number): LocalNote {
  let content = `# Note ${i}\n\n`;
  for (let w = 0; content.length < 600; w++) content += WORDS[(i + w) % WORDS.length] + (w % 12 === 11 ? '.\n' : ' ');
  return {
    id: `bench-note-${String(i).padStart(6, '0')}`,
    userId: USER,
    folderId: i % 4 === 0 ? `bench-folder-${i % 20}` : null,
    title: `Note ${i}`,
    content,
    isPinned: i % 25 === 0,
    isTrashed: false,
    tags: i % 3 === 0 ? ['work', `tag-${i % 7}`] : null,
    versionHash: `v${i.toString(16)}`,
    createdAt: BASE_TIME + i * 1000,
    updatedAt: BASE_TIME + i * 1000 + 500,
    deletedAt: null,
  };
}

/** `rounds` transactions of `perRound` upserts of new notes (so `rounds` × `perRound` rows in the end). */
export function upsertRounds(rounds: number, perRound: number): { sql: string; params: unknown[] }[][] {
  return Array.from({ length: rounds }, (_, r) => Array.from({ length: perRound }, (_, k) => noteUpsert(note(r * perRound + k))));
}
