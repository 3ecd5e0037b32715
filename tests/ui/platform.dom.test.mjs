import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { installDom, importFresh } from './helpers/dom.mjs';

installDom();
const { detectPlatform, createPlatform, GROUPS } = await importFresh('js/platform/index.js');
// The same module instances the facade binds.
const { desktopImpl } = await import('../../shared/js/platform/desktop.js');
const { webImpl } = await import('../../shared/js/platform/web.js');

/** A host bridge double that records its calls; `answers` maps a command to a value or an Error. */
function fakeBridge({ answers = {}, clipboard = true, listen } = {}) {
  const calls = [];
  const bridge = {
    calls,
    invoke: async (cmd, args) => {
      calls.push(['invoke', cmd, args]);
      const answer = answers[cmd];
      if (answer instanceof Error) throw answer;
      return answer ?? null;
    },
  };
  if (clipboard) bridge.clipboard = { writeText: async (text) => { calls.push(['clipboard', text]); } };
  if (listen) bridge.listen = listen;
  return bridge;
}

beforeEach(() => {
  delete window.__ZEPHYRNEST__;
});

describe('detection', () => {
  test('first match wins', () => {
    const cases = [
      [undefined, 'web'],
      [{}, 'web'],
      [{ __ZEPHYRNEST__: {}, Android: { getAuthToken() {} } }, 'desktop'],
      [{ Capacitor: { isNativePlatform: () => true } }, 'mobile'],
      [{ Capacitor: { isNativePlatform: () => false } }, 'web'],
      [{ Android: { getAuthToken() {} } }, 'mobile'],
      [{ Android: {} }, 'web'],
      [{ Android: { getAuthToken: 'token' } }, 'web'],
    ];
    for (const [win, want] of cases) assert.equal(detectPlatform(win), want, JSON.stringify(win));
  });

  test('inside the host the facade is the desktop one, published on window, groups shared by reference', async () => {
    window.__ZEPHYRNEST__ = fakeBridge({ answers: { get_app_info: { name: 'Zephyrnest', version: '1.0.4', platform: 'desktop' } } });
    const { Platform } = await importFresh('js/platform/index.js');
    assert.equal(window.Platform, Platform);
    assert.deepEqual([Platform.name, Platform.isDesktop, Platform.isWeb, Platform.isAndroid, Platform.version], ['desktop', true, false, false, '1.0.0']);
    assert.equal((await Platform.app.getInfo()).version, '1.0.4');
    assert.equal(GROUPS.length, 18);
    for (const group of GROUPS) assert.ok(Platform[group], group);
  });

  test('an unknown key binds the browser implementation', () => {
    const p = createPlatform('toaster');
    assert.equal(p.isWeb, false);
    assert.equal(p.storage, webImpl.storage);
    assert.equal(p.gameDetector.isSupported, false);
  });
});

describe('desktop host failures fall back instead of throwing', () => {
  test('each operation answers its fallback when the host rejects', async () => {
    const boom = new Error('host says no');
    window.__ZEPHYRNEST__ = fakeBridge({
      answers: { get_app_info: boom, get_device_info: boom, get_current_game: boom, start_game_detector: boom, get_app_icon: boom, exit_app: boom, stop_game_detector: boom },
    });
    assert.deepEqual(await desktopImpl.app.getInfo(), { name: 'Zephyrnest', version: '?', platform: 'desktop' });
    assert.deepEqual(await desktopImpl.device.getInfo(), { platform: 'desktop', os: 'unknown' });
    assert.equal(await desktopImpl.gameDetector.getCurrentGame(), null);
    assert.deepEqual(await desktopImpl.gameDetector.start(), { started: false });
    assert.equal(await desktopImpl.gameDetector.getAppIcon('C:/x.exe'), null);
    await desktopImpl.app.exit();
    await desktopImpl.gameDetector.stop();
  });

  test('device info is the host answer with the platform added; no invoke at all also falls back', async () => {
    window.__ZEPHYRNEST__ = fakeBridge({ answers: { get_device_info: { os: 'linux', arch: 'x86_64', family: 'unix', hostname: 'h' } } });
    assert.deepEqual(await desktopImpl.device.getInfo(), { os: 'linux', arch: 'x86_64', family: 'unix', hostname: 'h', platform: 'desktop' });
    window.__ZEPHYRNEST__ = {};
    assert.deepEqual(await desktopImpl.app.getInfo(), { name: 'Zephyrnest', version: '?', platform: 'desktop' });
  });

  test('getAppIcon with an empty path answers null without calling the host', async () => {
    const bridge = (window.__ZEPHYRNEST__ = fakeBridge({ answers: { get_app_icon: 'iVBOR' } }));
    assert.equal(await desktopImpl.gameDetector.getAppIcon(''), null);
    assert.equal(await desktopImpl.gameDetector.getAppIcon(undefined), null);
    assert.deepEqual(bridge.calls, []);
    assert.equal(await desktopImpl.gameDetector.getAppIcon('/usr/bin/xterm'), 'iVBOR');
    assert.deepEqual(bridge.calls, [['invoke', 'get_app_icon', { exePath: '/usr/bin/xterm' }]]);
  });
});

describe('desktop share copies to the clipboard', () => {
  const cases = [
    { name: 'url wins over text', args: { url: 'http://a/b', text: 't' }, bridge: {}, calls: [['clipboard', 'http://a/b']], result: { shared: true, method: 'clipboard' } },
    { name: 'only text copies the text', args: { text: 'hola' }, bridge: {}, calls: [['clipboard', 'hola']], result: { shared: true, method: 'clipboard' } },
    { name: 'neither copies an empty string', args: {}, bridge: {}, calls: [['clipboard', '']], result: { shared: true, method: 'clipboard' } },
    { name: 'without a clipboard member the write-text command is invoked', args: { text: 'x' }, bridge: { clipboard: false }, calls: [['invoke', 'plugin:clipboard|write_text', { text: 'x' }]], result: { shared: true, method: 'clipboard' } },
    { name: 'a failing host clipboard falls back to the browser share', args: { text: 'x' }, bridge: { clipboard: false, answers: { 'plugin:clipboard|write_text': new Error('denied') } }, calls: [['invoke', 'plugin:clipboard|write_text', { text: 'x' }]], result: { shared: false } },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const bridge = (window.__ZEPHYRNEST__ = fakeBridge(c.bridge));
      assert.deepEqual(await desktopImpl.share.share(c.args), c.result);
      assert.deepEqual(bridge.calls, c.calls);
    });
  }

  test('a bridge with neither clipboard nor invoke uses the browser share sheet', async () => {
    window.__ZEPHYRNEST__ = {};
    let shared;
    Object.defineProperty(navigator, 'share', { value: async (data) => { shared = data; }, configurable: true });
    try {
      assert.deepEqual(await desktopImpl.share.share({ title: 'T', url: 'http://u' }), { shared: true });
      assert.equal(shared.url, 'http://u');
    } finally {
      delete navigator.share;
    }
  });
});

describe('game detector events', () => {
  test('handlers receive the payload; unsubscribing before the subscription completes still removes it', async () => {
    let release;
    const unlistened = [];
    const handlers = [];
    window.__ZEPHYRNEST__ = fakeBridge({
      listen: (event, handler) => {
        handlers.push([event, handler]);
        return new Promise((resolve) => { release = () => resolve(() => unlistened.push(event)); });
      },
    });
    const received = [];
    const unsubscribe = desktopImpl.gameDetector.onChange((info) => received.push(info));
    unsubscribe();
    await new Promise((r) => setImmediate(r));
    assert.equal(handlers[0][0], 'foreground-changed');
    handlers[0][1]({ payload: { exe_name: 'game.exe' } });
    assert.deepEqual(received, [{ exe_name: 'game.exe' }]);
    assert.deepEqual(unlistened, []);
    release();
    await new Promise((r) => setImmediate(r));
    assert.deepEqual(unlistened, ['foreground-changed']);
  });

  test('without an event API onChange answers a function that does nothing', () => {
    window.__ZEPHYRNEST__ = fakeBridge();
    const off = desktopImpl.gameDetector.onChange(() => {});
    assert.equal(typeof off, 'function');
    off();
  });
});

describe('browser behaviour kept on every platform', () => {
  test('unsupported operations reject with their messages', async () => {
    const cases = [
      [() => webImpl.files.read(), 'files.read() no soportado en web'],
      [() => webImpl.auth.signInWithGoogle(), 'Google Sign-In no soportado en web sin configuración OAuth'],
      [() => desktopImpl.videoPlayer.open(), 'videoPlayer.open no soportado en web — usar iframe'],
    ];
    for (const [call, message] of cases) await assert.rejects(call(), { message });
  });

  test('storage answers null, and false when storage throws', async () => {
    assert.equal(await webImpl.storage.get('nope'), null);
    assert.equal(await webImpl.storage.set('k', 'v'), true);
    assert.equal(await webImpl.storage.get('k'), 'v');
    const original = Object.getOwnPropertyDescriptor(window, 'localStorage');
    Object.defineProperty(window, 'localStorage', { get() { throw new Error('denied'); }, configurable: true });
    try {
      assert.equal(await webImpl.storage.set('k', 'v'), false);
      assert.equal(await webImpl.storage.get('k'), null);
    } finally {
      Object.defineProperty(window, 'localStorage', original);
    }
  });
});
