// Fan-out across three server processes joined by Redis against one process, on the same machine
// and under the same load: N clients in one room (a third on each process), one sender on the first.
// The relay is zn_bench_fanout_server (the server's Socket.IO layer and cluster adapter).
//   node bench/server/cluster/run.mjs [--clients 600] [--seconds 5] [--window 40] [--rate 20] [--paced-seconds 5]
// Figures: delivered messages per second while saturated, p50/p99 delivery latency at a paced rate,
// and the CPU time per message of all server processes (Redis included), whose difference between
// the two set-ups is the cost of the Redis hop.
import { parseArgs } from "node:util";

import { openClient, openClients, percentile } from "../fanout/loadgen.mjs";
import { DeliveryLedger } from "../fanout/ledger.mjs";
import { cpuSeconds, ourServer, saturate, start } from "../fanout/harness.mjs";
import { startRedis } from "../../../tests/server/helpers/services.mjs";

const { values: opts } = parseArgs({
  options: {
    clients: { type: "string", default: "600" },
    seconds: { type: "string", default: "5" },
    window: { type: "string", default: "40" },
    rate: { type: "string", default: "20" },
    "paced-seconds": { type: "string", default: "5" },
    "drain-timeout": { type: "string", default: "10" },
  },
});
const N = Number(opts.clients);
const drainMs = Number(opts["drain-timeout"]) * 1000;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function measure(name, servers, extraPids) {
  const pids = [...servers.map((s) => s.child.pid), ...extraPids];
  const cpu = () => pids.reduce((t, pid) => t + cpuSeconds(pid), 0);
  const ledger = new DeliveryLedger(N);
  const clients = [];
  for (let i = 0; i < servers.length; i++) {
    const share = Math.floor(N / servers.length) + (i < N % servers.length ? 1 : 0);
    clients.push(...(await openClients({ url: servers[i].url, count: share, onEvent: (text, client) => ledger.record(client.index, text) })));
  }
  clients.forEach((c, i) => { c.index = i; });
  await Promise.all(clients.map((c) => c.request("join", ["bench"])));
  await sleep(500);
  const sender = await openClient({ url: servers[0].url });

  const cpu0 = cpu();
  const run = await saturate({ sender, ledger, seconds: Number(opts.seconds), window: Number(opts.window), drainTimeoutMs: drainMs });
  const saturatedCpu = cpu() - cpu0;
  const rate = ledger.delivered / ((run.lastAt - run.t0) / 1000);
  const report = ledger.report();

  const paced = new DeliveryLedger(N, { latency: true });
  ledger.forward = paced;
  const total = Number(opts.rate) * Number(opts["paced-seconds"]);
  const cpu1 = cpu();
  const extra1 = extraPids.reduce((t, pid) => t + cpuSeconds(pid), 0);
  const t0 = performance.now();
  for (let i = 0; i < total; i++) {
    const wait = t0 + (i * 1000) / Number(opts.rate) - performance.now();
    if (wait > 0) await sleep(wait);
    sender.emit("fanout", ["bench", i, performance.now()]);
  }
  paced.expect(total);
  await paced.drained(drainMs);
  const pacedCpu = cpu() - cpu1;
  const pacedExtra = extraPids.reduce((t, pid) => t + cpuSeconds(pid), 0) - extra1;
  const latencies = paced.latencies.sort((a, b) => a - b);
  for (const c of clients) c.close();
  sender.close();
  return {
    name, rate, sent: run.sent, report, pacedReport: paced.report(),
    usPerMessageSaturated: (saturatedCpu / run.sent) * 1e6, usPerMessagePaced: (pacedCpu / total) * 1e6,
    redisUsPerMessage: (pacedExtra / total) * 1e6,
    p50: percentile(latencies, 50), p99: percentile(latencies, 99),
  };
}

async function withServers(count, args, fn) {
  const servers = [];
  try {
    for (let i = 0; i < count; i++) servers.push(await start(ourServer(), args));
    return await fn(servers);
  } finally {
    for (const s of servers) s.child.kill("SIGTERM");
    await Promise.all(servers.map((s) => new Promise((r) => (s.child.exitCode !== null ? r() : s.child.once("exit", r)))));
  }
}

const redis = await startRedis();
const results = [];
try {
  // Alternate: one, three, three, one; the medians of the two runs of each are printed.
  for (const setup of ["one", "three", "three", "one"]) {
    if (setup === "one") results.push(await withServers(1, ["0", "2"], (s) => measure("1 process (2 threads)", s, [])));
    else results.push(await withServers(3, ["0", "1", redis.url], (s) => measure("3 processes (1 thread each) + Redis", s, [redis.pid])));
  }
} finally {
  await redis.destroy();
}

console.log(`Cluster fan-out benchmark: ${N} clients in one room, one sender; saturated ${opts.seconds} s (window ${opts.window}), paced ${opts.rate}/s for ${opts["paced-seconds"]} s`);
for (const r of results) {
  console.log(`  ${r.name.padEnd(36)} ${r.rate.toFixed(0).padStart(8)} deliveries/s   p50 ${r.p50.toFixed(2)} ms  p99 ${r.p99.toFixed(2)} ms   server CPU per message: ${r.usPerMessageSaturated.toFixed(0)} µs saturated, ${r.usPerMessagePaced.toFixed(0)} µs paced`);
  for (const line of [...r.report, ...r.pacedReport]) console.log(`      ${line}`);
}
const avg = (name, key) => { const xs = results.filter((r) => r.name === name).map((r) => r[key]); return xs.reduce((a, b) => a + b, 0) / xs.length; };
const one = results[0].name;
const three = results[1].name;
console.log(`three / one: ${(avg(three, "rate") / avg(one, "rate")).toFixed(2)}x deliveries per second, p99 latency ${(avg(three, "p99") / avg(one, "p99")).toFixed(2)}x`);
console.log(`Redis hop: ${(avg(three, "usPerMessagePaced") - avg(one, "usPerMessagePaced")).toFixed(0)} µs of server CPU per message at the paced rate (${(avg(three, "usPerMessageSaturated") - avg(one, "usPerMessageSaturated")).toFixed(0)} µs saturated), for ${N} receivers; redis-server alone ${avg(three, "redisUsPerMessage").toFixed(0)} µs per message (CPU time is read in 10 ms ticks)`);
process.exit(0);
