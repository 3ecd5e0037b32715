// The server's own pages and the cross-origin rules the desktop host depends on.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, mkdir, writeFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { startServer } from '../helpers/server.mjs';

describe('public pages and origins', () => {
  let server;
  let publicDir;
  before(async () => {
    publicDir = await mkdtemp(path.join(tmpdir(), 'zn-public-'));
    await mkdir(path.join(publicDir, 'legal'));
    await writeFile(path.join(publicDir, 'legal', 'terminos-es.html'), '<h1>Términos</h1>');
    await writeFile(path.join(publicDir, 'secret.txt'), 'not public');
    server = await startServer({ config: { server: { public_dir: publicDir, cors_origins: 'https://extra.example' } } });
  });
  after(async () => {
    await server?.stop();
    await rm(publicDir, { recursive: true, force: true });
  });

  test('the legal folder of the public folder is served at /app/legal/, nothing else of it', async () => {
    const page = await fetch(`${server.base}/legal/terminos-es.html`);
    assert.equal(page.status, 200);
    assert.match(page.headers.get('content-type'), /text\/html/);
    assert.equal(await page.text(), '<h1>Términos</h1>');
    for (const p of ['/legal/../secret.txt', '/legal/%2e%2e/secret.txt', '/legal/missing.html']) {
      const res = await fetch(server.base + p);
      assert.notEqual(res.status, 200, p);
      assert.ok(!(await res.text()).includes('not public'), p);
    }
  });

  test('the desktop host, the server itself and configured extras may call the API', async () => {
    const origins = [
      ['app://zephyrnest.localhost', true],
      [server.origin, true],
      ['https://extra.example', true],
      ['https://evil.example', false],
    ];
    for (const [origin, allowed] of origins) {
      const pre = await fetch(`${server.base}/api/user/me`, {
        method: 'OPTIONS',
        headers: { Origin: origin, 'Access-Control-Request-Method': 'GET', 'Access-Control-Request-Headers': 'authorization,content-type' },
      });
      assert.equal(pre.headers.get('access-control-allow-origin') === origin, allowed, `${origin}: ${pre.status}`);
      const res = await fetch(`${server.base}/api/user/me`, { headers: { Origin: origin } });
      assert.equal(res.status, 401);
      assert.equal(res.headers.get('access-control-allow-origin') === origin, allowed, origin);
    }
  });

  test('the built-in public folder holds the legal pages the registration page links to', async () => {
    const plain = await startServer();
    try {
      for (const name of ['terminos-es.html', 'privacidad-es.html', 'terms-en.html', 'privacy-en.html']) {
        const res = await fetch(`${plain.base}/legal/${name}`);
        assert.equal(res.status, 200, name);
      }
    } finally {
      await plain.stop();
    }
  });
});
