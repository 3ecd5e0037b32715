// App presence: hint names, ids, catalogue lookup and registration, the report on the
// connection and the one-time bootstrap. The facade is a small stand-in for the host's.
import { test, describe, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { installDom, importFresh } from './helpers/dom.mjs';

installDom();
const realFetch = globalThis.fetch;
afterEach(() => { globalThis.fetch = realFetch; });

// Answers by "METHOD /path" below the REST base; records every request.
function routedFetch(routes) {
  const calls = [];
  globalThis.fetch = async (url, init = {}) => {
    const key = `${init.method || 'GET'} ${new URL(String(url)).pathname.replace(/^\/app/, '')}`;
    calls.push({ key, body: init.body ? JSON.parse(init.body) : null });
    const answer = routes[key];
    if (!answer) return new Response('{"message":"no route"}', { status: 404 });
    return new Response(JSON.stringify(answer), { status: 200 });
  };
  return calls;
}

function fakePlatform({ icons = {} } = {}) {
  const handlers = [];
  return {
    name: 'desktop',
    gameDetector: {
      started: 0,
      async start() { this.started++; return true; },
      async stop() {},
      onChange(h) { handlers.push(h); return () => handlers.splice(handlers.indexOf(h), 1); },
      async getAppIcon(path) { return icons[path] ?? null; },
    },
    report: (info) => handlers.forEach((h) => h(info)),
  };
}

function fakeSocket() {
  return { connected: true, sent: [], listeners: {}, emit(e, p) { this.sent.push([e, p]); }, on(e, h) { (this.listeners[e] ||= []).push(h); } };
}

const detector = await importFresh('js/modules/presence/desktopDetector.js');
const appData = await importFresh('js/modules/presence/appData.js');

describe('pure helpers', () => {
  const titles = [
    ['Minecraft 1.21.4 - Singleplayer', 'javaw.exe', 'Singleplayer'],
    ['Untitled - Notepad', 'notepad.exe', 'Notepad'],
    ['a - b - c', 'x.exe', 'c'],
    ['Steam', 'steam.exe', 'Steam'],
    ['Game -  - Server', 'g.exe', 'Server'],
    ['', 'code.exe', 'code.exe'],
    [null, 'code.exe', 'code.exe'],
    ['A-B', 'x.exe', 'A-B'],
  ];
  for (const [title, exe, hint] of titles) {
    test(`hint name of ${JSON.stringify(title)} is ${hint}`, () => assert.equal(detector.hintNameFromTitle(title, exe), hint));
  }
  test('normalizeAppId lower-cases on the desktop only', () => {
    assert.equal(appData.normalizeAppId('Code.EXE', 'desktop'), 'code.exe');
    assert.equal(appData.normalizeAppId('com.Game.App', 'mobile'), 'com.Game.App');
  });
});

describe('getAppData', () => {
  let data;
  beforeEach(async () => { data = await importFresh('js/modules/presence/appData.js'); });

  test('a known app takes the catalogue flag and icon; the hint name wins; one lookup per id', async () => {
    const calls = routedFetch({ 'GET /api/apps/steam.exe': { found: true, app: { is_game: false, app_name: 'Steam', icon_url: '/uploads/apps/steam.png' } } });
    const platform = fakePlatform();
    const [a, b] = await Promise.all([
      data.getAppData('steam.exe', { hintName: ' Library ' }, platform),
      data.getAppData('steam.exe', { hintName: 'Other' }, platform),
    ]);
    assert.deepEqual(a, b);
    assert.equal(a.name, 'Library');
    assert.match(a.icon, /\/app\/uploads\/apps\/steam\.png$/);
    assert.equal(a.is_game, false);
    assert.equal(calls.length, 1);
  });

  test('an unknown app with an icon is registered once and its answer gives the flag', async () => {
    const calls = routedFetch({
      'GET /api/apps/game.exe': { found: false },
      'POST /api/apps/auto-register': { success: true, data: { is_game: true, app_name: 'Game', icon_url: '/i.png' } },
    });
    const platform = fakePlatform({ icons: { 'C:/g/game.exe': 'QUJD' } });
    const entry = await data.getAppData('game.exe', { hintName: '', exePath: 'C:/g/game.exe' }, platform);
    await data.getAppData('game.exe', {}, platform);
    assert.deepEqual(entry, { name: 'Game', icon: 'data:image/png;base64,QUJD', is_game: true });
    assert.deepEqual(calls.map((c) => c.key), ['GET /api/apps/game.exe', 'POST /api/apps/auto-register']);
    assert.deepEqual(calls[1].body, { packageName: 'game.exe', appName: 'game.exe', iconBase64: 'QUJD' });
  });

  test('an unknown app without an icon keeps its hint name, no icon, no flag, and is not registered', async () => {
    const calls = routedFetch({ 'GET /api/apps/tool.exe': { found: false } });
    const entry = await data.getAppData('tool.exe', { hintName: 'Tool' }, fakePlatform());
    assert.deepEqual(entry, { name: 'Tool', icon: null, is_game: null });
    assert.equal(calls.length, 1);
  });

  test('a catalogue error degrades to local data and is not retried', async () => {
    const calls = routedFetch({});
    const entry = await data.getAppData('x y.exe', { hintName: 'X' }, fakePlatform());
    await data.getAppData('x y.exe', {}, fakePlatform());
    assert.deepEqual(entry, { name: 'X', icon: null, is_game: null });
    assert.deepEqual(calls.map((c) => c.key), ['GET /api/apps/x%20y.exe']);
  });
});

describe('reporting', () => {
  test('detector reports become "update_current_app"; case variants share one id; reconnect re-sends', async () => {
    routedFetch({ 'GET /api/apps/code.exe': { found: true, app: { is_game: false, app_name: 'VS Code', icon_url: null } } });
    const boot = await importFresh('js/modules/presence/appBootstrap.js');
    const platform = fakePlatform();
    const socket = fakeSocket();
    const changes = [];
    assert.equal(await boot.bootstrapAppDetection({ socket, onChange: (c) => changes.push(c), platform }), true);
    assert.equal(await boot.bootstrapAppDetection({ socket, onChange: () => {}, platform }), false);
    assert.equal(platform.gameDetector.started, 1);

    platform.report({ exe_name: 'Code.exe', exe_path: '', window_title: 'main.js - proj - Visual Studio Code' });
    platform.report({ exe_name: 'code.exe', exe_path: '', window_title: 'Other' });
    await new Promise((r) => setTimeout(r, 20));
    const sent = socket.sent.filter(([e]) => e === 'update_current_app').map(([, p]) => p);
    assert.deepEqual(sent, [
      { package: 'code.exe', name: 'Visual Studio Code', icon: null },
      { package: 'code.exe', name: 'Visual Studio Code', icon: null },
    ]);
    assert.equal(changes.length, 2);
    assert.equal(changes[0].is_game, false);

    socket.listeners.connect.forEach((h) => h());
    assert.deepEqual(socket.sent.at(-1), ['update_current_app', { package: 'code.exe', name: 'Visual Studio Code', icon: null }]);

    socket.connected = false;
    platform.report({ exe_name: '', window_title: '' });
    await new Promise((r) => setTimeout(r, 20));
    assert.equal(socket.sent.length, 3, 'nothing is sent or queued while disconnected');
    socket.connected = true;
    socket.listeners.connect.forEach((h) => h());
    assert.deepEqual(socket.sent.at(-1), ['update_current_app', { package: null, name: null, icon: null }]);
  });

  test('without a connection detection does not start', async () => {
    const init = await importFresh('js/modules/presence/appInitializer.js');
    const platform = fakePlatform();
    assert.equal(await init.initAppDetection({ socket: null, platform }), false);
    assert.equal(platform.gameDetector.started, 0);
  });
});
