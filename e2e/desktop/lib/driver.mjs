// A small WebDriver client for the desktop program: starts WebKitWebDriver, opens a session that
// launches the program with --automation, and runs script in its page. The program gets a home and
// XDG folders of its own in a temporary folder.

import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, mkdirSync, readFileSync, writeFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const DRIVER = process.env.WEXLY_WEBDRIVER || '/usr/bin/WebKitWebDriver';

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function until(what, timeoutMs, probe) {
  const deadline = Date.now() + timeoutMs;
  let last;
  while (Date.now() < deadline) {
    try {
      const value = await probe();
      if (value) return value;
    } catch (e) {
      last = e;
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`timed out waiting for ${what}${last ? `: ${last.message}` : ''}`);
}

export class DesktopSession {
  static async start({ app = process.env.WEXLY_APP, args = [] } = {}) {
    if (!app) throw new Error('WEXLY_APP names the program to test');
    const home = mkdtempSync(join(tmpdir(), 'wexly-e2e-'));
    const env = { ...process.env, HOME: home };
    for (const [key, dir] of [
      ['XDG_CONFIG_HOME', 'config'],
      ['XDG_DATA_HOME', 'data'],
      ['XDG_CACHE_HOME', 'cache'],
      ['XDG_STATE_HOME', 'state'],
      ['XDG_RUNTIME_DIR', 'runtime'],
    ]) {
      env[key] = join(home, dir);
      mkdirSync(env[key], { recursive: true, mode: 0o700 });
    }
    const port = await freePort();
    const driver = spawn(DRIVER, [`--port=${port}`, '--host=127.0.0.1'], { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let log = '';
    driver.stdout.on('data', (d) => (log += d));
    driver.stderr.on('data', (d) => (log += d));
    const session = new DesktopSession(`http://127.0.0.1:${port}`, driver, home, () => log);
    try {
      await until('WebKitWebDriver', 10000, async () => (await session.request('GET', '/status')).ready);
      const created = await session.request('POST', '/session', {
        capabilities: {
          alwaysMatch: { 'webkitgtk:browserOptions': { binary: app, args: ['--automation', ...args] } },
        },
      });
      session.id = created.sessionId;
    } catch (e) {
      await session.stop();
      throw new Error(`${e.message}\n--- driver and program output ---\n${log}`);
    }
    return session;
  }

  constructor(base, driver, home, log) {
    this.base = base;
    this.driver = driver;
    this.home = home;
    this.log = log;
    this.id = null;
  }

  async request(method, path, body, timeoutMs = undefined) {
    const res = await fetch(this.base + path, {
      method,
      headers: body === undefined ? {} : { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: timeoutMs ? AbortSignal.timeout(timeoutMs) : undefined,
    });
    const answer = await res.json();
    if (!res.ok) throw new Error(`${method} ${path}: ${answer.value?.error}: ${answer.value?.message}`);
    return answer.value;
  }

  session(path) {
    return `/session/${this.id}${path}`;
  }

  // Runs `fn` (a function body's source or a function) in the page and returns its value.
  run(fn, ...args) {
    const script = typeof fn === 'function' ? `return (${fn}).apply(null, arguments);` : fn;
    return this.request('POST', this.session('/execute/sync'), { script, args });
  }

  // Runs an async function in the page and returns what its promise resolves to; a rejection comes
  // back as { error: message }.
  runAsync(fn, ...args) {
    const script = `const done = arguments[arguments.length - 1];
      Promise.resolve().then(() => (${fn}).apply(null, Array.prototype.slice.call(arguments, 0, -1)))
        .then((value) => done({ value }), (e) => done({ error: e && e.message !== undefined ? e.message : String(e) }));`;
    return this.request('POST', this.session('/execute/async'), { script, args });
  }

  // Calls a command through the page's bridge, as the front end does.
  invoke(cmd, args) {
    return this.runAsync((c, a) => window.__DESKTOP_INTERNALS__.invoke(c, a), cmd, args ?? {});
  }

  // Posts `text` to the shell as page code can: a raw call text on the bridge's own channel. Answers
  // the shell's reply ({ ok, value | error }).
  postRaw(text) {
    return this.runAsync((t) => new Promise((resolve) => {
      const id = 'raw-' + (window.__rawCalls = (window.__rawCalls || 0) + 1);
      document.addEventListener('desktop-bridge:answer', function on(e) {
        if (!e.detail.startsWith(id + ':')) return;
        document.removeEventListener('desktop-bridge:answer', on);
        resolve(JSON.parse(e.detail.slice(id.length + 1)));
      });
      if (document.dispatchEvent(new CustomEvent('desktop-bridge:call', { detail: id + ':' + t, cancelable: true })))
        resolve({ ok: false, error: 'nobody took the call' });
    }), text).then((answer) => answer.value);
  }

  // Starts the program again with this session's runtime folder (so it hands its arguments over to
  // the running instance); resolves its exit code.
  launchAgain(args) {
    const env = { ...process.env, HOME: this.home, XDG_RUNTIME_DIR: join(this.home, 'runtime') };
    delete env.SENTRY_DSN;
    return new Promise((resolve, reject) => {
      const child = spawn(process.env.WEXLY_APP, args, { env, stdio: 'ignore' });
      const timer = setTimeout(() => {
        child.kill('SIGKILL');
        reject(new Error('the second launch did not end'));
      }, 20000);
      child.on('error', reject);
      child.on('exit', (code) => {
        clearTimeout(timer);
        resolve(code);
      });
    });
  }

  // Waits until `fn` answers a truthy value in the page (the page's ready signals).
  waitFor(what, fn, timeoutMs = 20000, ...args) {
    return until(what, timeoutMs, () => this.run(fn, ...args));
  }

  // WebKit's snapshot can wait for ever on a frame that never comes (a backdrop blur without the DMA-BUF renderer,
  // seen with WebKitGTK 2.50). Screenshots are for people to look at, not checks: one that takes over 20 s is
  // skipped with a warning and the test goes on (the window keeps answering other commands meanwhile).
  async screenshot(file) {
    let png;
    try {
      png = await this.request('GET', this.session('/screenshot'), undefined, 20000);
    } catch (e) {
      if (e?.name !== 'TimeoutError' && e?.name !== 'AbortError') throw e;
      console.warn(`screenshot ${file} skipped: WebKit's snapshot did not come within 20 s`);
      return null;
    }
    writeFileSync(file, Buffer.from(png, 'base64'));
    return file;
  }

  windowRect() {
    return this.request('GET', this.session('/window/rect'));
  }

  setWindowRect(rect) {
    return this.request('POST', this.session('/window/rect'), rect);
  }

  // Process ids of everything the driver started (the program under test and its web processes).
  programPids() {
    const children = (pid) => {
      try {
        return readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').split(/\s+/).filter(Boolean).map(Number);
      } catch {
        return [];
      }
    };
    const out = [];
    const stack = children(this.driver.pid);
    while (stack.length) {
      const pid = stack.pop();
      out.push(pid);
      stack.push(...children(pid));
    }
    return out;
  }

  async stop() {
    const programs = this.programPids();
    if (this.id) {
      try {
        await this.request('DELETE', this.session(''));
      } catch {
        // the program may already be gone
      }
      this.id = null;
    }
    // The program ends with its session; one that does not is ended here.
    const gone = () => programs.every((pid) => !existsSync(`/proc/${pid}`) ||
      /^\S+ \S+ Z/.test(readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/\(.*\)/, 'x')));
    try {
      await until('the program to end', 10000, async () => gone());
    } catch {
      for (const pid of programs) {
        try {
          process.kill(pid, 'SIGKILL');
        } catch {
          // already gone
        }
      }
    }
    this.driver.kill();
    await new Promise((r) => (this.driver.exitCode !== null ? r() : this.driver.once('exit', r)));
    // The program inherited the driver's output pipes; let go of them.
    this.driver.stdout.destroy();
    this.driver.stderr.destroy();
    // The program may still be writing its caches for a moment after the session ends.
    rmSync(this.home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  }
}
