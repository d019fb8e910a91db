import { describe, expect, it, vi } from 'vitest';

import { DesktopLocalDb, type InvokeFn, type RequestFn } from './desktop-adapter';
import { decodeRows, encodeSelect, encodeTransaction, type WireTransaction } from './sql-wire';

/**
 * Reads a transaction's call back: texts, then each statement's text and values as [kind, payload]; a value of
 * kind 6 is the next part of the call's text, all of which the values take.
 */
function readTransaction(call: WireTransaction | null) {
  const buffer = (call as WireTransaction).body;
  const callText = (call as WireTransaction).text;
  let taken = 0;
  const view = new DataView(buffer);
  const bytes = new Uint8Array(buffer);
  let at = 0;
  const u32 = () => ((at += 4), view.getUint32(at - 4, true));
  const text = () => {
    const n = u32();
    at += n;
    return new TextDecoder().decode(bytes.subarray(at - n, at));
  };
  const value = (): [number, unknown] => {
    const kind = bytes[at++];
    if (kind === 0) return [0, null];
    if (kind === 1) return [1, ((at += 8), view.getBigInt64(at - 8, true))];
    if (kind === 2) return [2, ((at += 8), view.getFloat64(at - 8, true))];
    if (kind === 6) {
      const units = u32();
      taken += units;
      return [6, callText.slice(taken - units, taken)];
    }
    return [kind, text()];
  };
  const db = text();
  const texts = Array.from({ length: u32() }, text);
  const statements = Array.from({ length: u32() }, () => {
    const sql = texts[u32()];
    return { sql, values: Array.from({ length: u32() }, value) };
  });
  expect(at).toBe(bytes.length);
  expect(taken).toBe(callText.length);
  return { db, texts, statements };
}

/** An answer of row sets: [names, rows of [kind, payload] cells]; a set's texts go before its cells. */
function rowsAnswer(sets: [string[], [number, unknown][][]][]): ArrayBuffer {
  const parts: number[] = [];
  const u32 = (v: number) => parts.push(v & 255, (v >>> 8) & 255, (v >>> 16) & 255, (v >>> 24) & 255);
  const raw = (b: Uint8Array) => (u32(b.length), parts.push(...b));
  const text = (s: string) => raw(new TextEncoder().encode(s));
  u32(sets.length);
  for (const [names, rows] of sets) {
    u32(names.length);
    names.forEach(text);
    u32(rows.length);
    text(rows.flatMap((row) => row.filter(([kind]) => kind === 3).map(([, v]) => v as string)).join(''));
    for (const row of rows)
      for (const [kind, v] of row) {
        parts.push(kind);
        const eight = new DataView(new ArrayBuffer(8));
        if (kind === 1) eight.setBigInt64(0, v as bigint, true);
        if (kind === 2) eight.setFloat64(0, v as number, true);
        if (kind === 1 || kind === 2) parts.push(...new Uint8Array(eight.buffer));
        if (kind === 3) u32((v as string).length);
        if (kind === 4) raw(v as Uint8Array);
      }
  }
  return new Uint8Array(parts).buffer;
}

describe('binary SQL calls', () => {
  it('sends each value the way its JSON text would bind in the shell', () => {
    // [value, kind, payload]: 1 integer, 2 real, 3 text, 5 JSON text (bound by the JSON call's rules), 0 null,
    // 6 a part of the call's text.
    const table: [unknown, number, unknown][] = [
      [null, 0, null],
      [undefined, 0, null],
      [true, 1, 1n],
      [false, 1, 0n],
      [0, 1, 0n],
      [-0, 1, 0n],
      [-1, 1, -1n],
      [2 ** 53 - 1, 1, 2n ** 53n - 1n],
      [-(2 ** 40) - 3, 1, -(2n ** 40n) - 3n],
      [1.5, 2, 1.5],
      [-2.25e-10, 2, -2.25e-10],
      [Number.NaN, 0, null],
      [Infinity, 0, null],
      [2 ** 53, 5, '9007199254740992'],
      [2 ** 63, 5, '9223372036854776000'],
      [1e21, 5, '1e+21'],
      ['', 6, ''],
      ['é ✓ 𝄞', 6, 'é ✓ 𝄞'],
      // A lone surrogate is encoded on its own: beside its neighbour in the call's text it would pair with it.
      ['x\uD800', 3, 'x\uFFFD'],
      ['\uDC00y', 3, '\uFFFDy'],
      [5n, 1, 5n],
      [-(2n ** 63n), 1, -(2n ** 63n)],
      [2n ** 64n, 5, '18446744073709551616'],
      [{ b: 1, a: [2] }, 5, '{"b":1,"a":[2]}'],
      [[0, 255], 5, '[0,255]'],
      [new Uint8Array([7]), 5, '{"0":7}'],
      [new Date(0), 5, '"1970-01-01T00:00:00.000Z"'],
      [() => 1, 0, null],
    ];
    const body = encodeTransaction('sqlite:x.db', [{ sql: 'INSERT INTO t VALUES (?)', params: table.map(([v]) => v) }]);
    const read = readTransaction(body);
    expect(read.statements[0].values).toEqual(table.map(([, kind, payload]) => [kind, payload]));
  });

  it('writes each statement text once and leaves odd statements to the JSON call', () => {
    const upsert = 'INSERT OR REPLACE INTO notes (id, title) VALUES (?, ?)';
    const body = encodeTransaction('sqlite:x.db', [
      { sql: upsert, params: ['a', 'one'] },
      { sql: 'DELETE FROM notes WHERE id = ?', params: ['b'] },
      { sql: upsert, params: ['c', 'three'] },
      { sql: 'VACUUM', params: null },
    ]);
    const read = readTransaction(body);
    expect(read.db).toBe('sqlite:x.db');
    expect(read.texts).toEqual([upsert, 'DELETE FROM notes WHERE id = ?', 'VACUUM']);
    expect(read.statements.map((s) => [s.sql, s.values.length])).toEqual([
      [upsert, 2],
      ['DELETE FROM notes WHERE id = ?', 1],
      [upsert, 2],
      ['VACUUM', 0],
    ]);
    expect(encodeTransaction('sqlite:x.db', [{ sql: 5, params: [] }])).toBeNull();
    expect(encodeTransaction('sqlite:x.db', [{ sql: 'SELECT 1', params: { a: 1 } }])).toBeNull();
    expect(new Uint8Array(encodeSelect('d', 'q', [1]))).toEqual(new Uint8Array([1, 0, 0, 0, 100, 1, 0, 0, 0, 113, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0]));
  });

  it('reads the rows of every statement as the JSON answer has them', () => {
    const long = 'ü'.repeat(40) + 'x'.repeat(40);
    const answer = rowsAnswer([
      [
        ['a', 'b', 'n'],
        [
          [[1, 2n ** 62n + 1n], [3, '\uFEFFafter a BOM'], [0, null]],
          [[1, -5n], [3, long], [2, 0.5]],
          [[3, '𝄞 beyond the BMP'], [3, ''], [3, 'é']],
        ],
      ],
      [['__proto__', 'blob'], [[[3, 'kept'], [4, new Uint8Array([0, 255])]]]],
    ]);
    const rows = decodeRows(answer);
    expect(rows).toEqual([
      { a: Number(2n ** 62n + 1n), b: '\uFEFFafter a BOM', n: null },
      { a: -5, b: long, n: 0.5 },
      { a: '𝄞 beyond the BMP', b: '', n: 'é' },
      JSON.parse('{"__proto__": "kept", "blob": [0, 255]}'),
    ]);
    expect(Object.getPrototypeOf(rows[3])).toBe(Object.prototype);
    expect(() => decodeRows(answer.slice(0, answer.byteLength - 1))).toThrow('invalid answer from the shell');
    // Text cells that claim more of the set's texts than there are, or leave some over.
    const cells = (length: number) => {
      const bytes = new Uint8Array(rowsAnswer([[['t'], [[[3, 'ab']]]]]));
      new DataView(bytes.buffer).setUint32(bytes.length - 4, length, true);
      return bytes.buffer;
    };
    expect(decodeRows(cells(2))).toEqual([{ t: 'ab' }]);
    expect(() => decodeRows(cells(3))).toThrow('invalid answer from the shell');
    expect(() => decodeRows(cells(1))).toThrow('invalid answer from the shell');
  });

  it('the desktop adapter sends transactions and selects as binary calls, the rest as JSON', async () => {
    const invoke = vi.fn<InvokeFn>(async (command) => (command === 'sql|load' ? 'sqlite:wexly-local.db' : [0, 0]));
    const request = vi.fn<RequestFn>(async (command, body) => {
      if (command !== 'sql|select') return new ArrayBuffer(0);
      const query = new TextDecoder().decode(body);
      return query.includes('quick_check') ? rowsAnswer([[['quick_check'], [[[3, 'ok']]]]]) : rowsAnswer([[['id'], [[[3, 'n1']]]]]);
    });
    const db = new DesktopLocalDb(invoke, [], request);
    expect(await db.open()).toBe(true);
    await db.transaction(async (tx) => {
      await tx.exec('INSERT INTO t VALUES (?)', ['x']);
    });
    expect(await db.query('SELECT id FROM t', [])).toEqual([{ id: 'n1' }]);
    const calls = request.mock.calls.filter(([, body]) => !new TextDecoder().decode(body).includes('quick_check'));
    expect(calls.map(([command]) => command)).toEqual(['execute_sql_transaction', 'sql|select']);
    expect(readTransaction({ body: calls[0][1], text: calls[0][2] as string }).statements).toEqual([
      { sql: 'INSERT INTO t VALUES (?)', values: [[6, 'x']] },
    ]);
    expect(invoke.mock.calls.map(([command]) => command)).not.toContain('execute_sql_transaction');

    // A refused transaction rejects with the shell's own text; a refused select answers no rows.
    request.mockRejectedValue(new Error('UNIQUE constraint failed: t.id'));
    await expect(db.transaction(async (tx) => void (await tx.exec('INSERT INTO t VALUES (1)')))).rejects.toThrow(
      '[LocalDb/desktop] transaction failed: UNIQUE constraint failed: t.id',
    );
    expect(await db.query('SELECT id FROM t', [])).toEqual([]);
  });
});
