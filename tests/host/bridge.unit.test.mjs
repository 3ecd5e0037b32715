// The host bridge scripts (src/web/bridge.js and bridge_world.js) in a DOM, with a fake host
// behind the message handler.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { JSDOM } from 'jsdom';

const pageScript = readFileSync(new URL('../../src/web/bridge.js', import.meta.url), 'utf8');
const worldScript = readFileSync(new URL('../../src/web/bridge_world.js', import.meta.url), 'utf8');

const tick = () => new Promise((resolve) => setImmediate(resolve));
// Values made in the page's realm, compared as plain data.
const plain = (value) => JSON.parse(JSON.stringify(value));

// A page with the bridge. `host(message)` answers each call: a JSON text, or it throws/rejects.
function makePage({ url = 'app://zephyrnest.localhost/index.html', host, worldFirst = true } = {}) {
    const dom = new JSDOM('<!doctype html><body></body>', { url, runScripts: 'outside-only' });
    const calls = [];
    dom.window.webkit = {
        messageHandlers: {
            zephyrnest: {
                postMessage: async (text) => {
                    const message = JSON.parse(text);
                    calls.push(message);
                    return host ? host(message) : 'null';
                },
            },
        },
    };
    const loadWorld = () => dom.window.eval(worldScript);
    const loadPage = () => dom.window.eval(pageScript);
    if (worldFirst) {
        loadWorld();
        loadPage();
    } else {
        loadPage();
    }
    return { window: dom.window, calls, loadWorld };
}

describe('invoke', () => {
    test('resolves with the converted result and rejects with the error text', async () => {
        const { window, calls } = makePage({
            host: ({ cmd, args }) => {
                if (cmd === 'get_app_info') return '{"name":"Zephyrnest","version":"1.0.4","platform":"desktop"}';
                if (cmd === 'get_app_icon' && args.exePath === '/missing') return 'null';
                throw new Error(`unknown command ${cmd}`);
            },
        });
        const bridge = window.__ZEPHYRNEST__;
        assert.deepEqual(plain(await bridge.invoke('get_app_info')), { name: 'Zephyrnest', version: '1.0.4', platform: 'desktop' });
        assert.equal(await bridge.invoke('get_app_icon', { exePath: '/missing' }), null);
        await assert.rejects(bridge.invoke('nope'), (error) => error === 'unknown command nope');
        assert.deepEqual(
            calls.map(({ cmd, args }) => [cmd, args]),
            [['get_app_info', {}], ['get_app_icon', { exePath: '/missing' }], ['nope', {}]],
        );
    });

    test('answers concurrent calls each with its own result', async () => {
        const { window } = makePage({ host: ({ args }) => JSON.stringify(args.n * 2) });
        const results = await Promise.all([1, 2, 3, 4].map((n) => window.__ZEPHYRNEST__.invoke('double', { n })));
        assert.deepEqual(plain(results), [2, 4, 6, 8]);
    });

    test('calls made before the host side is ready are delivered once it is', async () => {
        const page = makePage({ worldFirst: false, host: () => '"late"' });
        const early = page.window.__ZEPHYRNEST__.invoke('get_initial_deep_link');
        await tick();
        assert.equal(page.calls.length, 0);
        page.loadWorld();
        assert.equal(await early, 'late');
        assert.equal(page.calls.length, 1);
    });

    test('arguments that cannot be sent reject instead of throwing', async () => {
        const { window } = makePage();
        const cyclic = {};
        cyclic.self = cyclic;
        await assert.rejects(window.__ZEPHYRNEST__.invoke('x', cyclic), (e) => typeof e === 'string');
    });
});

describe('host side', () => {
    // In a frame the script sees a window that is not the top one.
    const asFrame = (w) => ({ webkit: w.webkit, top: {} });
    for (const [name, url, windowOf] of [
        ['a page of another origin', 'https://evil.example/index.html', (w) => w],
        ['a page of another scheme with the same host', 'http://zephyrnest.localhost/', (w) => w],
        ['a frame', 'app://zephyrnest.localhost/chat.html', asFrame],
    ]) {
        test(`never reaches the host from ${name}`, async () => {
            const dom = new JSDOM('<!doctype html><body></body>', { url, runScripts: 'outside-only' });
            let reached = 0;
            dom.window.webkit = { messageHandlers: { zephyrnest: { postMessage: async () => (reached++, 'null') } } };
            dom.window.eval(`(window) => {${worldScript}}`)(windowOf(dom.window));
            dom.window.eval(pageScript);
            dom.window.__ZEPHYRNEST__.invoke('get_app_info');
            for (let i = 0; i < 5; i++) await tick();
            assert.equal(reached, 0);
            assert.equal(dom.window.__znEmit, undefined);
        });
    }
});

describe('listen', () => {
    test('delivers each emission to every handler of that event until it unlistens', async () => {
        const { window } = makePage();
        const bridge = window.__ZEPHYRNEST__;
        const a = [];
        const b = [];
        const other = [];
        const unlistenA = await bridge.listen('foreground-changed', (e) => a.push(e));
        await bridge.listen('foreground-changed', (e) => {
            b.push(e.payload.exe_name);
            throw new Error('a failing handler does not stop the others');
        });
        await bridge.listen('something-else', (e) => other.push(e));

        const game = { exe_name: 'code', exe_path: '/usr/bin/code', window_title: 'x', detected_at: 1 };
        const consoleError = window.console.error;
        window.console.error = () => {};
        window.__znEmit('foreground-changed', game);
        unlistenA();
        unlistenA();
        window.__znEmit('foreground-changed', { ...game, exe_name: 'xterm' });
        window.console.error = consoleError;

        assert.equal(a.length, 1);
        assert.deepEqual(plain(a[0].payload), game);
        assert.equal(a[0].event, 'foreground-changed');
        assert.equal(typeof a[0].id, 'number');
        assert.deepEqual(b, ['code', 'xterm']);
        assert.deepEqual(other, []);
    });

    test('refuses a handler that is not a function', async () => {
        const { window } = makePage();
        await assert.rejects(window.__ZEPHYRNEST__.listen('x', 'nope'));
    });
});

describe('page behaviours', () => {
    test('clipboard.writeText calls the clipboard facility with the text', async () => {
        const { window, calls } = makePage();
        await window.__ZEPHYRNEST__.clipboard.writeText(12);
        assert.deepEqual(calls.at(-1), { id: calls.at(-1).id, cmd: 'plugin:clipboard|write_text', args: { text: '12' } });
    });

    test('the Notification constructor shows a host notification; permission is granted after one step', async () => {
        const answers = { 'plugin:notification|request_permission': '"prompt"' };
        const { window, calls } = makePage({ host: ({ cmd }) => answers[cmd] ?? 'null' });
        assert.equal(window.Notification.permission, 'default');
        await tick();
        assert.equal(window.Notification.permission, 'granted');

        const n = new window.Notification('Nuevo mensaje', { body: 'Hola', icon: 'file:///a.png' });
        assert.equal(n.title, 'Nuevo mensaje');
        await tick();
        assert.deepEqual(plain(calls.at(-1).args), { title: 'Nuevo mensaje', body: 'Hola', icon: 'file:///a.png' });
        assert.equal(calls.at(-1).cmd, 'plugin:notification|notify');

        let seen;
        assert.equal(await window.Notification.requestPermission((p) => (seen = p)), 'default');
        assert.equal(seen, 'default');
        assert.throws(() => window.Notification.permission = 'denied');
    });

    test('the bridge global cannot be replaced and is injected once', () => {
        const { window } = makePage();
        const bridge = window.__ZEPHYRNEST__;
        assert.throws(() => {
            'use strict';
            window.__ZEPHYRNEST__ = {};
        });
        window.eval(pageScript);
        assert.equal(window.__ZEPHYRNEST__, bridge);
        assert.ok(Object.isFrozen(bridge));
    });
});
