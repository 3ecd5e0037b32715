// Bad conditions around storage and cluster: a lost PostgreSQL connection answers 503 with a clear
// message and the server recovers when the database returns; a cluster process refuses to start
// without a shared signing key; a process whose Redis does not answer starts anyway and warns.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer } from '../helpers/server.mjs';
import { waitForLog } from '../helpers/cluster.mjs';
import { startPostgres, freePort } from '../helpers/services.mjs';

describe('PostgreSQL goes away and comes back', () => {
  let pg, server, user;
  before(async () => {
    pg = await startPostgres();
    server = await startServer({ config: { database: { url: await pg.createDatabase() } } });
    user = await server.registerUser();
  });
  after(async () => { await server?.stop(); await pg?.destroy(); });

  test('requests answer 503 DATABASE_UNAVAILABLE while it is down, then succeed again', async () => {
    assert.equal((await server.api('/api/user/me', { token: user.token })).status, 200);
    await pg.stop();
    for (const endpoint of ['/api/user/me', '/api/notifications']) {
      const res = await server.api(endpoint, { token: user.token });
      assert.equal(res.status, 503, `${endpoint}: ${res.text}`);
      assert.equal(res.body.code, 'DATABASE_UNAVAILABLE');
      assert.match(res.body.message, /base de datos no está disponible/);
      assert.equal(res.headers.get('retry-after'), '5');
    }
    assert.equal(server.process.exitCode, null, 'the server keeps running');

    await pg.start();
    let res;
    do {
      res = await server.api('/api/user/me', { token: user.token });
    } while (res.status === 503);
    assert.equal(res.status, 200, res.text);
    const other = await server.registerUser();
    assert.equal((await server.api('/api/user/me', { token: other.token })).status, 200, 'writes work again too');
  });
});

describe('cluster start-up', () => {
  test('a cluster process without a shared signing key refuses to start and says why', async () => {
    const port = await freePort();
    await assert.rejects(startServer({ config: { cluster: { redis_url: `redis://127.0.0.1:${port}` } } }),
      /exited \(1\)[\s\S]*auth\.token_secret/);
  });

  test('a process whose Redis does not answer starts, serves and warns', async () => {
    const port = await freePort();
    const server = await startServer({
      config: { cluster: { redis_url: `redis://127.0.0.1:${port}` }, auth: { token_secret: 'a-secret-shared-by-every-process' } },
    });
    try {
      await waitForLog(server, /Redis no responde/);
      const ana = await server.registerUser();
      const bea = await server.registerUser();
      const socket = await server.connectSocket({ token: bea.token });
      const note = new Promise((resolve) => socket.once('new_notification', resolve));
      assert.equal((await server.api(`/api/user/follow/${bea.userId}`, { token: ana.token, method: 'POST' })).status, 200);
      assert.equal((await note).type, 'new_follower', 'delivery on this process goes on');
    } finally {
      await server.stop();
    }
  });
});
