// Several real zephyrnest-server processes on loopback behind a small TCP load balancer, sharing one
// PostgreSQL database, one Redis and one data folder (uploads, development outbox), as operators
// run them.
//
//   const cluster = await startCluster({ processes: 3 });
//   cluster.servers[1].connectSocket({ token })       // a socket on the second process
//   cluster.connectSocket({ token })                  // through the balancer (WebSocket only)
//   cluster.balancer.prefer(2)                        // new connections go to the third if it lives
//   await cluster.redis.stop(); await cluster.redis.start();
//   await cluster.stop();
//
// PostgreSQL: a database on the cluster of ZN_TEST_POSTGRES_URL when the test command started one,
// else a cluster started for this run.
import { mkdtemp, rm } from 'node:fs/promises';
import { createServer, connect } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { randomBytes } from 'node:crypto';
import { startServer, connectSocket } from './server.mjs';
import { startPostgres, startRedis, createDatabase, dropDatabase, sqlRows } from './services.mjs';

// A TCP balancer on a free loopback port: each new connection goes to the preferred backend when
// it accepts, else to the next one (round robin) that accepts.
export async function startBalancer(ports) {
  let next = 0;
  let preferred = null;
  const open = new Set();
  const pick = () => {
    const order = ports.map((_, i) => (next + i) % ports.length);
    next = (next + 1) % ports.length;
    if (preferred !== null) order.unshift(preferred);
    return order;
  };
  const server = createServer((client) => {
    open.add(client);
    client.on('close', () => open.delete(client));
    client.on('error', () => {});
    client.pause();
    const attempt = (order) => {
      if (!order.length) return client.destroy();
      const upstream = connect(ports[order[0]], '127.0.0.1');
      let connected = false;
      upstream.once('error', () => { if (!connected) attempt(order.slice(1)); });
      upstream.once('connect', () => {
        connected = true;
        open.add(upstream);
        upstream.on('close', () => { open.delete(upstream); client.destroy(); });
        upstream.on('error', () => client.destroy());
        client.on('close', () => upstream.destroy());
        client.pipe(upstream);
        upstream.pipe(client);
        client.resume();
      });
    };
    attempt(pick());
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return {
    origin: `http://127.0.0.1:${port}`,
    prefer(index) { preferred = index; },
    async stop() {
      for (const s of open) s.destroy();
      await new Promise((resolve) => server.close(resolve));
    },
  };
}

export async function startCluster({ processes = 3, config = {} } = {}) {
  const redis = await startRedis();
  const ownPostgres = process.env.ZN_TEST_POSTGRES_URL ? null : await startPostgres();
  const adminUrl = process.env.ZN_TEST_POSTGRES_URL ?? ownPostgres.url;
  const databaseUrl = await createDatabase(adminUrl);
  const dataDir = await mkdtemp(path.join(tmpdir(), 'zn-cluster-'));
  const shared = {
    ...config,
    database: { url: databaseUrl },
    cluster: { redis_url: redis.url, ...(config.cluster ?? {}) },
    auth: { token_secret: randomBytes(24).toString('hex'), ...(config.auth ?? {}) },
  };
  // Started side by side: their migrations meet on the empty database as in a real roll-out.
  const servers = await Promise.all(Array.from({ length: processes }, () => startServer({ config: shared, dataDir })));
  const balancer = await startBalancer(servers.map((s) => Number(new URL(s.origin).port)));
  const sockets = new Set();
  const cluster = {
    servers,
    redis,
    balancer,
    dataDir,
    databaseUrl,
    config: shared,
    sql: (query) => sqlRows(databaseUrl, query),
    api: (...args) => servers.find((s) => s.process.exitCode === null && s.process.signalCode === null).api(...args),
    // A socket through the balancer: WebSocket only, as a cluster without sticky sessions needs.
    connectSocket: (options = {}) => connectSocket(balancer.origin, { transports: ['websocket'], ...options }, sockets),
    async stop() {
      for (const s of sockets) s.disconnect();
      await balancer.stop();
      await Promise.all(servers.map((s) => s.stop()));
      await redis.destroy();
      await dropDatabase(adminUrl, databaseUrl);
      if (ownPostgres) await ownPostgres.destroy();
      await rm(dataDir, { recursive: true, force: true });
    },
  };
  return cluster;
}

// Resolves once `server`'s log has a line matching `pattern`, after the first `skip` such lines.
export async function waitForLog(server, pattern, skip = 0) {
  for (;;) {
    const hits = server.logs().split('\n').filter((l) => pattern.test(l));
    if (hits.length > skip) return hits[skip];
    if (server.process.exitCode !== null) throw new Error(`server exited while waiting for ${pattern}:\n${server.logs()}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}
