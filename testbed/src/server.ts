// One HTTP server for every stand-in: the Wexly service, the identity platform, the browser
// back end, IP geolocation, the built front end and the fault hooks.
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import { bffRoutes } from './bff.ts';
import { Context, type Settings } from './context.ts';
import { openDb } from './db.ts';
import { applyFault, faultRoutes, Faults } from './faults.ts';
import { feedbackRoutes } from './service/feedback.ts';
import { errorReply, HttpError, makeCtx, reply, Reply, Router, send } from './http.ts';
import { identityRoutes } from './identity.ts';
import { analyticsRoutes } from './service/analytics.ts';
import { noteRoutes } from './service/notes.ts';
import { noteContentRoutes } from './service/note-content.ts';
import { syncRoutes } from './service/sync.ts';
import { workspaceRoutes } from './service/workspace.ts';
import { workspacePanelRoutes } from './service/workspace-panels.ts';
import { sharingRoutes } from './service/sharing.ts';
import { transcriptionRoutes } from './service/transcription.ts';
import { serveStatic } from './static.ts';

const ALLOWED_HEADERS = 'Authorization, Content-Type, Accept, X-CSRF-Token, X-Quillbox-Attachment-Token';
const ALLOWED_METHODS = 'GET, HEAD, POST, PUT, PATCH, DELETE, OPTIONS';
const LOCAL_ORIGIN = /^https?:\/\/(localhost|127\.0\.0\.1|\[::1\])(:\d{1,5})?$/;
/** Paths that belong to the stand-ins; everything else may be the front end. */
const SERVER_PREFIXES = ['/api/', '/oauth/', '/__testbed/', '/json/', '/updates/'];

export function corsOriginAllowed(origin: string): boolean {
  return origin === 'desktop://localhost' || LOCAL_ORIGIN.test(origin);
}

/** Browsers keep cookies per host name, so redirects stay on the name the client used. */
function requestOrigin(host: string | undefined, own: string): string {
  const port = new URL(own).port;
  const m = host ? /^(localhost|127\.0\.0\.1|\[::1\]):(\d+)$/.exec(host) : null;
  return m && m[2] === port ? `http://${host}` : own;
}

export interface Testbed {
  origin: string;
  port: number;
  context: Context;
  close(): Promise<void>;
}

export async function startTestbed(settings: Settings): Promise<Testbed> {
  const db = openDb(settings.dataDir);
  const tb = new Context(db, settings);
  const faults = new Faults();
  const router = new Router();

  router.get('/api/health', () => ({ status: 'ok', time: new Date(tb.now()).toISOString() }));
  router.get('/json', (c) => geolocation(c.query));
  router.get('/json/', (c) => geolocation(c.query));
  const geolocation = (q: URLSearchParams) => {
    const fields = (q.get('fields') ?? 'countryCode').split(',');
    return fields.includes('countryCode') ? { countryCode: settings.countryCode } : {};
  };
  // The update server: a release manifest naming the version this build already runs, so the
  // desktop's check finds nothing to install.
  router.get('/updates/latest.json', () => ({
    version: '0.4.1',
    notes: null,
    pub_date: new Date(tb.now()).toISOString(),
    platforms: {},
  }));
  identityRoutes(tb, router);
  bffRoutes(tb, router);
  sharingRoutes(tb, router);
  noteRoutes(tb, router);
  noteContentRoutes(tb, router);
  analyticsRoutes(tb, router);
  workspaceRoutes(tb, router);
  workspacePanelRoutes(tb, router);
  syncRoutes(tb, router);
  feedbackRoutes(tb, router);
  transcriptionRoutes(tb, router);
  faultRoutes(tb, faults, router);

  const server = http.createServer(async (req, res) => {
    const method = req.method ?? 'GET';
    let url: URL;
    try {
      url = new URL(req.url ?? '/', 'http://testbed.invalid');
    } catch {
      send(res, reply(400, { error: 'bad_request', message: 'Unreadable request address' }));
      return;
    }
    const origin = req.headers.origin;
    if (typeof origin === 'string' && corsOriginAllowed(origin)) {
      res.setHeader('Access-Control-Allow-Origin', origin);
      res.setHeader('Access-Control-Allow-Credentials', 'true');
      res.setHeader('Access-Control-Expose-Headers', 'X-Total-Count');
      res.setHeader('Vary', 'Origin');
    }
    if (method === 'OPTIONS') {
      if (typeof origin === 'string' && corsOriginAllowed(origin)) {
        res.setHeader('Access-Control-Allow-Methods', ALLOWED_METHODS);
        res.setHeader('Access-Control-Allow-Headers', ALLOWED_HEADERS);
        res.setHeader('Access-Control-Max-Age', '600');
      }
      send(res, reply(204, null));
      return;
    }
    const path = url.pathname;
    if (!path.startsWith('/__testbed/')) {
      const rule = faults.take(method, path);
      if (rule && (await applyFault(rule, res)) === 'handled') return;
    }
    const c = makeCtx(req, res, url, settings.bodyLimitBytes, requestOrigin(req.headers.host, tb.origin));
    let out: Reply;
    try {
      const m = router.match(method, path);
      if (m) {
        c.params = m.params;
        const value = await m.handler(c);
        out = value instanceof Reply ? value : reply(200, value);
      } else {
        const isServerPath = SERVER_PREFIXES.some((p) => path.startsWith(p)) || path === '/api' || path === '/json';
        const page = !isServerPath && (method === 'GET' || method === 'HEAD') ? serveStatic(settings.webDir, path) : null;
        if (page) out = page;
        else if (router.hasPath(path)) out = errorReply(new HttpError(405, 'method_not_allowed', `${method} is not allowed here`));
        else out = errorReply(new HttpError(404, 'not_found', `No route for ${method} ${path}`));
      }
    } catch (e) {
      if (e instanceof HttpError) {
        out = errorReply(e);
        if (e.status === 401) res.setHeader('WWW-Authenticate', 'Bearer error="invalid_token"');
        if (e.status === 413) res.setHeader('Connection', 'close');
      } else {
        console.error('testbed: request failed:', method, path, e);
        out = errorReply(new HttpError(500, 'internal_error', 'The testbed failed on this request'));
      }
    }
    send(res, out, method === 'HEAD');
  });

  await new Promise<void>((resolve, reject) => {
    server.once('error', reject);
    server.listen(settings.port, settings.host, () => resolve());
  });
  const port = (server.address() as AddressInfo).port;
  tb.origin = `http://${settings.host}:${port}`;
  return {
    origin: tb.origin,
    port,
    context: tb,
    close: () =>
      new Promise<void>((resolve) => {
        server.close(() => {
          db.close();
          resolve();
        });
        server.closeAllConnections();
      }),
  };
}
