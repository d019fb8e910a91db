// Small HTTP layer: routing, bodies with a size limit, cookies and JSON errors.
import type { IncomingMessage, ServerResponse } from 'node:http';

export class HttpError extends Error {
  constructor(
    readonly status: number,
    readonly code: string,
    message: string,
    readonly extra: Record<string, unknown> = {},
  ) {
    super(message);
  }
}

/** A handler answer with an explicit status, headers or a non-JSON body. */
export class Reply {
  constructor(
    readonly status: number,
    readonly body: unknown,
    readonly headers: Record<string, string | string[]> = {},
  ) {}
}

export const reply = (status: number, body: unknown, headers: Record<string, string | string[]> = {}) =>
  new Reply(status, body, headers);

export const html = (status: number, page: string, headers: Record<string, string | string[]> = {}) =>
  new Reply(status, Buffer.from(page), { 'Content-Type': 'text/html; charset=utf-8', ...headers });

export const redirect = (location: string, headers: Record<string, string | string[]> = {}) =>
  new Reply(302, null, { Location: location, ...headers });

export interface Ctx {
  req: IncomingMessage;
  res: ServerResponse;
  method: string;
  /** The origin the client used (a loopback name with this port), else the testbed's own. */
  origin: string;
  url: URL;
  path: string;
  query: URLSearchParams;
  params: Record<string, string>;
  cookies: Record<string, string>;
  /** Raw body, refused with 413 past the configured limit. */
  body(): Promise<Buffer>;
  /** A JSON object body; 415 for another content type, 400 for malformed JSON. */
  json(): Promise<Record<string, unknown>>;
  /** An application/x-www-form-urlencoded body (415 otherwise). */
  form(): Promise<URLSearchParams>;
}

export type Handler = (ctx: Ctx) => unknown | Promise<unknown>;

interface Route {
  method: string;
  parts: string[];
  handler: Handler;
}

export class Router {
  private routes: Route[] = [];

  add(method: string, pattern: string, handler: Handler): this {
    this.routes.push({ method, parts: pattern.split('/').filter(Boolean), handler });
    return this;
  }
  get(p: string, h: Handler) { return this.add('GET', p, h); }
  post(p: string, h: Handler) { return this.add('POST', p, h); }
  put(p: string, h: Handler) { return this.add('PUT', p, h); }
  patch(p: string, h: Handler) { return this.add('PATCH', p, h); }
  delete(p: string, h: Handler) { return this.add('DELETE', p, h); }

  /** Literal segments win over parameters, whatever the order routes were added in. */
  match(method: string, path: string): { handler: Handler; params: Record<string, string> } | null {
    const segs = path.split('/').filter(Boolean);
    let best: { handler: Handler; params: Record<string, string>; literals: number } | null = null;
    for (const r of this.routes) {
      if (r.method !== method && !(method === 'HEAD' && r.method === 'GET')) continue;
      if (r.parts.length !== segs.length) continue;
      const params: Record<string, string> = {};
      let literals = 0;
      let ok = true;
      for (let i = 0; i < segs.length && ok; i++) {
        const p = r.parts[i];
        if (p.startsWith(':')) {
          try {
            params[p.slice(1)] = decodeURIComponent(segs[i]);
          } catch {
            ok = false;
          }
        } else if (p === segs[i]) {
          literals++;
        } else {
          ok = false;
        }
      }
      if (ok && (!best || literals > best.literals)) best = { handler: r.handler, params, literals };
    }
    return best;
  }

  /** True when some route has this path under another method. */
  hasPath(path: string): boolean {
    return ['GET', 'POST', 'PUT', 'PATCH', 'DELETE'].some((m) => this.match(m, path) !== null);
  }
}

export function parseCookies(header: string | undefined): Record<string, string> {
  const out: Record<string, string> = {};
  if (!header) return out;
  for (const piece of header.split(';')) {
    const eq = piece.indexOf('=');
    if (eq < 0) continue;
    const name = piece.slice(0, eq).trim();
    if (!name || name in out) continue;
    let value = piece.slice(eq + 1).trim();
    try {
      value = decodeURIComponent(value);
    } catch {
      /* keep the raw value */
    }
    out[name] = value;
  }
  return out;
}

export interface CookieOptions {
  httpOnly?: boolean;
  secure?: boolean;
  maxAge?: number;
  path?: string;
  sameSite?: 'Lax' | 'Strict' | 'None';
}

export function cookie(name: string, value: string, o: CookieOptions = {}): string {
  const parts = [`${name}=${encodeURIComponent(value)}`, `Path=${o.path ?? '/'}`, `SameSite=${o.sameSite ?? 'Lax'}`];
  if (o.httpOnly) parts.push('HttpOnly');
  if (o.secure) parts.push('Secure');
  if (o.maxAge !== undefined) parts.push(`Max-Age=${o.maxAge}`);
  return parts.join('; ');
}

export function makeCtx(req: IncomingMessage, res: ServerResponse, url: URL, bodyLimit: number, origin: string): Ctx {
  let cached: Promise<Buffer> | null = null;
  const body = () => {
    cached ??= readBody(req, bodyLimit);
    return cached;
  };
  const mediaType = () => (req.headers['content-type'] ?? '').split(';')[0].trim().toLowerCase();
  return {
    req,
    res,
    method: req.method ?? 'GET',
    origin,
    url,
    path: url.pathname,
    query: url.searchParams,
    params: {},
    cookies: parseCookies(req.headers.cookie),
    body,
    async json() {
      const raw = await body();
      const type = mediaType();
      if (raw.length === 0 && !type) return {};
      if (type !== 'application/json' && !type.endsWith('+json')) {
        throw new HttpError(415, 'unsupported_media_type', 'Expected a JSON body (Content-Type application/json)');
      }
      let parsed: unknown;
      try {
        parsed = raw.length ? JSON.parse(raw.toString('utf8')) : {};
      } catch {
        throw new HttpError(400, 'invalid_json', 'The body is not valid JSON');
      }
      if (parsed === null || typeof parsed !== 'object' || Array.isArray(parsed)) {
        throw new HttpError(400, 'invalid_body', 'The body must be a JSON object');
      }
      return parsed as Record<string, unknown>;
    },
    async form() {
      const raw = await body();
      if (mediaType() !== 'application/x-www-form-urlencoded') {
        throw new HttpError(415, 'unsupported_media_type', 'Expected an application/x-www-form-urlencoded body');
      }
      return new URLSearchParams(raw.toString('utf8'));
    },
  };
}

function readBody(req: IncomingMessage, limit: number): Promise<Buffer> {
  return new Promise((resolve, reject) => {
    const declared = Number(req.headers['content-length'] ?? 0);
    if (declared > limit) {
      reject(new HttpError(413, 'payload_too_large', `The body exceeds ${limit} bytes`));
      return;
    }
    const chunks: Buffer[] = [];
    let size = 0;
    let failed = false;
    req.on('data', (c: Buffer) => {
      if (failed) return;
      size += c.length;
      if (size > limit) {
        failed = true;
        reject(new HttpError(413, 'payload_too_large', `The body exceeds ${limit} bytes`));
        return;
      }
      chunks.push(c);
    });
    req.on('end', () => {
      if (!failed) resolve(Buffer.concat(chunks));
    });
    req.on('error', (e) => {
      if (!failed) reject(e);
    });
  });
}

export function send(res: ServerResponse, r: Reply, head = false): void {
  if (res.headersSent) return;
  for (const [k, v] of Object.entries(r.headers)) res.setHeader(k, v);
  let payload: Buffer | null = null;
  if (Buffer.isBuffer(r.body)) payload = r.body;
  else if (r.body !== null && r.body !== undefined) {
    payload = Buffer.from(JSON.stringify(r.body));
    if (!res.hasHeader('Content-Type')) res.setHeader('Content-Type', 'application/json; charset=utf-8');
  }
  res.statusCode = r.status;
  if (payload) res.setHeader('Content-Length', payload.length);
  else if (r.status !== 204 && r.status !== 304) res.setHeader('Content-Length', 0);
  res.end(head ? undefined : payload ?? undefined);
}

export function errorReply(e: HttpError): Reply {
  return reply(e.status, { error: e.code, message: e.message, ...e.extra });
}

// Field readers for request bodies: a wrong type is a 400 naming the field.
export function str(body: Record<string, unknown>, field: string, opts: { required?: boolean; max?: number } = {}) {
  const v = body[field];
  if (v === undefined || v === null) {
    if (opts.required) throw new HttpError(400, 'invalid_request', `Missing field ${field}`);
    return v as undefined | null;
  }
  if (typeof v !== 'string') throw new HttpError(400, 'invalid_request', `Field ${field} must be a text`);
  if (opts.max !== undefined && v.length > opts.max) {
    throw new HttpError(400, 'invalid_request', `Field ${field} is longer than ${opts.max} characters`);
  }
  return v;
}

export function bool(body: Record<string, unknown>, field: string, required = false): boolean | undefined {
  const v = body[field];
  if (v === undefined || v === null) {
    if (required) throw new HttpError(400, 'invalid_request', `Missing field ${field}`);
    return undefined;
  }
  if (typeof v !== 'boolean') throw new HttpError(400, 'invalid_request', `Field ${field} must be a boolean`);
  return v;
}

export function idList(body: Record<string, unknown>, field: string, max = 1000): string[] {
  const v = body[field];
  if (!Array.isArray(v) || v.some((x) => typeof x !== 'string')) {
    throw new HttpError(400, 'invalid_request', `Field ${field} must be a list of ids`);
  }
  if (v.length > max) throw new HttpError(400, 'invalid_request', `Field ${field} holds more than ${max} ids`);
  return [...new Set(v as string[])];
}

export function oneOf<T extends string>(v: unknown, field: string, allowed: readonly T[], nullable = true): T | null {
  if (v === null && nullable) return null;
  if (typeof v !== 'string' || !allowed.includes(v as T)) {
    throw new HttpError(400, 'invalid_request', `Field ${field} must be one of ${allowed.join(', ')}`);
  }
  return v as T;
}

export const escapeHtml = (s: string) =>
  s.replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]!);
