// Realtime fan-out benchmark: N clients in one room and one sender, against zephyrnest-server's
// Socket.IO layer (zn_bench_fanout_server) and the reference Node server (socket.io 4.7.5), under the
// same load generator (loadgen.mjs), in alternating order over several rounds.
//   node bench/server/fanout/run.mjs [--clients 500] [--seconds 5] [--window 40] [--rate 20]
//                                    [--paced-seconds 5] [--rounds 2] [--threads 2]
// Saturation: the sender keeps `window` messages in flight (sent, not yet seen by the first client)
// for `seconds` seconds, so the server is busy the whole time. Every client counts each message it
// gets, by message number and event; after the run, missing, duplicated and foreign events are
// reported (a lost message shows up as a loss after a time-out instead of hanging the run).
// Figures: delivered messages per second (wall clock) and per CPU-second the server used, p50/p99
// delivery latency at a paced rate, server memory (RSS) per idle connection.
import path from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";

import { openClient, openClients, percentile } from "./loadgen.mjs";
import { DeliveryLedger } from "./ledger.mjs";
import { cpuSeconds, ourServer, rssKiB, saturate, start } from "./harness.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const { values: opts } = parseArgs({
  options: {
    clients: { type: "string", default: "500" },
    seconds: { type: "string", default: "5" },
    window: { type: "string", default: "40" },
    rate: { type: "string", default: "20" },
    "paced-seconds": { type: "string", default: "5" },
    rounds: { type: "string", default: "2" },
    threads: { type: "string", default: "2" },
    "drain-timeout": { type: "string", default: "10" },
  },
});
const N = Number(opts.clients);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function measure(name, server) {
  const pid = server.child.pid;
  const warm = await openClients({ url: server.url, count: 20 });
  for (const c of warm) c.close();
  await sleep(500);
  const baseRss = rssKiB(pid);

  const ledger = new DeliveryLedger(N);
  const clients = await openClients({ url: server.url, count: N, onEvent: (text, client) => ledger.record(client.index, text) });
  clients.forEach((c, i) => { c.index = i; });
  await Promise.all(clients.map((c) => c.request("join", ["bench"])));
  await sleep(1000);
  const perConnection = ((rssKiB(pid) - baseRss) * 1024) / N;
  const sender = await openClient({ url: server.url });

  const cpu0 = cpuSeconds(pid);
  const run = await saturate({
    sender, ledger, seconds: Number(opts.seconds), window: Number(opts.window), drainTimeoutMs: Number(opts["drain-timeout"]) * 1000,
  });
  const cpu = cpuSeconds(pid) - cpu0;
  const delivered = ledger.delivered;
  const floodRate = delivered / ((run.lastAt - run.t0) / 1000);
  const perCoreSecond = delivered / Math.max(0.01, cpu);
  const report = ledger.report();

  // Paced: a steady rate well below saturation; delivery latency.
  const paced = new DeliveryLedger(N, { latency: true });
  ledger.forward = paced;
  const rate = Number(opts.rate);
  const total = rate * Number(opts["paced-seconds"]);
  const start = performance.now();
  for (let i = 0; i < total; i++) {
    const due = start + (i * 1000) / rate;
    const wait = due - performance.now();
    if (wait > 0) await sleep(wait);
    sender.emit("fanout", ["bench", i, performance.now()]);
  }
  paced.expect(total);
  await paced.drained(Number(opts["drain-timeout"]) * 1000);
  const latencies = paced.latencies.sort((a, b) => a - b);
  const pacedReport = paced.report();

  for (const c of clients) c.close();
  sender.close();
  return {
    name, floodRate, perCoreSecond, cpu, seconds: (run.lastAt - run.t0) / 1000, sent: run.sent, delivered,
    report, pacedReport, p50: percentile(latencies, 50), p99: percentile(latencies, 99), perConnection,
  };
}

const contenders = [
  ["zephyrnest-server (C++)", () => start(ourServer(), ["0", opts.threads])],
  ["socket.io 4.7.5 (Node)", () => start(process.execPath, [path.join(here, "reference_server.mjs"), "0"])],
];
const runs = { [contenders[0][0]]: [], [contenders[1][0]]: [] };
const rounds = Number(opts.rounds);
for (let round = 0; round < rounds; round++) {
  // Alternate who goes first, so neither always meets a cold or a warm machine.
  const order = round % 2 === 0 ? contenders : [...contenders].reverse();
  for (const [name, launch] of order) {
    const server = await launch();
    try {
      runs[name].push(await measure(name, server));
    } finally {
      server.child.kill("SIGTERM");
      await new Promise((r) => server.child.once("exit", r));
    }
  }
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
console.log(`Fan-out benchmark: ${N} clients in one room, one sender; saturated ${opts.seconds} s (window ${opts.window} messages), paced ${opts.rate}/s for ${opts["paced-seconds"]} s; ${rounds} rounds, alternating order`);
const summary = {};
for (const [name] of contenders) {
  for (const [i, r] of runs[name].entries()) {
    console.log(
      `  round ${i + 1} ${name.padEnd(24)} ${r.sent} messages in ${r.seconds.toFixed(2)} s: ${r.floodRate.toFixed(0).padStart(8)} deliveries/s, ${r.perCoreSecond.toFixed(0).padStart(8)} per server CPU-second (${r.cpu.toFixed(2)} CPU-s)   p50 ${r.p50.toFixed(2)} ms  p99 ${r.p99.toFixed(2)} ms   ${(r.perConnection / 1024).toFixed(1)} KiB/idle connection`,
    );
    for (const line of [...r.report, ...r.pacedReport]) console.log(`      ${line}`);
  }
  summary[name] = {
    rate: median(runs[name].map((r) => r.floodRate)),
    perCpu: median(runs[name].map((r) => r.perCoreSecond)),
    p99: median(runs[name].map((r) => r.p99)),
    mem: median(runs[name].map((r) => r.perConnection)),
    lost: runs[name].reduce((n, r) => n + r.report.lost + r.pacedReport.lost, 0),
  };
}
const [ours, ref] = contenders.map(([name]) => summary[name]);
console.log(`medians: ours ${ours.rate.toFixed(0)} deliveries/s, reference ${ref.rate.toFixed(0)} deliveries/s; losses: ours ${ours.lost}, reference ${ref.lost}`);
console.log(`GOAL (delivered messages per second, wall clock, both saturated): ${(ours.rate / ref.rate).toFixed(2)}x the reference (goal >= 3)`);
console.log(`also: ${(ours.perCpu / ref.perCpu).toFixed(2)}x per server CPU-second, p99 ${(ours.p99 / ref.p99).toFixed(2)} of the reference (goal <= 1), memory per idle connection ${(ours.mem / ref.mem).toFixed(2)} of the reference (goal <= 0.33)`);
process.exit(0);
