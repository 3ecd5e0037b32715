// App presence through the real desktop host: the host (WebKitGTK under Xvfb + jwm, driven by
// WebDriver) runs the signed-in home page against the real server; when another X window comes
// to the front, the page registers that executable with the icon the host extracts and reports
// it, and the server's history for the user lists it with that icon.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { missingHostRequirement, hostWithServer, eventually } from './helpers/host.mjs';
import { serverBinary } from '../server/helpers/server.mjs';

const PNG_SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
const FOREGROUND_PREFIX = '[GameDetector] 👁️  Foreground: ';
const DETECTOR_STARTED = '[GameDetector] 🎮 Iniciado';
// Generous limits for a loaded machine; they bound waits for conditions, they time nothing.
const DETECTION_LIMIT_MS = 30_000; // one foreground change reaching the server's history
const SCENARIO_LIMIT_MS = 240_000;

function missingTool() {
  for (const tool of ['xterm', 'xdotool']) {
    try {
      execFileSync('sh', ['-c', `command -v ${tool}`], { stdio: 'ignore' });
    } catch {
      return `missing ${tool} (apt-get install ${tool})`;
    }
  }
  return false;
}

function missingServer() {
  try {
    serverBinary();
    return false;
  } catch (err) {
    return err.message;
  }
}

const skip = missingHostRequirement() || missingTool() || missingServer();
if (skip) console.log(`# host presence end-to-end test skipped: ${skip}`);

const world = hostWithServer(skip);

const xdotool = (...args) => execFileSync('xdotool', args, { env: world.x.env }).toString().trim();

/** Ids of the visible windows that xdotool finds with `args`. */
function windows(...args) {
  try {
    return xdotool('search', '--onlyvisible', ...args).split('\n').filter(Boolean);
  } catch {
    return []; // xdotool exits with 1 when nothing matches
  }
}

/** The executable the host's detector reported last, from its log. */
function lastForeground(host) {
  const line = host.output().findLast((l) => l.includes(FOREGROUND_PREFIX));
  return line ? line.slice(line.indexOf(FOREGROUND_PREFIX) + FOREGROUND_PREFIX.length).split(' | ')[0] : null;
}

/** Waits until `condition()` holds, polling; answers false at `limitMs`. */
async function waitFor(condition, limitMs) {
  const deadline = Date.now() + limitMs;
  for (;;) {
    if (await condition()) return true;
    if (Date.now() > deadline) return false;
    await new Promise((r) => setTimeout(r, 200));
  }
}

/**
 * Brings the window that `findWindow` answers to the front, again and again (the window manager
 * may not have done it yet, or something else took the focus), until the host's detector logs
 * `isExpected` of the executable in front.
 */
async function focusUntilDetected(host, findWindow, isExpected, what) {
  const focused = await waitFor(async () => {
    const id = findWindow();
    if (id) {
      try {
        xdotool('windowactivate', id);
      } catch {
        // the window manager refused this time; try again
      }
    }
    // A detector round takes 2 s: give it a few before activating again.
    return waitFor(() => isExpected(lastForeground(host)), 6000);
  }, SCENARIO_LIMIT_MS);
  assert.ok(focused, `the host never reported ${what} in front:\n${host.output().slice(-40).join('\n')}`);
}

/** Whether the page's own desktop detector is running (the page's module, imported again). */
async function pageDetectorRunning(host) {
  const answer = await host.executeAsync(
    'const done = arguments[arguments.length - 1]; import("./js/modules/presence/desktopDetector.js").then((m) => done(m.isDetectorRunning()), (e) => done(String(e)));',
  ).catch(() => false);
  return answer === true;
}

async function historyEntry(packageName) {
  const res = await world.server.api('/api/apps/history', { token: world.user.token });
  assert.equal(res.status, 200, res.text);
  return res.body.apps.find((a) => a.package_name === packageName && a.icon_url) ?? null;
}

/** Width and height from a PNG's header. */
function pngSize(bytes) {
  assert.ok(bytes.subarray(0, 8).equals(PNG_SIGNATURE), 'a PNG file');
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}

test('focusing another X window puts its executable with its icon in the user\'s history', { skip }, async (t) => {
  const host = await world.openHost();
  let terminal;
  try {
    // Signed in through the stored session, then the home page, which starts app presence.
    await eventually(() => host.execute('return Boolean(window.Platform)'), 'the platform facade');
    await host.execute('localStorage.setItem("authToken", arguments[0]); localStorage.setItem("app-lang", "es");', [world.user.token]);
    const home = new URL('home.html', await host.url()).href;
    await host.navigate(home);
    await host.waitForUrl((u) => new URL(u).pathname.endsWith('/home.html'));
    // The detector only reports changes of the foreground: the terminal appears once this page
    // listens (an earlier page may have started the host's detector already).
    assert.ok(
      await waitFor(() => host.output().some((l) => l.includes(DETECTOR_STARTED)) && pageDetectorRunning(host), SCENARIO_LIMIT_MS),
      `the page never started the host's detector:\n${host.output().slice(-40).join('\n')}`,
    );

    terminal = spawn('xterm', ['-T', 'Zephyrnest - Terminal de prueba', '-e', 'sleep', '600'], { env: world.x.env, stdio: 'ignore' });
    const terminalWindow = () => windows('--pid', String(terminal.pid))[0];
    const hostWindow = () => windows('--classname', '^zephyrnest$').find((id) => xdotool('getwindowname', id) === 'Zephyrnest');

    // The page may have subscribed just after the detector's first report: should the terminal's
    // report be missed, the host goes back in front and the terminal comes forward again.
    let entry = null;
    let rounds = 0;
    const deadline = Date.now() + SCENARIO_LIMIT_MS;
    while (!entry) {
      rounds += 1;
      await focusUntilDetected(host, terminalWindow, (exe) => exe === 'xterm', 'the terminal');
      await waitFor(async () => (entry = await historyEntry('xterm')), DETECTION_LIMIT_MS);
      if (entry) break;
      assert.ok(Date.now() < deadline, `the history never listed xterm:\n${host.output().slice(-40).join('\n')}`);
      await focusUntilDetected(host, hostWindow, (exe) => exe && exe !== 'xterm', 'its own window');
    }

    t.diagnostic(`the terminal came forward ${rounds} time(s)`);

    // The icon was registered in the catalogue and is served as a PNG of the host's icon size.
    assert.match(entry.icon_url, /^\/uploads\/app_icons\/[0-9a-f]{64}\.png$/);
    const catalogue = await world.server.api('/api/apps/xterm', { token: world.user.token });
    assert.equal(catalogue.body.found, true);
    assert.equal(catalogue.body.app.icon_url, entry.icon_url);
    const file = await fetch(world.server.base + entry.icon_url);
    assert.equal(file.status, 200);
    assert.match(file.headers.get('content-type'), /^image\/png/);
    const served = pngSize(Buffer.from(await file.arrayBuffer()));
    const local = await host.executeAsync(
      'const done = arguments[arguments.length - 1]; window.__ZEPHYRNEST__.invoke("get_app_icon", { exePath: arguments[0] }).then(done, (e) => done(String(e)));',
      [execFileSync('sh', ['-c', 'command -v xterm']).toString().trim()],
    );
    assert.deepEqual(served, pngSize(Buffer.from(local, 'base64')));
  } finally {
    terminal?.kill('SIGTERM');
    await host.stop();
  }
});
