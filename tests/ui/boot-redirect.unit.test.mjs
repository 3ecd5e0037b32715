// The boot redirect script of the sign-in page, run as the page runs it (a classic script) in a
// sandbox whose window has a recording location, a storage and optionally a host bridge.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';
import { createFakeLocation, memoryStorage } from './helpers/doubles.mjs';

const SOURCE = readFileSync(new URL('../../shared/js/boot/redirect.js', import.meta.url), 'utf8');

async function boot({ url = 'http://127.0.0.1:8470/index.html', storage = {}, deepLink, bridgeFails = false, bridge = deepLink !== undefined || bridgeFails } = {}) {
  const location = createFakeLocation(url);
  const warnings = [];
  const calls = [];
  const window = { location, localStorage: memoryStorage(storage) };
  if (bridge) {
    window.__ZEPHYRNEST__ = {
      invoke: async (cmd, args) => {
        calls.push([cmd, args]);
        if (bridgeFails) throw new Error('bridge down');
        return deepLink ?? null;
      },
    };
  }
  vm.runInNewContext(SOURCE, { window, URL, console: { warn: (...a) => warnings.push(a.join(' ')), log() {}, error() {} } });
  const navigating = await window.__ZN_BOOT__;
  return { navigating, visits: location.visits.map((v) => `${v.how} ${v.url}`), warnings, calls };
}

describe('deep links handed over by the host', () => {
  const cases = [
    ['zephyrnest://open/chat.html/?groupId=5', 'replace http://127.0.0.1:8470/chat.html?groupId=5'],
    ['zephyrnest://open/home.html', 'replace http://127.0.0.1:8470/home.html'],
    ['zephyrnest://user_profile.html?id=7', 'replace http://127.0.0.1:8470/user_profile.html?id=7'],
    ['zephyrnest://open//comments.html?postId=3', 'replace http://127.0.0.1:8470/comments.html?postId=3'],
  ];
  for (const [link, want] of cases) {
    test(link, async () => {
      const r = await boot({ deepLink: link, storage: { authToken: 't', app_last_visited_path: 'shop.html' } });
      assert.deepEqual(r.visits, [want]);
      assert.equal(r.navigating, true);
      assert.deepEqual(JSON.parse(JSON.stringify(r.calls)), [['get_initial_deep_link', {}]]);
    });
  }

  test('inside the host the destination keeps the app origin', async () => {
    const r = await boot({ url: 'app://zephyrnest.localhost/index.html', deepLink: 'zephyrnest://open/chat.html/?groupId=5' });
    assert.deepEqual(r.visits, ['replace app://zephyrnest.localhost/chat.html?groupId=5']);
  });

  const ignored = [
    ['nothing after the scheme', 'zephyrnest://'],
    ['no scheme separator', 'chat.html'],
    ['only "open/"', 'zephyrnest://open/'],
    ['a path that would leave the origin', 'zephyrnest://open/\\evil.example/x'],
  ];
  for (const [name, link] of ignored) {
    test(`ignored: ${name}; a stored session then resumes`, async () => {
      const r = await boot({ deepLink: link, storage: { authToken: 't' } });
      assert.deepEqual(r.visits, ['replace http://127.0.0.1:8470/home.html']);
    });
  }

  test('a failing host call is logged and the session rule applies', async () => {
    const r = await boot({ bridgeFails: true, storage: { authToken: 't', app_last_visited_path: 'chat_list.html' } });
    assert.match(r.warnings.join('\n'), /\[Boot\/Desktop\] No se pudo leer deep link:/);
    assert.deepEqual(r.visits, ['replace http://127.0.0.1:8470/chat_list.html']);
  });
});

describe('stored session', () => {
  const cases = [
    ['last path "index.html" leads home', { authToken: 't', app_last_visited_path: 'index.html' }, ['replace http://127.0.0.1:8470/home.html']],
    ['no last path leads home', { authToken: 't' }, ['replace http://127.0.0.1:8470/home.html']],
    ['the last page with its query', { authToken: 't', app_last_visited_path: '/chat.html?userId=3' }, ['replace http://127.0.0.1:8470/chat.html?userId=3']],
    ['leading slashes stay on this origin', { authToken: 't', app_last_visited_path: '//shop.html' }, ['replace http://127.0.0.1:8470/shop.html']],
    ['a last path leaving the origin leads home', { authToken: 't', app_last_visited_path: '\\evil.example/' }, ['replace http://127.0.0.1:8470/home.html']],
    ['no token: the sign-in page stays', { app_last_visited_path: 'chat.html' }, []],
  ];
  for (const [name, storage, visits] of cases) {
    test(name, async () => {
      const r = await boot({ storage });
      assert.deepEqual(r.visits, visits);
      assert.equal(r.navigating, visits.length > 0);
    });
  }

  test('runs only on the boot page paths', async () => {
    const paths = [['/', true], ['', true], ['/app/', true], ['/index.html?x=1', true], ['/register.html', false], ['/home.html', false]];
    for (const [path, runs] of paths) {
      const r = await boot({ url: `http://127.0.0.1:8470${path}`, storage: { authToken: 't' } });
      assert.equal(r.visits.length, runs ? 1 : 0, path);
    }
  });
});
