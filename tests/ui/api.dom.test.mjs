import { test, describe, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { installDom, importFresh, PAGE_ORIGIN } from './helpers/dom.mjs';
import { installFakeLocation, recordTimers, scriptedFetch } from './helpers/doubles.mjs';

installDom();
const api = await importFresh('js/modules/api.js');
const { getFullImageUrl, escapeHtml, isHttpUrl } = await importFresh('js/modules/utils.js');
const realFetch = globalThis.fetch;
const BASE = `${PAGE_ORIGIN}/app`;

let nav;
let timers = { delays: [], restore() {} };
beforeEach(() => {
  localStorage.clear();
  nav = installFakeLocation();
});
afterEach(() => {
  timers.restore();
  globalThis.fetch = realFetch;
});

const json = (obj) => JSON.stringify(obj);
async function run(script, endpoint = '/api/thing', options) {
  timers = recordTimers();
  const fake = scriptedFetch(script);
  globalThis.fetch = fake.fetch;
  const result = await api.apiFetch(endpoint, options).then((value) => ({ value }), (error) => ({ error }));
  return { ...result, calls: fake.calls };
}

describe('apiFetch attempts and results', () => {
  const cases = [
    {
      name: '404 is rejected after one attempt with its status and message',
      script: [{ status: 404, body: json({ message: 'No existe' }) }],
      attempts: 1, error: { message: 'No existe', status: 404, data: { message: 'No existe' } },
    },
    {
      name: '503 on every attempt: three attempts 1.5 s apart, then rejected',
      script: [{ status: 503, body: json({ message: 'Ocupado' }) }],
      attempts: 3, error: { message: 'Ocupado', status: 503 },
    },
    {
      name: '500 without a JSON body uses the status text and null data',
      script: [{ status: 500, body: '<html>boom</html>' }],
      attempts: 3, error: { message: 'Error del servidor: 500', status: 500, data: null },
    },
    {
      name: '502 recovering on the second attempt resolves after one pause',
      script: [{ status: 502, body: '' }, { status: 200, body: json({ success: true, data: 7 }) }],
      attempts: 2, value: { success: true, data: 7 },
    },
    {
      name: 'an empty OK body is a plain success',
      script: [{ status: 200, body: '' }],
      attempts: 1, value: { success: true },
    },
    {
      name: 'an OK body that is not JSON is retried and then rejected',
      script: [{ status: 200, body: 'OK' }],
      attempts: 3, error: { message: api.MALFORMED_BODY_MESSAGE, status: undefined },
    },
    {
      name: 'a lost network is retried and rejected with the platform message',
      script: [{ throws: new TypeError('Failed to fetch') }],
      attempts: 3, error: { message: 'Failed to fetch', status: undefined },
    },
    {
      name: '400 with a code other than BANNED reaches the caller unchanged',
      script: [{ status: 400, body: json({ message: 'Mal', code: 'MUTED', mutedUntil: 'x' }) }],
      attempts: 1, error: { message: 'Mal', status: 400, data: { message: 'Mal', code: 'MUTED', mutedUntil: 'x' } },
    },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const { value, error, calls } = await run(c.script);
      assert.equal(calls.length, c.attempts, 'attempts');
      assert.deepEqual(timers.delays.filter((ms) => ms > 0), Array(c.attempts - 1).fill(1500), 'pauses');
      if (c.value) return assert.deepEqual(value, c.value);
      assert.ok(error, 'rejected');
      assert.equal(error.message, c.error.message);
      assert.equal(error.status, c.error.status);
      if ('data' in c.error) assert.deepEqual(error.data, c.error.data);
      assert.equal(error.isRedirecting, undefined);
      assert.equal(nav.visits.length, 0);
    });
  }

  test('a request aborted by its caller is not tried again', async () => {
    const controller = new AbortController();
    controller.abort();
    const { error, calls } = await run([{ throws: new DOMException('aborted', 'AbortError') }], '/api/x', { signal: controller.signal });
    assert.equal(calls.length, 1);
    assert.equal(error.name, 'AbortError');
  });
});

describe('suspension', () => {
  test('BANNED, permanent, empty reason, no end: one attempt, ban screen, redirect error', async () => {
    localStorage.setItem('authToken', 'old');
    const { error, calls } = await run([{ status: 403, body: json({ code: 'BANNED', permanent: true, reason: '', message: 'x' }) }]);
    assert.equal(calls.length, 1);
    assert.equal(error.isRedirecting, true);
    assert.equal(error.message, 'Cuenta suspendida, redirigiendo...');
    assert.deepEqual(nav.visits, [{ how: 'assign', url: 'banned.html?permanent=1&reason=' }]);
    assert.equal(localStorage.getItem('authToken'), 'old');
  });

  test('BANNED with a token and an end replaces the token first and passes the end on', async () => {
    localStorage.setItem('authToken', 'old');
    let tokenAtRedirect;
    const seen = nav.visits;
    Object.defineProperty(nav, 'href', { set(url) { tokenAtRedirect = localStorage.getItem('authToken'); seen.push({ how: 'assign', url }); } });
    const { calls } = await run([{ status: 500, body: json({ code: 'BANNED', token: 'fresh', permanent: 0, reason: 'spam & más', bannedUntil: '2030-01-02T03:04:05Z' }) }]);
    assert.equal(calls.length, 1, 'never retried, even with a 5xx status');
    assert.equal(tokenAtRedirect, 'fresh');
    const query = new URLSearchParams(seen[0].url.split('?')[1]);
    assert.deepEqual(Object.fromEntries(query), { permanent: '0', reason: 'spam & más', until: '2030-01-02T03:04:05Z' });
  });
});

describe('request shape (real HTTP)', () => {
  let server;
  let seen;
  let base;
  beforeEach(async () => {
    seen = [];
    server = createServer((req, res) => {
      const chunks = [];
      req.on('data', (c) => chunks.push(c));
      req.on('end', () => {
        seen.push({ method: req.method, url: req.url, headers: req.headers, body: Buffer.concat(chunks).toString() });
        res.setHeader('Content-Type', 'application/json');
        res.end(json({ success: true }));
      });
    });
    await new Promise((r) => server.listen(0, '127.0.0.1', r));
    base = `http://127.0.0.1:${server.address().port}`;
    // Route the page's base address to the local server.
    globalThis.fetch = (url, init) => realFetch(String(url).replace(BASE, `${base}/app`), init);
  });
  afterEach(() => new Promise((r) => server.close(r)));

  test('JSON requests carry the token read at call time, the JSON type and no-store caching', async () => {
    localStorage.setItem('authToken', 'tok-1');
    await api.apiFetch('/api/user/me', { headers: { Authorization: 'Bearer caller', 'X-Extra': '1' } });
    localStorage.setItem('authToken', 'tok-2');
    await api.apiFetch('/api/posts?x=1', { method: 'POST', body: json({ a: 1 }) });
    localStorage.removeItem('authToken');
    await api.apiFetch('/api/public', { method: 'DELETE' });
    assert.deepEqual(seen.map((r) => [r.method, r.url, r.headers.authorization, r.headers['content-type']]), [
      ['GET', '/app/api/user/me', 'Bearer tok-1', 'application/json'],
      ['POST', '/app/api/posts?x=1', 'Bearer tok-2', 'application/json'],
      ['DELETE', '/app/api/public', undefined, 'application/json'],
    ]);
    assert.equal(seen[0].headers['x-extra'], '1');
    assert.equal(seen[1].body, '{"a":1}');
  });

  test('multipart bodies get the platform boundary, never the JSON type', async () => {
    const form = new FormData();
    form.append('name', 'grupo');
    form.append('groupPhoto', new Blob(['png-bytes'], { type: 'image/png' }), 'a.png');
    await api.apiFetch('/api/chat/groups/create', { method: 'POST', body: form, headers: { 'Content-Type': 'application/json' } });
    assert.match(seen[0].headers['content-type'], /^multipart\/form-data; boundary=/);
    assert.match(seen[0].body, /name="groupPhoto"; filename="a.png"/);
  });
});

describe('ChatCache', () => {
  test('keeps the last 200 records per pair; unknown pairs and bad entries give null', () => {
    const records = Array.from({ length: 250 }, (_, i) => ({ id: i + 1 }));
    api.ChatCache.set(3, 9, records);
    const stored = api.ChatCache.get(3, 9);
    assert.equal(stored.length, 200);
    assert.deepEqual([stored[0].id, stored.at(-1).id], [51, 250]);
    assert.equal(JSON.parse(localStorage.getItem('chat_cache_3_9')).length, 200);
    assert.equal(api.ChatCache.get(9, 3), null);
    localStorage.setItem('chat_cache_1_2', '{broken');
    assert.equal(api.ChatCache.get(1, 2), null);
  });
});

describe('getFullImageUrl', () => {
  test('turns backend paths into addresses under the REST base', () => {
    const cases = [
      ['', ''], [null, ''], [undefined, ''],
      ['/uploads/a.png', `${BASE}/uploads/a.png`],
      ['https://cdn.example/x.png', 'https://cdn.example/x.png'],
      ['http://h/y', 'http://h/y'],
    ];
    for (const [input, want] of cases) assert.equal(getFullImageUrl(input), want, String(input));
    assert.equal(api.API_BASE_URL, BASE);
  });
});

describe('markup helpers', () => {
  test('escapeHtml neutralises every markup character', () => {
    assert.equal(escapeHtml(`<img src=x onerror="a('b')">&`), '&lt;img src=x onerror=&quot;a(&#39;b&#39;)&quot;&gt;&amp;');
    assert.equal(escapeHtml(null), '');
    assert.equal(escapeHtml(42), '42');
  });

  test('only http and https addresses may become links', () => {
    const cases = [
      ['https://example.com/a', true], ['http://x.test', true], ['javascript:alert(1)', false],
      ['data:text/html,hi', false], ['//example.com', false], ['mailto:a@b.c', false], ['', false], [' https://x.test', true],
    ];
    for (const [value, want] of cases) assert.equal(isHttpUrl(value), want, value);
  });
});
