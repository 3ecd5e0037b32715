// Starts the real zephyrnest-server for a test file and talks to it.
//
//   import { startServer } from '../helpers/server.mjs';
//   const server = await startServer();            // fresh data folder, free port, --dev
//   const { token, userId } = await server.registerUser({ email: 'ana@example.com', username: 'Ana' });
//   const res = await server.api('/api/user/me', { token });   // → { status, body, headers }
//   const socket = await server.connectSocket({ token });      // authenticated socket.io-client 4.7.5
//   await server.admin('suspend', '--user', 'ana@example.com', '--hours', '2', '--reason', 'spam');
//   await server.stop();
//
// startServer(options):
//   config  { section: { key: value } } written to the --config file, over the test defaults
//           (generous rate limits, no realtime event limits and a cheap password hash, so that
//           tests run quickly)
//   dev     pass --dev (default true)
//   ui      folder passed as --ui
//   env     extra environment variables for the server process
//   dataDir an existing data folder to reuse (a restart); it is then left in place by stop()
// Storage: SQLite in the data folder, or, with ZN_TEST_DATABASE=postgres (the test command's second
// pass over tests/server/features), a fresh database per data folder on the PostgreSQL cluster named
// by ZN_TEST_POSTGRES_URL (a restart on the same folder keeps it). A `database.url` in `config` wins.
// server.sql(query) runs SQL on whichever database the server uses.
// The binary comes from ZN_SERVER_BIN (or build/.../zephyrnest-server). ZN_KEEP_TEST_DATA=1 keeps
// the data folder after stop() for inspection; ZN_TEST_SERVER_LOGS=FILE appends every server's log
// to FILE when it stops.
import { spawn, execFile } from 'node:child_process';
import { appendFile, mkdtemp, rm, writeFile, readFile } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { io } from 'socket.io-client';
import { createDatabase, dropDatabase, sqlRows } from './services.mjs';

const execFileP = promisify(execFile);
const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

const TEST_DEFAULTS = {
  auth: { password_opslimit: 1, password_memlimit_kib: 8192 },
  rate_limit: {
    login_max: 1000, login_max_per_address: 1000,
    code_max: 1000, code_max_per_address: 1000,
    register_max_per_address: 1000,
  },
  admin: { event_poll_ms: 100 },
  // Tests send events far faster than a person: no event rate limits unless a test sets them.
  realtime: { event_rate_per_second: 0, event_limits: '' },
};

export function serverBinary() {
  if (process.env.ZN_SERVER_BIN) return process.env.ZN_SERVER_BIN;
  for (const dir of ['build', 'build-server-app', 'build-server-net']) {
    const candidate = path.join(ROOT, dir, 'server', 'zephyrnest-server');
    if (existsSync(candidate)) return candidate;
  }
  throw new Error('zephyrnest-server not found: build it or set ZN_SERVER_BIN');
}

function iniText(config) {
  const merged = {};
  for (const source of [TEST_DEFAULTS, config]) {
    for (const [section, keys] of Object.entries(source ?? {})) {
      merged[section] = { ...(merged[section] ?? {}), ...keys };
    }
  }
  return Object.entries(merged)
    .map(([section, keys]) => `[${section}]\n` + Object.entries(keys).map(([k, v]) => `${k} = ${v}`).join('\n'))
    .join('\n\n') + '\n';
}

// The PostgreSQL database of a data folder when the tests run on PostgreSQL: created on first use,
// remembered in the folder so that a restart finds it. Null on SQLite.
async function postgresDatabase(dataDir) {
  if (process.env.ZN_TEST_DATABASE !== 'postgres') return null;
  const cluster = process.env.ZN_TEST_POSTGRES_URL;
  if (!cluster) throw new Error('ZN_TEST_DATABASE=postgres needs ZN_TEST_POSTGRES_URL (node tests/server/helpers/services.mjs with-postgres -- ...)');
  const file = path.join(dataDir, 'test-database-url');
  if (existsSync(file)) return { url: (await readFile(file, 'utf8')).trim(), created: false };
  const url = await createDatabase(cluster);
  await writeFile(file, url);
  return { url, created: true };
}

// Arguments that point an operator command run on `dataDir` before any server (seed-demo) at the
// database the test server of that folder will use.
export async function databaseArgs(dataDir) {
  const own = await postgresDatabase(dataDir);
  if (!own) return [];
  const file = path.join(dataDir, 'test-database.ini');
  await writeFile(file, `[database]\nurl = ${own.url}\n`);
  return ['--config', file];
}

function sqliteRows(dataDir, query) {
  return execFileP('sqlite3', ['-json', '-cmd', '.timeout 10000', path.join(dataDir, 'zephyrnest.db'), query])
    .then(({ stdout }) => (stdout.trim() ? JSON.parse(stdout) : []));
}

export async function startServer({ config = {}, dev = true, ui, env = {}, dataDir: reuse } = {}) {
  const bin = serverBinary();
  const dataDir = reuse ?? await mkdtemp(path.join(tmpdir(), 'zn-server-'));
  const configFile = path.join(dataDir, 'test-config.ini');
  const own = config.database?.url ? null : await postgresDatabase(dataDir);
  const databaseUrl = config.database?.url ?? own?.url ?? null;
  if (own) config = { ...config, database: { ...(config.database ?? {}), url: own.url } };
  await writeFile(configFile, iniText(config));

  const args = ['--listen', '127.0.0.1:0', '--data', dataDir, '--config', configFile];
  if (dev) args.push('--dev');
  if (ui) args.push('--ui', ui);
  const child = spawn(bin, args, { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
  let logs = '';
  child.stdout.setEncoding('utf8');
  child.stderr.setEncoding('utf8');
  child.stderr.on('data', (d) => { logs += d; });

  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  const origin = await new Promise((resolve, reject) => {
    let seen = '';
    const timer = setTimeout(() => reject(new Error(`server did not start in 20 s:\n${logs}`)), 20000);
    child.stdout.on('data', (d) => {
      logs += d;
      seen += d;
      const m = seen.match(/Escuchando en (http:\/\/[^\s]+)/);
      if (m) { clearTimeout(timer); resolve(m[1]); }
    });
    exited.then(({ code, signal }) => {
      clearTimeout(timer);
      reject(new Error(`server exited (${code ?? signal}) before listening:\n${logs}`));
    });
  });

  const sockets = new Set();
  const server = {
    origin,
    base: `${origin}/app`,
    dataDir,
    process: child,
    exited,
    logs: () => logs,
    databaseUrl,

    // Runs one SQL statement on the server's database (for state no route can set up or read);
    // resolves with the rows as objects.
    sql(query) {
      return databaseUrl ? sqlRows(databaseUrl, query) : sqliteRows(dataDir, query);
    },

    // REST call below the base ("/api/..."). `body` objects are sent as JSON; strings as they are.
    async api(endpoint, { method, body, token, headers = {} } = {}) {
      const h = { ...headers };
      if (token) h.Authorization = `Bearer ${token}`;
      let payload = body;
      if (body !== undefined && typeof body !== 'string') {
        payload = JSON.stringify(body);
        h['Content-Type'] ??= 'application/json';
      }
      const res = await fetch(server.base + endpoint, { method: method ?? (body === undefined ? 'GET' : 'POST'), headers: h, body: payload });
      const text = await res.text();
      let json = null;
      try { json = text ? JSON.parse(text) : null; } catch { /* not JSON */ }
      return { status: res.status, body: json, text, headers: res.headers };
    },

    // Every mail of the development outbox, oldest first.
    async outbox() {
      const file = path.join(dataDir, 'outbox.jsonl');
      if (!existsSync(file)) return [];
      return (await readFile(file, 'utf8')).split('\n').filter(Boolean).map((l) => JSON.parse(l));
    },

    // The code of the latest mail to `email` (the outbox is written before the request answers).
    async lastCode(email) {
      const mails = (await server.outbox()).filter((m) => m.to === email.trim().toLowerCase() && m.code);
      if (!mails.length) throw new Error(`no mail with a code for ${email}`);
      return mails.at(-1).code;
    },

    // Registers through the REST flow with the code from the outbox; returns { token, userId, email, username, password }.
    async registerUser({ email, username, password = 'Secreto1!' } = {}) {
      const n = Math.random().toString(36).slice(2, 8);
      email ??= `user-${n}@example.com`;
      username ??= `user_${n}`;
      const sent = await server.api('/api/auth/send-verification', { body: { email } });
      if (sent.status !== 200) throw new Error(`send-verification: ${sent.status} ${sent.text}`);
      const code = await server.lastCode(email);
      const res = await server.api('/api/auth/register', {
        body: { email, password, code, username, acceptedTermsAt: new Date().toISOString() },
      });
      if (res.status !== 200) throw new Error(`register: ${res.status} ${res.text}`);
      return { token: res.body.token, userId: res.body.userId, email, username, password };
    },

    // Runs `zephyrnest-server admin ...` on this data folder; resolves with its JSON answer,
    // rejects with its error text.
    async admin(...args) {
      try {
        const { stdout } = await execFileP(bin, ['admin', ...args, '--data', dataDir, '--config', configFile]);
        return JSON.parse(stdout);
      } catch (err) {
        throw new Error(`admin ${args.join(' ')} failed: ${err.stderr || err.message}`);
      }
    },

    // A socket.io-client connection to "/app/socket.io/". With `token`, it sends "authenticate"
    // (token, type) on every connect, like the pages do, and resolves once the first one is acknowledged.
    async connectSocket(options = {}) {
      return connectSocket(origin, options, sockets);
    },

    async stop() {
      for (const s of sockets) s.disconnect();
      sockets.clear();
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
      const result = await exited;
      if (process.env.ZN_TEST_SERVER_LOGS) await appendFile(process.env.ZN_TEST_SERVER_LOGS, `==> ${dataDir}\n${logs}\n`);
      if (!process.env.ZN_KEEP_TEST_DATA && !reuse) {
        if (own) await dropDatabase(process.env.ZN_TEST_POSTGRES_URL, own.url);
        await rm(dataDir, { recursive: true, force: true });
      }
      return result;
    },
  };
  return server;
}

// A socket.io-client connection to `origin` (see server.connectSocket); added to `sockets` (a Set)
// so that its owner can close it.
export async function connectSocket(origin, { token, type = 'main_app', transports, ...options } = {}, sockets = null) {
  const socket = io(origin, {
    path: '/app/socket.io/', forceNew: true, reconnection: true, ...(transports ? { transports } : {}), ...options,
  });
  sockets?.add(socket);
  const authenticated = new Promise((resolve, reject) => {
    socket.on('connect', () => {
      if (!token) return resolve(null);
      socket.emit('authenticate', token, type, (answer) => {
        socket.lastAuth = answer;
        resolve(answer);
      });
    });
    socket.once('connect_error', reject);
  });
  socket.authAnswer = await authenticated;
  return socket;
}

// Resolves with the arguments of the next `event` on `socket`.
export function nextEvent(socket, event) {
  return new Promise((resolve) => socket.once(event, (...args) => resolve(args)));
}
