// PostgreSQL 15 and Redis from Debian, started on loopback on free ports in temporary folders and
// stopped afterwards. PostgreSQL runs as the `postgres` user when the tests run as root.
//
//   import { startPostgres, startRedis } from '../helpers/services.mjs';
//   const pg = await startPostgres();           // pg.url: postgresql://zn@127.0.0.1:PORT/postgres
//   const url = await pg.createDatabase();      // a fresh, empty database
//   await pg.sql(url, 'SELECT 1');              // rows as objects (psql)
//   await pg.stop(); await pg.start();          // an outage and the way back
//   const redis = await startRedis();           // redis.url: redis://127.0.0.1:PORT
//   await redis.stop(); await redis.start();    // same port again
//   await pg.destroy(); await redis.destroy();  // stop and remove the folders
import { spawn, execFile } from 'node:child_process';
import { mkdtemp, rm, chown, writeFile } from 'node:fs/promises';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';

const execFileP = promisify(execFile);
const PG_BIN = process.env.ZN_PG_BIN_DIR ?? '/usr/lib/postgresql/15/bin';
const REDIS_BIN = process.env.ZN_REDIS_BIN ?? '/usr/bin/redis-server';
const ROOT_USER = typeof process.getuid === 'function' && process.getuid() === 0;

// A port nobody listens on right now.
export function freePort() {
  return new Promise((resolve, reject) => {
    const srv = createServer();
    srv.once('error', reject);
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
  });
}

// Runs a PostgreSQL program, as the postgres user when we are root (the server refuses root).
function pgRun(program, args, options = {}) {
  const bin = path.join(PG_BIN, program);
  return ROOT_USER
    ? execFileP('runuser', ['-u', 'postgres', '--', bin, ...args], options)
    : execFileP(bin, args, options);
}

// Runs one psql command on the database at `url`; resolves with its unaligned output.
export async function psql(url, command) {
  const { stdout } = await execFileP('psql', ['-X', '-q', '-A', '-t', '-v', 'ON_ERROR_STOP=1', '-d', url, '-c', command]);
  return stdout;
}

// Runs one statement; resolves with its rows as objects (none for statements without rows).
export async function sqlRows(url, query) {
  const q = query.trim().replace(/;\s*$/, '');
  if (!(/^(select|with)\b/i.test(q) || /\breturning\b/i.test(q))) {
    await psql(url, q);
    return [];
  }
  const out = await psql(url, `WITH zn_rows AS (${q}) SELECT COALESCE(json_agg(zn_rows), '[]') FROM zn_rows`);
  return JSON.parse(out.trim() || '[]');
}

// Creates an empty database on the cluster whose maintenance address is `adminUrl`.
export async function createDatabase(adminUrl, name = `zn_${Date.now().toString(36)}_${Math.random().toString(36).slice(2, 8)}`) {
  await psql(adminUrl, `CREATE DATABASE ${name}`);
  const url = new URL(adminUrl);
  url.pathname = `/${name}`;
  return url.toString();
}

export async function dropDatabase(adminUrl, url) {
  const name = new URL(url).pathname.slice(1);
  await psql(adminUrl, `DROP DATABASE IF EXISTS ${name} WITH (FORCE)`).catch(() => {});
}

export async function startPostgres() {
  const dir = await mkdtemp(path.join(tmpdir(), 'zn-pg-'));
  const data = path.join(dir, 'data');
  if (ROOT_USER) {
    const { stdout } = await execFileP('id', ['-u', 'postgres']);
    const { stdout: gid } = await execFileP('id', ['-g', 'postgres']);
    await chown(dir, Number(stdout), Number(gid));
  }
  await pgRun('initdb', ['-D', data, '-U', 'zn', '-A', 'trust', '-E', 'UTF8', '--locale=C.UTF-8', '--no-sync']);
  const port = await freePort();
  const options = [
    `-p ${port}`, `-k ${dir}`, '-c listen_addresses=127.0.0.1', '-c fsync=off', '-c synchronous_commit=off',
    '-c full_page_writes=off', '-c max_connections=300', '-c shared_buffers=64MB',
  ].join(' ');
  const log = path.join(dir, 'server.log');
  const pg = {
    dir,
    port,
    url: `postgresql://zn@127.0.0.1:${port}/postgres`,
    // Starts (again) on the same port and waits until it accepts connections.
    async start() {
      await pgRun('pg_ctl', ['-D', data, '-o', options, '-l', log, '-w', '-t', '60', 'start']);
    },
    // Fast shutdown: open sessions are closed at once.
    async stop() {
      await pgRun('pg_ctl', ['-D', data, '-m', 'fast', '-w', 'stop']).catch(() => {});
    },
    // A new empty database; resolves with its address.
    createDatabase: (name) => createDatabase(pg.url, name),
    dropDatabase: (url) => dropDatabase(pg.url, url),
    psql,
    sql: sqlRows,
    async destroy() {
      await pg.stop();
      await rm(dir, { recursive: true, force: true });
    },
  };
  await pg.start();
  return pg;
}

export async function startRedis() {
  const dir = await mkdtemp(path.join(tmpdir(), 'zn-redis-'));
  const port = await freePort();
  let child = null;
  let exited = null;
  const redis = {
    dir,
    port,
    url: `redis://127.0.0.1:${port}`,
    get pid() { return child?.pid; },
    async start() {
      child = spawn(REDIS_BIN, ['--port', String(port), '--bind', '127.0.0.1', '--save', '', '--appendonly', 'no',
        '--dir', dir, '--daemonize', 'no', '--loglevel', 'warning'], { stdio: ['ignore', 'pipe', 'pipe'] });
      exited = new Promise((resolve) => child.once('exit', resolve));
      let output = '';
      child.stdout.on('data', (d) => { output += d; });
      child.stderr.on('data', (d) => { output += d; });
      // Ready once it answers PING.
      for (let i = 0; ; i++) {
        try {
          const { stdout } = await execFileP('redis-cli', ['-p', String(port), 'PING']);
          if (stdout.trim() === 'PONG') return;
        } catch { /* not yet */ }
        if (child.exitCode !== null || i > 200) throw new Error(`redis-server did not start:\n${output}`);
        await new Promise((r) => setTimeout(r, 50));
      }
    },
    async stop() {
      if (!child || child.exitCode !== null) return;
      child.kill('SIGKILL');
      await exited;
    },
    async cli(...args) {
      const { stdout } = await execFileP('redis-cli', ['-p', String(port), ...args]);
      return stdout.trim();
    },
    async destroy() {
      await redis.stop();
      await rm(dir, { recursive: true, force: true });
    },
  };
  await redis.start();
  return redis;
}

// Runs a command with a PostgreSQL cluster for its whole run, named by ZN_TEST_POSTGRES_URL; with
// ZN_TEST_DATABASE=postgres, tests/server/helpers/server.mjs gives every test server its own
// database on it, and the C++ storage tests use it instead of starting a cluster of their own.
//   node tests/server/helpers/services.mjs with-postgres -- node --test FILES...
if (import.meta.url === `file://${process.argv[1]}` && process.argv[2] === 'with-postgres') {
  const sep = process.argv.indexOf('--');
  const [cmd, ...args] = process.argv.slice(sep + 1);
  const pg = await startPostgres();
  await writeFile(path.join(pg.dir, 'url'), pg.url);
  const child = spawn(cmd, args, { stdio: 'inherit', env: { ...process.env, ZN_TEST_POSTGRES_URL: pg.url } });
  const forward = (signal) => child.kill(signal);
  process.on('SIGINT', forward);
  process.on('SIGTERM', forward);
  const code = await new Promise((resolve) => child.once('exit', (c, s) => resolve(c ?? (s ? 1 : 0))));
  await pg.destroy();
  process.exit(code);
}
