// REST benchmark: requests per second of an authenticated GET "/app/api/user/me" on the real
// server (token check, suspension gate, user record from SQLite, JSON envelope) against a bare
// Beast endpoint that answers a constant: the ceiling of this machine. Both run in the same
// invocation, one after the other, with the same I/O thread count, under the same load generator (wrk).
//
//   node bench/server/rest/run.mjs [--seconds 10] [--connections 64] [--threads 2]
// Binaries: ZN_SERVER_BIN and ZN_BENCH_BARE_BEAST (else found under build*/).
import { spawn, execFile } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { parseArgs } from 'node:util';
import { startServer } from '../../../tests/server/helpers/server.mjs';

const execFileP = promisify(execFile);
const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const { values: opts } = parseArgs({
  options: {
    seconds: { type: 'string', default: '10' },
    connections: { type: 'string', default: '64' },
    threads: { type: 'string', default: '2' },
  },
});

function findBinary(envName, relative) {
  if (process.env[envName]) return process.env[envName];
  for (const dir of ['build', 'build-server-app', 'build-server-net']) {
    const p = path.join(ROOT, dir, relative);
    if (existsSync(p)) return p;
  }
  throw new Error(`${relative} not found: build it or set ${envName}`);
}

async function startBare(threads) {
  const bin = findBinary('ZN_BENCH_BARE_BEAST', 'bench/server/rest/zn_bench_bare_beast');
  const child = spawn(bin, ['0', threads], { stdio: ['ignore', 'pipe', 'inherit'] });
  const port = await new Promise((resolve, reject) => {
    child.stdout.setEncoding('utf8');
    child.stdout.on('data', (d) => { const m = d.match(/listening on (\d+)/); if (m) resolve(m[1]); });
    child.once('exit', (code) => reject(new Error(`bare endpoint exited (${code})`)));
  });
  return { url: `http://127.0.0.1:${port}/app/api/user/me`, stop: () => child.kill('SIGTERM') };
}

// Runs wrk and returns { rps, p50, p99 } (latencies in ms).
async function load(url, headers = {}) {
  const args = ['-t1', `-c${opts.connections}`, `-d${opts.seconds}s`, '--latency'];
  for (const [k, v] of Object.entries(headers)) args.push('-H', `${k}: ${v}`);
  const { stdout } = await execFileP('wrk', [...args, url]);
  const ms = (text) => {
    const m = text.match(/([\d.]+)(us|ms|s)/);
    return m ? Number(m[1]) * { us: 1e-3, ms: 1, s: 1e3 }[m[2]] : NaN;
  };
  const non2xx = stdout.match(/Non-2xx or 3xx responses: (\d+)/);
  if (non2xx) throw new Error(`${non2xx[1]} failed answers from ${url}:\n${stdout}`);
  return {
    rps: Number(stdout.match(/Requests\/sec:\s+([\d.]+)/)[1]),
    p50: ms(stdout.match(/^\s+50%\s+(\S+)/m)[1]),
    p99: ms(stdout.match(/^\s+99%\s+(\S+)/m)[1]),
  };
}

const server = await startServer({ config: { server: { io_threads: opts.threads } } });
const bare = await startBare(opts.threads);
try {
  const user = await server.registerUser();
  const me = await server.api('/api/user/me', { token: user.token });
  if (me.status !== 200) throw new Error(`GET /api/user/me: ${me.status} ${me.text}`);

  await load(bare.url);  // warm-up of the machine, not reported
  const baseline = await load(bare.url);
  const real = await load(`${server.base}/api/user/me`, { Authorization: `Bearer ${user.token}` });

  const row = (name, r) => `${name.padEnd(34)} ${r.rps.toFixed(0).padStart(9)} req/s   p50 ${r.p50.toFixed(2).padStart(6)} ms   p99 ${r.p99.toFixed(2).padStart(6)} ms`;
  console.log(`REST benchmark: ${opts.connections} connections, ${opts.seconds} s each, ${opts.threads} I/O threads, wrk`);
  console.log(row('bare Beast constant (ceiling)', baseline));
  console.log(row('GET /app/api/user/me (token)', real));
  console.log(`ratio: ${(real.rps / baseline.rps).toFixed(2)} of the ceiling (goal: at least 0.50)`);
} finally {
  bare.stop();
  await server.stop();
}
