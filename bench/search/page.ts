// Runs in the page: the local search over a generated notes cache, against a plain scan of the same notes written
// the obvious way (lower-casing every field of every note for every query). Bundled by run.mjs into a script that
// sets `window.__searchBench`.
import type { LocalFolder, LocalNote } from '../../web/src/app/data/sync/notes-cache';
import { buildLocalIndex, searchLocalIndex } from '../../web/src/app/features/search/local-search';
import { FIELD_WEIGHTS, parseTerms, type SearchField } from '../../web/src/app/features/search/search-text';

/** A small deterministic generator, so every run searches the same notes. */
function generator(seed: number) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

/**
 * Words drawn as in running text: a vocabulary of 5,000 made-up words with Zipf frequencies, the query words placed
 * at ranks where they occur in some notes but not all (as "garden" or "budget" would in a real notebook).
 */
function vocabulary(rnd: () => number): () => string {
  const syllables = ['ka', 'lo', 'mi', 'ne', 'su', 'ra', 'to', 'vi', 'de', 'po', 'an', 'el', 'or', 'ul', 'is', 'ter', 'ble', 'cha'];
  const words: string[] = [];
  while (words.length < 5000) {
    const n = 1 + Math.floor(rnd() * 3);
    words.push(Array.from({ length: n }, () => syllables[Math.floor(rnd() * syllables.length)]).join(''));
  }
  const placed: [string, number][] = [['garden', 40], ['water', 60], ['seed', 90], ['plan', 30], ['budget', 120], ['review', 80], ['launch', 150]];
  for (const [w, rank] of placed) words[rank] = w;
  const cumulative: number[] = [];
  let total = 0;
  for (let r = 0; r < words.length; r++) cumulative.push((total += 1 / (r + 1) ** 1.07));
  return () => {
    const x = rnd() * total;
    let lo = 0;
    let hi = cumulative.length - 1;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (cumulative[mid] < x) lo = mid + 1;
      else hi = mid;
    }
    return words[lo];
  };
}

function makeCache(count: number, seed: number): { notes: LocalNote[]; folders: LocalFolder[] } {
  const rnd = generator(seed);
  const word = vocabulary(rnd);
  const folders: LocalFolder[] = Array.from({ length: 40 }, (_, i) => ({
    id: `f${i}`, userId: 'u', parentId: null, name: `${word()} ${word()}`, color: null, createdAt: 0, updatedAt: 0, deletedAt: null,
  }));
  const notes: LocalNote[] = [];
  for (let i = 0; i < count; i++) {
    const paragraphs: string[] = [];
    // About 2 KB of Markdown per note.
    for (let p = 0; p < 6; p++) paragraphs.push((p === 0 ? '## ' : '') + Array.from({ length: 45 }, word).join(' ') + '.');
    notes.push({
      id: `n${i}`,
      userId: 'u',
      folderId: rnd() < 0.7 ? `f${Math.floor(rnd() * folders.length)}` : null,
      title: `${word()} ${word()} ${i}`,
      content: paragraphs.join('\n\n'),
      isPinned: false,
      isTrashed: rnd() < 0.05,
      tags: rnd() < 0.5 ? [word(), word()] : null,
      versionHash: null,
      createdAt: i,
      updatedAt: i,
      deletedAt: null,
    });
  }
  return { notes, folders };
}

/** The anchor: the same rules, done the obvious way on every query. */
function plainScan(notes: LocalNote[], folders: LocalFolder[], q: string) {
  const terms = parseTerms(q);
  const names = new Map(folders.filter((f) => f.deletedAt === null).map((f) => [f.id, f.name]));
  const hits: { id: string; score: number; updatedAt: number }[] = [];
  for (const n of notes) {
    if (n.deletedAt !== null || n.isTrashed) continue;
    const fields: Record<SearchField, string> = {
      title: (n.title ?? '').toLowerCase(),
      content: (n.content ?? '').toLowerCase(),
      tags: (n.tags ?? []).join(' ').toLowerCase(),
      folderName: ((n.folderId && names.get(n.folderId)) || '').toLowerCase(),
    };
    const keys = Object.keys(fields) as SearchField[];
    if (!terms.every((t) => keys.some((k) => fields[k].includes(t.value)))) continue;
    const matched = keys.filter((k) => terms.some((t) => fields[k].includes(t.value)));
    hits.push({ id: n.id, score: matched.reduce((s, k) => s + FIELD_WEIGHTS[k], 0), updatedAt: n.updatedAt });
  }
  hits.sort((a, b) => b.score - a.score || b.updatedAt - a.updatedAt);
  return { total: hits.length, ids: hits.slice(0, 30).map((h) => h.id) };
}

const p95 = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.ceil(xs.length * 0.95) - 1)];

const bench = {
  /** Times each query `runs` times on both roads over `count` notes; checks that both find the same notes. */
  run(count: number, queries: string[], runs: number) {
    const matches: number[] = [];
    const { notes, folders } = makeCache(count, 20261226);
    const t0 = performance.now();
    const index = buildLocalIndex(notes, folders);
    const indexMs = performance.now() - t0;
    const out = [];
    for (const q of queries) {
      const ours: number[] = [];
      const plain: number[] = [];
      let same = true;
      for (let i = 0; i < runs; i++) {
        let t = performance.now();
        const a = searchLocalIndex(index, { q });
        ours.push(performance.now() - t);
        t = performance.now();
        const b = plainScan(notes, folders, q);
        plain.push(performance.now() - t);
        if (i === 0) {
          same = a.total === b.total && a.results.map((r) => r.id).join() === b.ids.join();
          matches.push(a.total);
        }
      }
      out.push({ q, ours: p95(ours), plain: p95(plain), same, hits: matches[matches.length - 1] });
    }
    const megabytes = notes.reduce((s, n) => s + n.content.length, 0) / 1e6;
    return { count, megabytes, indexMs, queries: out };
  },
};

(window as unknown as { __searchBench: typeof bench }).__searchBench = bench;
