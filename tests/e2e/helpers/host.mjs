// The real desktop host under a private X display (Xvfb + jwm + a session bus), driven through
// WebDriver (WebKitWebDriver from webkit2gtk-driver).
//
//   const x = await startXSession();
//   const driver = await startHostSession(x, { args: ['zephyrnest://open/home.html'] });
//   await driver.waitForUrl((url) => url.endsWith('/home.html'));
//   await driver.execute('return window.Platform.name');
//   driver.output();  // the host's log lines so far
//   await driver.stop(); await x.stop();
import { before, after } from 'node:test';
import { spawn, execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdtemp, mkdir, rm, chmod } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { freePort } from '../../server/helpers/services.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const TOOLS = ['Xvfb', 'jwm', 'dbus-daemon', 'xprop', 'WebKitWebDriver'];
const WAIT_LIMIT_MS = 60000;

export function hostBinary() {
  if (process.env.ZN_HOST_BIN) return process.env.ZN_HOST_BIN;
  const candidate = path.join(ROOT, 'build-host', 'src', 'zephyrnest');
  return existsSync(candidate) ? candidate : path.join(ROOT, 'build', 'src', 'zephyrnest');
}

function onPath(tool) {
  try {
    execFileSync('sh', ['-c', `command -v ${tool}`], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

/** Why the host cannot be driven here, or false when it can. */
export function missingHostRequirement() {
  if (!existsSync(hostBinary())) return `desktop host not built (${hostBinary()}); set ZN_HOST_BIN`;
  const missing = TOOLS.filter((t) => !onPath(t));
  return missing.length ? `missing ${missing.join(', ')} (apt-get install xvfb jwm dbus x11-utils webkit2gtk-driver)` : false;
}

/** Calls `probe` until it answers something truthy; fails after a generous limit. */
export async function eventually(probe, what) {
  const deadline = Date.now() + WAIT_LIMIT_MS;
  for (;;) {
    try {
      const value = await probe();
      if (value) return value;
    } catch {
      // not ready yet
    }
    if (Date.now() > deadline) throw new Error(`gave up waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}


function stopChild(child) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    child.once('exit', resolve);
    child.kill('SIGTERM');
  });
}

/**
 * Calls `probe` until it answers something truthy within `limitMs`; false when it never does.
 */
async function within(limitMs, probe) {
  const deadline = Date.now() + limitMs;
  while (Date.now() <= deadline) {
    try {
      if (await probe()) return true;
    } catch {
      // not ready yet
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  return false;
}

const DISPLAY_LIMIT_MS = 15000;
const X_SESSION_ATTEMPTS = 3;

/**
 * A private X display with a window manager and a session bus; fresh per-user folders. Two X
 * servers started at the same moment can both claim one display number, and the loser then
 * accepts no client: a display that nobody can reach is stopped and another one started.
 */
export async function startXSession() {
  for (let attempt = 1; ; attempt++) {
    try {
      return await startXSessionOnce();
    } catch (err) {
      if (attempt >= X_SESSION_ATTEMPTS) throw err;
    }
  }
}

async function startXSessionOnce() {
  const dir = await mkdtemp(path.join(tmpdir(), 'zn-x-'));
  const children = [];
  const stop = async () => {
    for (const child of children.reverse()) await stopChild(child);
    await rm(dir, { recursive: true, force: true });
  };
  try {
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'], {
      stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
    });
    children.push(xvfb);
    const display = await new Promise((resolve, reject) => {
      let text = '';
      xvfb.stdio[3].on('data', (d) => {
        text += d;
        if (text.includes('\n')) resolve(text.trim());
      });
      xvfb.once('exit', () => reject(new Error('Xvfb did not start')));
    });
    const env = {
      ...process.env,
      DISPLAY: `:${display}`,
      HOME: dir,
      XDG_DATA_HOME: path.join(dir, 'data'),
      XDG_CACHE_HOME: path.join(dir, 'cache'),
      XDG_CONFIG_HOME: path.join(dir, 'config'),
      XDG_RUNTIME_DIR: path.join(dir, 'runtime'),
      WEBKIT_DISABLE_COMPOSITING_MODE: '1',
      NO_AT_BRIDGE: '1',
    };
    const reachable = () => {
      execFileSync('xprop', ['-root', '-len', '0'], { env, stdio: 'ignore' });
      return true;
    };
    if (!await within(DISPLAY_LIMIT_MS, reachable)) {
      throw new Error(`display ${env.DISPLAY} accepts no client`);
    }
    for (const sub of ['data', 'cache', 'config', 'runtime']) await mkdir(path.join(dir, sub), { recursive: true });
    await chmod(path.join(dir, 'runtime'), 0o700);
    const bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { env, stdio: ['ignore', 'pipe', 'ignore'] });
    children.push(bus);
    env.DBUS_SESSION_BUS_ADDRESS = await new Promise((resolve, reject) => {
      let text = '';
      bus.stdout.on('data', (d) => {
        text += d;
        const line = text.split('\n').find((l) => l.startsWith('unix:'));
        if (line) resolve(line.trim());
      });
      bus.once('exit', () => reject(new Error('dbus-daemon did not start')));
    });
    children.push(spawn('jwm', [], { env, stdio: 'ignore' }));
    await eventually(() => execFileSync('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'], { env }).toString().includes('window id'), 'jwm');
    return { env, stop };
  } catch (err) {
    await stop();
    throw err;
  }
}

/** Starts WebKitWebDriver and a session that launches the host with `args` after "--automation". */
export async function startHostSession(x, { args = [], env = {} } = {}) {
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', ['--host=127.0.0.1', `--port=${port}`], { env: { ...x.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
  // The driver's output carries the host's log lines.
  const lines = [];
  for (const stream of [driver.stdout, driver.stderr]) {
    let partial = '';
    stream.setEncoding('utf8');
    stream.on('data', (chunk) => {
      const parts = (partial + chunk).split('\n');
      partial = parts.pop();
      lines.push(...parts);
    });
  }
  const base = `http://127.0.0.1:${port}`;
  const request = async (method, endpoint, body) => {
    const res = await fetch(base + endpoint, {
      method,
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await res.json();
    if (!res.ok) throw new Error(`WebDriver ${method} ${endpoint}: ${JSON.stringify(answer.value)}`);
    return answer.value;
  };
  const capabilities = { alwaysMatch: { 'webkitgtk:browserOptions': { binary: hostBinary(), args: ['--automation', ...args] } } };
  const { sessionId } = await eventually(() => request('POST', '/session', { capabilities }), 'a WebDriver session');
  const session = `/session/${sessionId}`;
  return {
    url: () => request('GET', `${session}/url`),
    navigate: (url) => request('POST', `${session}/url`, { url }),
    execute: (script, scriptArgs = []) => request('POST', `${session}/execute/sync`, { script, args: scriptArgs }),
    executeAsync: (script, scriptArgs = []) => request('POST', `${session}/execute/async`, { script, args: scriptArgs }),
    async waitForUrl(test) {
      return eventually(async () => {
        const url = await request('GET', `${session}/url`);
        return test(url) ? url : null;
      }, 'the expected page');
    },
    /** Every complete line the host (and the driver) printed so far. */
    output: () => [...lines],
    async stop() {
      await request('DELETE', session).catch(() => {});
      await stopChild(driver);
    },
  };
}

/**
 * The set-up of a host test file: before its tests, the real server with one registered user and
 * an X session; after them, both stopped. Returns the object that holds `server`, `user` and `x`
 * once they exist, and `openHost(args)` for a host talking to that server. Nothing starts when
 * `skip` is set.
 */
export function hostWithServer(skip) {
  const world = {
    openHost: (args = []) => startHostSession(world.x, { args, env: { ZEPHYRNEST_BACKEND_ORIGIN: world.server.origin } }),
  };
  before(async () => {
    if (skip) return;
    const { startServer } = await import('../../server/helpers/server.mjs');
    world.server = await startServer();
    world.user = await world.server.registerUser();
    world.x = await startXSession();
  });
  after(async () => {
    await world.x?.stop();
    await world.server?.stop();
  });
  return world;
}
