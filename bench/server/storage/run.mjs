// Storage benchmark: the chat history read and the conversation list of the real server on
// PostgreSQL against SQLite, with the same data in both: 10,000 users and 1,000,000 direct messages
// (20 signed-in viewers with 200 conversations each, the rest between other users), loaded in one
// statement per table. Requests are sent one at a time (latency, not throughput), in alternating
// order over two rounds.
//   node bench/server/storage/run.mjs [--users 10000] [--messages 1000000] [--history 1000] [--lists 300]
// Needs PostgreSQL 15 and the sqlite3 shell (scripts/packages-test.txt); ZN_SERVER_BIN or build/.
import { execFile } from 'node:child_process';
import path from 'node:path';
import { parseArgs, promisify } from 'node:util';
import { startServer } from '../../../tests/server/helpers/server.mjs';
import { startPostgres, psql } from '../../../tests/server/helpers/services.mjs';

const execFileP = promisify(execFile);
const { values: opts } = parseArgs({
  options: {
    users: { type: 'string', default: '10000' },
    messages: { type: 'string', default: '1000000' },
    history: { type: 'string', default: '1000' },
    lists: { type: 'string', default: '300' },
  },
});
const USERS = Number(opts.users);
const MESSAGES = Number(opts.messages);
const VIEWERS = 20;
const PER_VIEWER = 200;
const VIEWER_CONVERSATIONS = VIEWERS * PER_VIEWER;
const OTHERS = USERS - VIEWERS;
const CONVERSATIONS = VIEWER_CONVERSATIONS + 10000;

// The two users of conversation c (the same arithmetic in both dialects): viewers 1..20 each talk to
// 200 partners; the other conversations join two non-viewers.
const pairSql = (c) => `
  CASE WHEN ${c} < ${VIEWER_CONVERSATIONS} THEN 1 + ${c} / ${PER_VIEWER}
       ELSE ${VIEWERS + 1} + (${c} - ${VIEWER_CONVERSATIONS}) % ${OTHERS} END`;
const partnerSql = (c) => `
  CASE WHEN ${c} < ${VIEWER_CONVERSATIONS} THEN ${VIEWERS + 1} + ${c}
       ELSE ${VIEWERS + 1} + ((${c} - ${VIEWER_CONVERSATIONS}) * 7 + 1) % ${OTHERS} END`;

// Rows of numbers lo..hi as a table n(i).
const series = (dialect, lo, hi) => dialect === 'postgres'
  ? `generate_series(${lo}, ${hi}) AS n(i)`
  : `(WITH RECURSIVE s(i) AS (SELECT ${lo} UNION ALL SELECT i + 1 FROM s WHERE i < ${hi}) SELECT i FROM s) AS n`;

function loadSql(dialect) {
  const msgs = `
    SELECT i, a, CASE WHEN a = b THEN ${VIEWERS + 1} + (b - ${VIEWERS}) % ${OTHERS} ELSE b END AS b FROM (
      SELECT i, ${pairSql(`(i % ${CONVERSATIONS})`)} AS a, ${partnerSql(`(i % ${CONVERSATIONS})`)} AS b
      FROM ${series(dialect, 0, MESSAGES - 1)}) AS raw`;
  const key = "CASE WHEN CAST(a AS TEXT) < CAST(b AS TEXT) THEN CAST(a AS TEXT) || '-' || CAST(b AS TEXT) ELSE CAST(b AS TEXT) || '-' || CAST(a AS TEXT) END";
  return [
    `INSERT INTO users (id, email, email_norm, username, username_norm, password_hash, created_at, updated_at)
     SELECT i, 'u' || CAST(i AS TEXT) || '@bench.local', 'u' || CAST(i AS TEXT) || '@bench.local', 'u' || CAST(i AS TEXT), 'u' || CAST(i AS TEXT), 'x', 0, 0
     FROM ${series(dialect, VIEWERS + 1, USERS)}`,
    `INSERT INTO chat_messages (conversation, sender_id, receiver_id, content, created_at)
     SELECT ${key}, CASE WHEN (i / ${CONVERSATIONS}) % 2 = 0 THEN a ELSE b END, CASE WHEN (i / ${CONVERSATIONS}) % 2 = 0 THEN b ELSE a END,
            'mensaje de prueba número ' || CAST(i AS TEXT), 1700000000000 + i * 1000
     FROM (${msgs}) AS m ORDER BY i`,
    `INSERT INTO chat_participants (conversation, user_id, last_read_id)
     SELECT conversation, sender_id, MAX(id) FROM chat_messages GROUP BY conversation, sender_id`,
    ...(dialect === 'postgres' ? ["SELECT setval('users_id_seq', (SELECT MAX(id) FROM users))"] : []),
    'ANALYZE',
  ];
}

async function prepare(name, server, runSql, dialect) {
  const viewers = [];
  for (let v = 0; v < VIEWERS; v++) viewers.push(await server.registerUser({ email: `viewer${v}@bench.local`, username: `viewer${v}` }));
  if (viewers.some((v, i) => v.userId !== i + 1)) throw new Error(`${name}: viewers must be users 1..${VIEWERS}`);
  const t0 = performance.now();
  for (const statement of loadSql(dialect)) await runSql(statement);
  const seconds = (performance.now() - t0) / 1000;
  return { name, server, viewers, loadSeconds: seconds };
}

async function timed(fn) {
  const t0 = performance.now();
  const res = await fn();
  if (res.status !== 200) throw new Error(`${res.status} ${res.text}`);
  return performance.now() - t0;
}

const pct = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];

async function measure(target, round) {
  const history = [];
  const lists = [];
  const { server, viewers } = target;
  const partnerOf = (v, k) => VIEWERS + 1 + v * PER_VIEWER + k;
  // Warm-up: the first requests of each kind are not counted.
  for (let i = 0; i < 50; i++) {
    await timed(() => server.api(`/api/chat/history/${partnerOf(i % VIEWERS, i)}?limit=50&offset=0`, { token: viewers[i % VIEWERS].token }));
    await timed(() => server.api('/api/chat/conversations?limit=50', { token: viewers[i % VIEWERS].token }));
  }
  for (let i = 0; i < Number(opts.history); i++) {
    const v = (i * 7 + round) % VIEWERS;
    history.push(await timed(() => server.api(`/api/chat/history/${partnerOf(v, (i * 13) % PER_VIEWER)}?limit=50&offset=0`, { token: viewers[v].token })));
  }
  for (let i = 0; i < Number(opts.lists); i++) {
    const v = (i * 3 + round) % VIEWERS;
    lists.push(await timed(() => server.api('/api/chat/conversations?limit=50', { token: viewers[v].token })));
  }
  return { history, lists };
}

const pg = await startPostgres();
const pgUrl = await pg.createDatabase('zn_bench');
const sqliteServer = await startServer({ config: { server: { io_threads: 2 } } });
const pgServer = await startServer({ config: { server: { io_threads: 2 }, database: { url: pgUrl } } });
try {
  const sqliteDb = path.join(sqliteServer.dataDir, 'zephyrnest.db');
  const targets = [
    await prepare('SQLite', sqliteServer, (s) => execFileP('sqlite3', ['-cmd', '.timeout 60000', sqliteDb, s], { maxBuffer: 1 << 26 }), 'sqlite'),
    await prepare('PostgreSQL', pgServer, (s) => psql(pgUrl, s), 'postgres'),
  ];
  const counts = await Promise.all([
    execFileP('sqlite3', [sqliteDb, 'SELECT COUNT(*) FROM users; SELECT COUNT(*) FROM chat_messages; SELECT COUNT(*) FROM chat_participants']).then((r) => r.stdout.trim().split('\n').join(' / ')),
    psql(pgUrl, 'SELECT (SELECT COUNT(*) FROM users) || \' / \' || (SELECT COUNT(*) FROM chat_messages) || \' / \' || (SELECT COUNT(*) FROM chat_participants)').then((s) => s.trim()),
  ]);
  const samples = { SQLite: { history: [], lists: [] }, PostgreSQL: { history: [], lists: [] } };
  for (let round = 0; round < 2; round++) {
    for (const t of round === 0 ? targets : [...targets].reverse()) {
      const r = await measure(t, round);
      samples[t.name].history.push(...r.history);
      samples[t.name].lists.push(...r.lists);
    }
  }
  console.log(`Storage benchmark: users / messages / participants — SQLite ${counts[0]}, PostgreSQL ${counts[1]}`);
  for (const t of targets) console.log(`  ${t.name}: data loaded in ${t.loadSeconds.toFixed(1)} s`);
  const stats = {};
  for (const [name, s] of Object.entries(samples)) {
    const h = [...s.history].sort((a, b) => a - b);
    const l = [...s.lists].sort((a, b) => a - b);
    stats[name] = { h50: pct(h, 50), h99: pct(h, 99), l50: pct(l, 50), l99: pct(l, 99) };
    console.log(`  ${name.padEnd(11)} history (50 messages): p50 ${stats[name].h50.toFixed(2)} ms  p99 ${stats[name].h99.toFixed(2)} ms   conversation list (50 of 200): p50 ${stats[name].l50.toFixed(2)} ms  p99 ${stats[name].l99.toFixed(2)} ms   (${h.length} + ${l.length} requests, one at a time)`);
  }
  console.log(`p99 ratio PostgreSQL / SQLite: history ${(stats.PostgreSQL.h99 / stats.SQLite.h99).toFixed(2)}, conversation list ${(stats.PostgreSQL.l99 / stats.SQLite.l99).toFixed(2)}`);
} finally {
  await sqliteServer.stop();
  await pgServer.stop();
  await pg.destroy();
}
