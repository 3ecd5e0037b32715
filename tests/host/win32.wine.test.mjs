// The Windows build of the host (build/win32, cross-compiled with mingw-w64) run under wine64 in
// a private X display: the Win32 unit tests, then zephyrnest-probe.exe against its own window, a
// second wine program (notepad) brought to the front, and the icon pipeline.
//
// One fresh wine prefix serves the whole file; every wine process writes into files (wine's
// background processes keep inherited pipes open) and `wineserver -k` ends them at the close.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, openSync, closeSync, readFileSync, mkdirSync, rmSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { inflateSync } from 'node:zlib';
import { startXSession, eventually } from '../e2e/helpers/host.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const WIN32_DIR = path.join(process.env.ZN_BUILD_DIR || path.join(ROOT, 'build'), 'win32');
const PROBE = path.join(WIN32_DIR, 'tests/host/zephyrnest-probe.exe');
const UNITS = path.join(WIN32_DIR, 'tests/host/zn_host_win32_tests.exe');
const WINE = '/usr/lib/wine/wine64';
const WINESERVER = '/usr/lib/wine/wineserver';
const NOTEPAD = 'C:\\windows\\system32\\notepad.exe';

function missing() {
  if (!existsSync(WINE)) return 'wine64 missing (apt-get install -y wine64)';
  if (!existsSync(PROBE) || !existsSync(UNITS)) return `Windows build missing in ${WIN32_DIR} (apt-get install -y g++-mingw-w64-x86-64-posix, then build)`;
  return false;
}
const skip = missing();

let env;
let x;
let logs;
let prefix;
let runs = 0;

// Runs a wine program to its end with its output in files; answers { status, stdout, stderr }.
function wine(args, { timeout = 240000 } = {}) {
  const name = `run-${++runs}`;
  const out = path.join(logs, `${name}.out`);
  const err = path.join(logs, `${name}.err`);
  const fds = [openSync(out, 'w'), openSync(err, 'w')];
  const result = spawnSync(WINE, args, { env, stdio: ['ignore', fds[0], fds[1]], timeout });
  fds.forEach(closeSync);
  return { status: result.status, stdout: readFileSync(out, 'utf8'), stderr: readFileSync(err, 'utf8') };
}

// The one JSON line a probe command prints.
function probe(...args) {
  const run = wine([PROBE, ...args]);
  assert.equal(run.status, 0, `zephyrnest-probe ${args.join(' ')}: ${run.stderr.slice(-2000)}`);
  const lines = run.stdout.split(/\r?\n/).filter(Boolean);
  assert.equal(lines.length, 1, run.stdout);
  return JSON.parse(lines[0]);
}

// Decodes an 8-bit RGBA, non-interlaced PNG (what the host produces) into its header and pixels.
function decodePng(bytes) {
  assert.deepEqual([...bytes.subarray(0, 8)], [137, 80, 78, 71, 13, 10, 26, 10], 'PNG signature');
  let offset = 8;
  let header;
  const data = [];
  while (offset < bytes.length) {
    const length = bytes.readUInt32BE(offset);
    const type = bytes.toString('latin1', offset + 4, offset + 8);
    const body = bytes.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      header = { width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8], colourType: body[9], interlace: body[12] };
    }
    if (type === 'IDAT') data.push(body);
    offset += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = header.width * 4;
  const pixels = Buffer.alloc(stride * header.height);
  for (let y = 0; y < header.height; y++) {
    const filter = raw[y * (stride + 1)];
    for (let i = 0; i < stride; i++) {
      const value = raw[y * (stride + 1) + 1 + i];
      const a = i >= 4 ? pixels[y * stride + i - 4] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + i] : 0;
      const c = i >= 4 && y > 0 ? pixels[(y - 1) * stride + i - 4] : 0;
      const p = a + b - c;
      const paeth = Math.abs(p - a) <= Math.abs(p - b) && Math.abs(p - a) <= Math.abs(p - c) ? a : Math.abs(p - b) <= Math.abs(p - c) ? b : c;
      const predictor = [0, a, b, (a + b) >> 1, paeth][filter];
      pixels[y * stride + i] = (value + predictor) & 0xff;
    }
  }
  return { header, pixels };
}

describe('Windows host under wine', { skip }, () => {
  before(async () => {
    x = await startXSession();
    prefix = path.join(WIN32_DIR, 'wine-prefix');
    logs = path.join(WIN32_DIR, 'wine-logs');
    rmSync(prefix, { recursive: true, force: true });
    rmSync(logs, { recursive: true, force: true });
    mkdirSync(logs, { recursive: true });
    env = { ...x.env, WINEPREFIX: prefix, WINEDEBUG: '-all', WINEDLLOVERRIDES: 'mscoree,mshtml=', WINEARCH: 'win64' };
    const boot = wine(['wineboot', '--init']);
    assert.equal(boot.status, 0, `wineboot: ${boot.stderr.slice(-2000)}`);
  });

  after(async () => {
    if (env) spawnSync(WINESERVER, ['-k'], { env, stdio: 'ignore', timeout: 60000 });
    if (x) await x.stop();
    if (prefix) rmSync(prefix, { recursive: true, force: true });
  });

  test('the Win32 unit tests pass: probe, icon source, tray, and the portable core', () => {
    const run = wine([UNITS, '--gtest_brief=1']);
    assert.equal(run.status, 0, run.stdout.slice(-6000) + run.stderr.slice(-2000));
    assert.match(run.stdout, /\[ {2}PASSED {2}\] \d+ tests/);
  });

  test('foreground: the probe program\'s own window, with its Windows path, title and time', () => {
    const start = Math.floor(Date.now() / 1000);
    const game = probe('foreground', 'Sonda de Zephyrnest ñ');
    const end = Math.floor(Date.now() / 1000);
    assert.deepEqual(Object.keys(game), ['exe_name', 'exe_path', 'window_title', 'detected_at']);
    assert.equal(game.exe_name, 'zephyrnest-probe.exe');
    assert.match(game.exe_path, /^[A-Z]:\\.*\\zephyrnest-probe\.exe$/);
    assert.equal(game.window_title, 'Sonda de Zephyrnest ñ');
    assert.ok(game.detected_at >= start && game.detected_at <= end, `${game.detected_at} not in [${start}, ${end}]`);
  });

  test('foreground: a second wine program brought to the front is reported with its own executable', async () => {
    const out = openSync(path.join(logs, 'notepad.out'), 'w');
    const notepad = spawn(WINE, ['notepad'], { env, stdio: ['ignore', out, out], detached: true });
    closeSync(out);
    try {
      const game = await eventually(() => {
        const seen = probe('foreground');
        return seen && seen.exe_name.toLowerCase() === 'notepad.exe' ? seen : null;
      }, 'notepad in front');
      assert.equal(game.exe_path.toLowerCase(), NOTEPAD.toLowerCase());
      assert.match(game.window_title, /Notepad|Bloc de notas/);
      assert.ok(Math.abs(game.detected_at - Date.now() / 1000) < 120);
    } finally {
      notepad.kill('SIGKILL');
    }
  });

  test('icon: an RGBA PNG for a wine executable, null for a missing path', () => {
    const text = probe('icon', NOTEPAD);
    assert.equal(typeof text, 'string');
    assert.match(text, /^[A-Za-z0-9+/]+={0,2}$/);
    const { header, pixels } = decodePng(Buffer.from(text, 'base64'));
    assert.ok(header.width > 0 && header.height > 0, JSON.stringify(header));
    assert.deepEqual({ depth: header.depth, colourType: header.colourType, interlace: header.interlace }, { depth: 8, colourType: 6, interlace: 0 });
    const alphas = [];
    for (let i = 3; i < pixels.length; i += 4) alphas.push(pixels[i]);
    assert.ok(alphas.some((a) => a === 255), 'opaque pixels');
    assert.ok(alphas.some((a) => a !== 0), 'never all transparent');

    assert.equal(probe('icon', 'C:\\no\\such\\program.exe'), null);
  });

  test('icon-gdi: hundreds of extractions leave the GDI and USER object counts unchanged', (t) => {
    const counts = probe('icon-gdi', NOTEPAD, '300');
    assert.equal(counts.produced, 300);
    assert.equal(counts.after, counts.before);
    assert.equal(counts.user_after, counts.user_before);
    // wine 8 answers GetGuiResources with 0: there the counts only bite on Windows.
    if (counts.before === 0) t.diagnostic('GetGuiResources answers 0 under this wine: the object counts were not measured');
  });
});
