// Fault hooks for tests, under "/__testbed/": failing, slow or cut answers, edits from another
// writer, the clock, the pull page size and a reset to the seed. Normal routes never rely on them.
import type { ServerResponse } from 'node:http';
import type { Context } from './context.ts';
import { reseed } from './db.ts';
import { HttpError, reply, str, type Ctx, type Router } from './http.ts';
import { remoteEdit } from './service/sync.ts';

export interface FaultRule {
  id: number;
  method: string | null;
  /** Exact path, or a prefix when it ends with "*". */
  path: string;
  status: number | null;
  delayMs: number;
  close: boolean;
  body: unknown;
  remaining: number;
}

const STATUSES = new Set([401, 403, 408, 429, 500, 502, 503]);

export class Faults {
  private rules: FaultRule[] = [];
  private nextId = 1;

  add(b: Record<string, unknown>): FaultRule {
    const path = str(b, 'path', { required: true, max: 500 })!;
    const method = (str(b, 'method', { max: 10 }) ?? null)?.toUpperCase() ?? null;
    const status = b.status === undefined || b.status === null ? null : Number(b.status);
    if (status !== null && !(STATUSES.has(status) || (status >= 200 && status < 300))) {
      throw new HttpError(400, 'invalid_request', 'status must be 2xx, 401, 403, 408, 429, 500, 502 or 503');
    }
    const delayMs = b.delayMs === undefined ? 0 : Number(b.delayMs);
    if (!Number.isFinite(delayMs) || delayMs < 0 || delayMs > 120_000) {
      throw new HttpError(400, 'invalid_request', 'delayMs must be from 0 to 120000');
    }
    const count = b.count === undefined ? 1 : Number(b.count);
    if (!Number.isInteger(count) || count < 1 || count > 10_000) {
      throw new HttpError(400, 'invalid_request', 'count must be an integer from 1 to 10000');
    }
    const close = b.close === true;
    if (status === null && !close && delayMs === 0) {
      throw new HttpError(400, 'invalid_request', 'give a status, a delayMs or close');
    }
    const rule: FaultRule = { id: this.nextId++, method, path, status, delayMs, close, body: b.body, remaining: count };
    this.rules.push(rule);
    return rule;
  }

  clear(): void {
    this.rules = [];
  }

  list(): FaultRule[] {
    return this.rules;
  }

  /** Takes one use of the first rule matching the request. */
  take(method: string, path: string): FaultRule | null {
    const rule = this.rules.find(
      (r) => (!r.method || r.method === method) && (r.path.endsWith('*') ? path.startsWith(r.path.slice(0, -1)) : r.path === path),
    );
    if (!rule) return null;
    if (--rule.remaining <= 0) this.rules = this.rules.filter((r) => r !== rule);
    return rule;
  }
}

/** Answers an injected failure; null means the request goes on to its route (after any delay). */
export async function applyFault(rule: FaultRule, res: ServerResponse): Promise<'handled' | 'continue'> {
  if (rule.delayMs) await new Promise((r) => setTimeout(r, rule.delayMs));
  if (rule.close) {
    res.socket?.destroy();
    return 'handled';
  }
  if (rule.status === null) return 'continue';
  const body =
    rule.body === undefined ? { error: 'injected', message: `Injected ${rule.status}` } : rule.body;
  const payload = typeof body === 'string' ? Buffer.from(body) : Buffer.from(JSON.stringify(body));
  res.statusCode = rule.status;
  res.setHeader('Content-Type', typeof body === 'string' ? 'text/plain; charset=utf-8' : 'application/json; charset=utf-8');
  if (rule.status === 401) res.setHeader('WWW-Authenticate', 'Bearer error="invalid_token"');
  res.setHeader('Content-Length', payload.length);
  res.end(payload);
  return 'handled';
}

export function faultRoutes(tb: Context, faults: Faults, r: Router): void {
  r.post('/__testbed/faults', async (c: Ctx) => reply(201, faults.add(await c.json())));
  r.get('/__testbed/faults', () => faults.list());
  r.delete('/__testbed/faults', () => {
    faults.clear();
    return { success: true };
  });

  r.post('/__testbed/remote-edit', async (c) => {
    const b = await c.json();
    return remoteEdit(tb, str(b, 'noteId', { required: true })!, b);
  });

  r.post('/__testbed/clock', async (c) => {
    const b = await c.json();
    if (typeof b.advanceMs === 'number') tb.clock.advance(b.advanceMs);
    else if (typeof b.now === 'number' || typeof b.now === 'string') {
      const ms = typeof b.now === 'number' ? b.now : Date.parse(b.now);
      if (!Number.isFinite(ms)) throw new HttpError(400, 'invalid_request', 'now must be epoch ms or an ISO time');
      tb.clock.set(ms);
    } else throw new HttpError(400, 'invalid_request', 'give now or advanceMs');
    return { now: new Date(tb.now()).toISOString() };
  });
  r.delete('/__testbed/clock', () => {
    tb.clock.reset();
    return { now: new Date(tb.now()).toISOString() };
  });

  r.put('/__testbed/sync-page-size', async (c) => {
    const size = (await c.json()).size;
    if (!Number.isInteger(size) || (size as number) < 1) throw new HttpError(400, 'invalid_request', 'size must be a positive integer');
    tb.syncPageSize = size as number;
    return { size };
  });

  r.get('/__testbed/pushes', () => ({ ops: tb.pushLog }));

  r.post('/__testbed/reset', () => {
    faults.clear();
    tb.clock.reset();
    tb.pushLog = [];
    tb.syncPageSize = tb.settings.syncPageSize;
    reseed(tb.db, tb.now());
    return { success: true };
  });
}
