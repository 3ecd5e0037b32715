// Realtime fan-out benchmark: N clients in one room and one sender, against zephyrnest-server's
// Socket.IO layer (zn_bench_fanout_server) and the reference Node server (socket.io 4.7.5), one
// after the other in the same run, under the same load generator (loadgen.mjs).
//   node bench/server/fanout/run.mjs [--clients 500] [--flood 300] [--rate 20] [--seconds 5] [--threads 2]
// Figures: delivered messages per second while the sender floods the room (wall clock, and per
// CPU-second the server used: on a small machine the load generator competes for the same cores),
// p50/p99 delivery latency at a paced rate, and server memory (RSS) per idle connection.
import { spawn } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";

import { openClient, openClients, percentile } from "./loadgen.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const ROOT = path.resolve(here, "../../..");
const { values: opts } = parseArgs({
  options: {
    clients: { type: "string", default: "500" },
    flood: { type: "string", default: "300" },
    rate: { type: "string", default: "20" },
    seconds: { type: "string", default: "5" },
    threads: { type: "string", default: "2" },
  },
});
const N = Number(opts.clients);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function ourServer() {
  if (process.env.ZN_BENCH_FANOUT_SERVER) return process.env.ZN_BENCH_FANOUT_SERVER;
  for (const dir of ["build", "build-server-net", "build-server-app"]) {
    const p = path.join(ROOT, dir, "bench/server/fanout/zn_bench_fanout_server");
    if (existsSync(p)) return p;
  }
  throw new Error("zn_bench_fanout_server not found: build it or set ZN_BENCH_FANOUT_SERVER");
}

async function start(cmd, args) {
  const child = spawn(cmd, args, { stdio: ["ignore", "pipe", "inherit"] });
  const port = await new Promise((resolve, reject) => {
    let out = "";
    child.stdout.on("data", (d) => {
      out += d;
      const m = /listening on (\d+)/.exec(out);
      if (m) resolve(Number(m[1]));
    });
    child.once("exit", (code) => reject(new Error(`${cmd} exited (${code})`)));
  });
  return { child, url: `http://127.0.0.1:${port}` };
}

// CPU seconds (user + system) the process has used so far.
function cpuSeconds(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
  return (Number(fields[11]) + Number(fields[12])) / 100; // utime, stime in clock ticks (100 Hz)
}

function rssKiB(pid) {
  const m = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, "utf8"));
  return Number(m[1]);
}

async function measure(name, server) {
  const pid = server.child.pid;
  // Warm the server up with a few connections, then take the idle baseline.
  const warm = await openClients({ url: server.url, count: 20 });
  for (const c of warm) c.close();
  await sleep(500);
  const baseRss = rssKiB(pid);

  let received = 0;
  let lastAt = 0;
  let latencies = [];
  const onEvent = (text) => {
    const now = performance.now();
    const at = text.lastIndexOf(",");
    latencies.push(now - Number(text.substring(at + 1, text.length - 1)));
    received++;
    lastAt = now;
  };
  const clients = await openClients({ url: server.url, count: N, onEvent });
  await Promise.all(clients.map((c) => c.request("join", ["bench"])));
  await sleep(1000);
  const perConnection = ((rssKiB(pid) - baseRss) * 1024) / N;

  const sender = await openClient({ url: server.url });
  const waitAll = async (expected) => {
    while (received < expected) await sleep(5);
  };

  // Flood: the sender emits every message at once; throughput = deliveries / time to the last one.
  const flood = Number(opts.flood);
  received = 0;
  latencies = [];
  const cpu0 = cpuSeconds(pid);
  const t0 = performance.now();
  for (let i = 0; i < flood; i++) sender.emit("fanout", ["bench", i, performance.now()]);
  await waitAll(flood * N);
  const floodRate = (flood * N) / ((lastAt - t0) / 1000);
  // What the server could deliver per second of one core (the load generator shares the machine).
  const perCoreSecond = (flood * N) / Math.max(0.01, cpuSeconds(pid) - cpu0);

  // Paced: a steady rate well below saturation; delivery latency.
  received = 0;
  latencies = [];
  const rate = Number(opts.rate);
  const total = rate * Number(opts.seconds);
  const start = performance.now();
  for (let i = 0; i < total; i++) {
    const due = start + (i * 1000) / rate;
    const wait = due - performance.now();
    if (wait > 0) await sleep(wait);
    sender.emit("fanout", ["bench", i, performance.now()]);
  }
  await waitAll(total * N);
  latencies.sort((a, b) => a - b);

  for (const c of clients) c.close();
  sender.close();
  return {
    name,
    floodRate,
    perCoreSecond,
    p50: percentile(latencies, 50),
    p99: percentile(latencies, 99),
    perConnection,
  };
}

const results = [];
for (const [name, cmd, args] of [
  ["zephyrnest-server (C++)", ourServer(), ["0", opts.threads]],
  ["socket.io 4.7.5 (Node)", process.execPath, [path.join(here, "reference_server.mjs"), "0"]],
]) {
  const server = await start(cmd, args);
  try {
    results.push(await measure(name, server));
  } finally {
    server.child.kill("SIGTERM");
  }
}

console.log(`Fan-out benchmark: ${N} clients in one room, one sender; flood ${opts.flood} messages, paced ${opts.rate}/s for ${opts.seconds} s`);
for (const r of results) {
  console.log(
    `${r.name.padEnd(26)} ${r.floodRate.toFixed(0).padStart(9)} msg/s delivered (${r.perCoreSecond.toFixed(0).padStart(8)} per CPU-second of the server)   p50 ${r.p50.toFixed(2).padStart(6)} ms   p99 ${r.p99.toFixed(2).padStart(7)} ms   ${(r.perConnection / 1024).toFixed(1).padStart(6)} KiB/idle connection`,
  );
}
const [ours, ref] = results;
console.log(
  `ratios: ${(ours.floodRate / ref.floodRate).toFixed(2)}x delivered (${(ours.perCoreSecond / ref.perCoreSecond).toFixed(2)}x per server CPU-second; goal >= 3), p99 ${(ours.p99 / ref.p99).toFixed(2)} of the reference (goal <= 1), memory ${(ours.perConnection / ref.perConnection).toFixed(2)} of the reference (goal <= 0.33)`,
);
process.exit(0);
