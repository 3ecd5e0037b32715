// Sign-in load benchmark: latency of a cheap authenticated GET "/app/api/user/me" while N clients
// sign in over and over (argon2id at the default cost), with password hashing on the I/O threads
// (blocking_threads = 0) and on the hashing pool. Same server binary, same I/O thread count.
//
//   node bench/server/signin/run.mjs [--seconds 8] [--clients 8] [--threads 2] [--pool 2] [--interval 10]
// Binary: ZN_SERVER_BIN (else found under build*/).
import { parseArgs } from 'node:util';
import { performance } from 'node:perf_hooks';
import { startServer } from '../../../tests/server/helpers/server.mjs';

const { values: opts } = parseArgs({
  options: {
    seconds: { type: 'string', default: '8' },
    clients: { type: 'string', default: '8' },
    threads: { type: 'string', default: '2' },
    pool: { type: 'string', default: '2' },
    interval: { type: 'string', default: '10' },
  },
});
const seconds = Number(opts.seconds);
const clients = Number(opts.clients);
const interval = Number(opts.interval);

function percentile(sorted, p) {
  if (!sorted.length) return NaN;
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

async function timed(fn) {
  const start = performance.now();
  const res = await fn();
  return { res, ms: performance.now() - start };
}

async function measure(blockingThreads) {
  const server = await startServer({
    config: {
      server: { io_threads: opts.threads, blocking_threads: blockingThreads },
      auth: { password_opslimit: 2, password_memlimit_kib: 65536 },  // the production defaults
    },
  });
  try {
    const user = await server.registerUser();
    const deadline = performance.now() + seconds * 1000;
    const signIns = [];
    const failures = [];
    const signInLoop = async () => {
      while (performance.now() < deadline) {
        const { res, ms } = await timed(() => server.api('/api/auth/login', { body: { email: user.email, password: user.password } }));
        if (res.status === 200) signIns.push(ms); else failures.push(res.status);
      }
    };
    // One GET at a time, at most one every --interval ms, so that the probe itself takes little CPU
    // from the hashing in either mode.
    const probes = [];
    const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
    const probeLoop = async () => {
      await sleep(300);  // let the sign-in load build up
      while (performance.now() < deadline) {
        const { res, ms } = await timed(() => server.api('/api/user/me', { token: user.token }));
        if (res.status !== 200) throw new Error(`GET /api/user/me: ${res.status} ${res.text}`);
        probes.push(ms);
        await sleep(Math.max(0, interval - ms));
      }
    };
    await Promise.all([...Array.from({ length: clients }, signInLoop), probeLoop()]);
    probes.sort((a, b) => a - b);
    signIns.sort((a, b) => a - b);
    return { probes, signIns, failures };
  } finally {
    await server.stop();
  }
}

const row = (name, r) =>
  `${name.padEnd(30)} GET /me p50 ${percentile(r.probes, 50).toFixed(1).padStart(7)} ms  p99 ${percentile(r.probes, 99).toFixed(1).padStart(7)} ms` +
  `  (${String(r.probes.length).padStart(5)} GETs)   sign-in p50 ${percentile(r.signIns, 50).toFixed(0).padStart(5)} ms` +
  `  (${r.signIns.length} ok${r.failures.length ? `, ${r.failures.length} failed: ${[...new Set(r.failures)].join('/')}` : ''})`;

console.log(`Sign-in load benchmark: ${clients} clients signing in for ${seconds} s, ${opts.threads} I/O threads, one GET every >= ${interval} ms`);
const inline = await measure(0);
console.log(row('hashing on the I/O threads', inline));
const pooled = await measure(Number(opts.pool));
console.log(row(`hashing pool of ${opts.pool} threads`, pooled));
console.log(`GET /me p99: ${(percentile(inline.probes, 99) / percentile(pooled.probes, 99)).toFixed(1)}x lower with the pool`);
