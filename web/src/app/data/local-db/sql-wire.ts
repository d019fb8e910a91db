import type { Row } from './types';

/**
 * The binary form of the desktop shell's busy SQL calls (`execute_sql_transaction`, `sql|select`): each
 * statement text once, values typed, and rows answered as column names once per statement and typed
 * cells. Values are sent so that the shell binds exactly what the JSON form of the call would bind:
 * JSON's own encoding decides whenever a value is not a plain integer, fraction, text or null.
 *
 * Little-endian throughout; a text is a u32 byte length and its UTF-8 bytes.
 *   transaction: text db, u32 n, n texts, u32 m, m × (u32 text index, u32 k, k values), and the call's text (a
 *                text, added on the way)
 *   select:      text db, text query, u32 k, k values
 *   value:       u8 kind + nothing (0 null) | i64 (1) | f64 (2) | text (3) | u32 length + bytes (4 blob) | text (5 JSON)
 *                | u32 length in UTF-16 units (6, in a transaction: the next part of the call's text)
 *   rows:        u32 sets, each: u32 c, c names, u32 r, u32 t, t bytes (the set's text cells one after the
 *                other), r × c cells: u8 kind + nothing (0) | i64 (1) | f64 (2) | u32 length in UTF-16 units
 *                (3 text: the next part of the set's texts) | u32 length + bytes (4 blob)
 * The texts of a row set are decoded at once and each text cell is a part of that one string. The other way, a
 * transaction's texts go beside its body as one string (the call's text), which the shell's side turns into
 * UTF-8 and appends to the body as a text: the page's script spends no time encoding them.
 */

export interface WireStatement {
  sql: unknown;
  params: unknown;
}

const NULL = 0;
const INTEGER = 1;
const REAL = 2;
const TEXT = 3;
const BLOB = 4;
const JSON_TEXT = 5;
const CALL_TEXT = 6;
const TWO_32 = 4294967296;
const I64_MIN = -(2n ** 63n);
const I64_MAX = 2n ** 63n - 1n;

const encoder = new TextEncoder();
// A text cell may start with U+FEFF: the decoder keeps it.
const decoder = new TextDecoder('utf-8', { ignoreBOM: true });

// Whether a string has no lone surrogate, so that it and its neighbours in the call's text keep their own
// characters (where the page's engine cannot say, the strings are encoded here).
const wellFormed = (String.prototype as { isWellFormed?: (this: string) => boolean }).isWellFormed;

class Writer {
  /** The parts of the call's text, in the order the values of kind 6 take them. */
  readonly parts: string[] = [];
  private bytes = new Uint8Array(64 * 1024);
  private view = new DataView(this.bytes.buffer);
  private at = 0;

  private room(n: number): void {
    if (this.at + n <= this.bytes.length) return;
    let size = this.bytes.length * 2;
    while (size < this.at + n) size *= 2;
    const grown = new Uint8Array(size);
    grown.set(this.bytes.subarray(0, this.at));
    this.bytes = grown;
    this.view = new DataView(grown.buffer);
  }

  u8(v: number): void {
    this.room(1);
    this.bytes[this.at++] = v;
  }

  u32(v: number): void {
    this.room(4);
    this.view.setUint32(this.at, v, true);
    this.at += 4;
  }

  /** A safe integer as i64. */
  i64(v: number): void {
    this.room(8);
    const hi = Math.floor(v / TWO_32);
    this.view.setUint32(this.at, v - hi * TWO_32, true);
    this.view.setInt32(this.at + 4, hi, true);
    this.at += 8;
  }

  big64(v: bigint): void {
    this.room(8);
    this.view.setBigInt64(this.at, v, true);
    this.at += 8;
  }

  f64(v: number): void {
    this.room(8);
    this.view.setFloat64(this.at, v, true);
    this.at += 8;
  }

  text(s: string): void {
    // UTF-8 takes at most three bytes per UTF-16 unit.
    this.room(4 + s.length * 3);
    const start = this.at + 4;
    // Most values are short ASCII texts (ids, names, dates): copied without the encoder.
    if (s.length <= 64) {
      const bytes = this.bytes;
      let i = 0;
      for (; i < s.length; i++) {
        const c = s.charCodeAt(i);
        if (c >= 0x80) break;
        bytes[start + i] = c;
      }
      if (i === s.length) {
        this.view.setUint32(this.at, i, true);
        this.at = start + i;
        return;
      }
    }
    const { written } = encoder.encodeInto(s, this.bytes.subarray(start));
    this.view.setUint32(this.at, written, true);
    this.at = start + written;
  }

  done(): ArrayBuffer {
    return this.bytes.buffer.slice(0, this.at);
  }

  /** Room for `n` more bytes. */
  reserve(n: number): void {
    this.room(n);
  }

  /** The buffer and where the next byte goes, for a writer that writes them itself (then moveTo). */
  state(): { bytes: Uint8Array; view: DataView; at: number } {
    return { bytes: this.bytes, view: this.view, at: this.at };
  }

  moveTo(at: number): void {
    this.at = at;
  }
}

function writeValue(out: Writer, v: unknown): void {
  switch (typeof v) {
    case 'string':
      out.u8(TEXT);
      out.text(v);
      return;
    case 'number':
      if (Number.isSafeInteger(v)) {
        out.u8(INTEGER);
        out.i64(v);
      } else if (!Number.isFinite(v)) {
        out.u8(NULL); // JSON writes null for NaN and the infinities
      } else if (!Number.isInteger(v)) {
        out.u8(REAL);
        out.f64(v);
      } else {
        // A whole number beyond 2^53: JSON's digits decide between an integer, a refusal and a real.
        out.u8(JSON_TEXT);
        out.text(JSON.stringify(v));
      }
      return;
    case 'boolean':
      out.u8(INTEGER);
      out.i64(v ? 1 : 0);
      return;
    case 'bigint':
      if (v >= I64_MIN && v <= I64_MAX) {
        out.u8(INTEGER);
        out.big64(v);
      } else {
        out.u8(JSON_TEXT);
        out.text(v.toString());
      }
      return;
    case 'undefined':
    case 'function':
    case 'symbol':
      out.u8(NULL); // what JSON makes of them inside an array
      return;
    default: {
      if (v === null) {
        out.u8(NULL);
        return;
      }
      const text = JSON.stringify(v) as string | undefined;
      if (text === undefined) {
        out.u8(NULL);
        return;
      }
      out.u8(JSON_TEXT);
      out.text(text);
    }
  }
}

function writeValues(out: Writer, values: readonly unknown[]): void {
  out.u32(values.length);
  for (const v of values) writeValue(out, v);
}

/**
 * A statement's values as writeValues writes them, the common kinds (texts, safe integers, null) in one loop
 * over plain locals with room made once: a transaction of a pulled page spends its time here. Texts go to the
 * call's text.
 */
function writeStatementValues(out: Writer, values: readonly unknown[]): void {
  out.reserve(4 + values.length * 9);
  let { bytes, view, at } = out.state();
  const parts = out.parts;
  view.setUint32(at, values.length, true);
  at += 4;
  for (let k = 0; k < values.length; k++) {
    const v = values[k];
    if (typeof v === 'string' && wellFormed && wellFormed.call(v)) {
      bytes[at] = CALL_TEXT;
      view.setUint32(at + 1, v.length, true);
      at += 5;
      parts.push(v);
      continue;
    } else if (typeof v === 'number' && Number.isSafeInteger(v)) {
      const hi = Math.floor(v / TWO_32);
      bytes[at] = INTEGER;
      view.setUint32(at + 1, v - hi * TWO_32, true);
      view.setInt32(at + 5, hi, true);
      at += 9;
      continue;
    } else if (v === null) {
      bytes[at++] = NULL;
      continue;
    }
    // Any other value by the general rules (which make more room where they need it).
    out.moveTo(at);
    writeValue(out, v);
    ({ bytes, view, at } = out.state());
  }
  out.moveTo(at);
}

/** A transaction's binary call: its body and the text that goes beside it. */
export interface WireTransaction {
  body: ArrayBuffer;
  text: string;
}

/**
 * The binary call of a transaction, or null when a statement is not of the form the binary call carries (a
 * text `sql` and an array or nothing for `params`): the JSON call then answers its own argument error.
 */
export function encodeTransaction(db: string, statements: readonly WireStatement[]): WireTransaction | null {
  const texts = new Map<string, number>();
  for (const s of statements) {
    if (typeof s.sql !== 'string') return null;
    if (s.params !== undefined && s.params !== null && !Array.isArray(s.params)) return null;
    if (!texts.has(s.sql)) texts.set(s.sql, texts.size);
  }
  const out = new Writer();
  out.text(db);
  out.u32(texts.size);
  for (const sql of texts.keys()) out.text(sql);
  out.u32(statements.length);
  for (const s of statements) {
    out.u32(texts.get(s.sql as string) as number);
    writeStatementValues(out, Array.isArray(s.params) ? s.params : []);
  }
  return { body: out.done(), text: out.parts.join('') };
}

/** The body of a select. */
export function encodeSelect(db: string, query: string, values: readonly unknown[]): ArrayBuffer {
  const out = new Writer();
  out.text(db);
  out.text(query);
  writeValues(out, values);
  return out.done();
}

class Reader {
  readonly bytes: Uint8Array;
  readonly view: DataView;
  at = 0;

  constructor(input: ArrayBuffer | Uint8Array) {
    this.bytes = input instanceof Uint8Array ? input : new Uint8Array(input);
    this.view = new DataView(this.bytes.buffer, this.bytes.byteOffset, this.bytes.byteLength);
  }

  private need(n: number): void {
    if (this.at + n > this.bytes.length) throw new Error('invalid answer from the shell');
  }

  u32(): number {
    this.need(4);
    const v = this.view.getUint32(this.at, true);
    this.at += 4;
    return v;
  }

  raw(): Uint8Array {
    const n = this.u32();
    this.need(n);
    const v = this.bytes.subarray(this.at, this.at + n);
    this.at += n;
    return v;
  }

  text(): string {
    const bytes = this.raw();
    // Column names are mostly short ASCII texts: read them without the decoder.
    if (bytes.length <= 64) {
      let s = '';
      for (let i = 0; i < bytes.length; i++) {
        const b = bytes[i];
        if (b >= 0x80) return decoder.decode(bytes);
        s += String.fromCharCode(b);
      }
      return s;
    }
    return decoder.decode(bytes);
  }

  end(): void {
    if (this.at !== this.bytes.length) throw new Error('invalid answer from the shell');
  }
}

/** The rows of a select's answer, as objects from column name to value (as the JSON answer has them). */
export function decodeRows(answer: ArrayBuffer | Uint8Array): Row[] {
  const input = new Reader(answer);
  const rows: Row[] = [];
  const sets = input.u32();
  for (let s = 0; s < sets; s++) {
    const names: string[] = [];
    const columns = input.u32();
    for (let c = 0; c < columns; c++) names.push(input.text());
    const count = input.u32();
    const texts = decoder.decode(input.raw());
    input.at = readCells(input.bytes, input.view, input.at, names, count, texts, rows);
  }
  input.end();
  return rows;
}

/**
 * Reads `count` rows of cells from `at` into `rows`, each text cell the next part of `texts`; answers where
 * the cells end. One loop over plain locals: a select of many rows spends its time here.
 */
function readCells(bytes: Uint8Array, view: DataView, at: number, names: string[], count: number, texts: string, rows: Row[]): number {
  const invalid = () => new Error('invalid answer from the shell');
  const end = bytes.length;
  // An own member, as JSON.parse makes it, even for a column named like a built-in accessor.
  const special = names.includes('__proto__');
  let taken = 0;
  for (let r = 0; r < count; r++) {
    const row: Row = {};
    for (let c = 0; c < names.length; c++) {
      if (at >= end) throw invalid();
      const kind = bytes[at++];
      let value: unknown;
      if (kind === TEXT) {
        if (at + 4 > end) throw invalid();
        const units = view.getUint32(at, true);
        at += 4;
        if (taken + units > texts.length) throw invalid();
        value = texts.substring(taken, taken + units);
        taken += units;
      } else if (kind === INTEGER) {
        if (at + 8 > end) throw invalid();
        const lo = view.getUint32(at, true);
        const hi = view.getInt32(at + 4, true);
        // Exact while it fits 53 bits; beyond, the nearest number, as JSON's reading of the digits gives.
        value = hi >= -0x200000 && hi < 0x200000 ? hi * TWO_32 + lo : Number(view.getBigInt64(at, true));
        at += 8;
      } else if (kind === NULL) {
        value = null;
      } else if (kind === REAL) {
        if (at + 8 > end) throw invalid();
        value = view.getFloat64(at, true);
        at += 8;
      } else if (kind === BLOB) {
        if (at + 4 > end) throw invalid();
        const n = view.getUint32(at, true);
        if (at + 4 + n > end) throw invalid();
        value = Array.from(bytes.subarray(at + 4, at + 4 + n));
        at += 4 + n;
      } else {
        throw invalid();
      }
      const name = names[c];
      if (special && name === '__proto__') Object.defineProperty(row, name, { value, enumerable: true, writable: true, configurable: true });
      else row[name] = value;
    }
    rows.push(row);
  }
  if (taken !== texts.length) throw invalid();
  return at;
}
