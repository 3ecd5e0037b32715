// Pieces shared by the fan-out benchmarks (one process here, three in bench/server/cluster):
// starting a relay server, reading its CPU time and memory, and saturating a room.
import { spawn } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../..");

export function ourServer() {
  if (process.env.ZN_BENCH_FANOUT_SERVER) return process.env.ZN_BENCH_FANOUT_SERVER;
  for (const dir of ["build", "build-server-net", "build-server-app"]) {
    const p = path.join(ROOT, dir, "bench/server/fanout/zn_bench_fanout_server");
    if (existsSync(p)) return p;
  }
  throw new Error("zn_bench_fanout_server not found: build it or set ZN_BENCH_FANOUT_SERVER");
}

export async function start(cmd, args) {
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
export function cpuSeconds(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
  return (Number(fields[11]) + Number(fields[12])) / 100; // utime, stime in clock ticks (100 Hz)
}

export function rssKiB(pid) {
  const m = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, "utf8"));
  return Number(m[1]);
}

// Saturates the room for `seconds`: keeps `window` messages in flight, measured on the first client.
// Resolves with the ledger after every delivery arrived or the drain time-out passed.
export async function saturate({ sender, ledger, seconds, window, drainTimeoutMs }) {
  let sent = 0;
  const t0 = performance.now();
  const end = t0 + seconds * 1000;
  while (performance.now() < end) {
    while (sent - ledger.seenByProbe() < window && performance.now() < end) {
      sender.emit("fanout", ["bench", sent, performance.now()]);
      sent++;
    }
    await ledger.probeProgress();
  }
  const sendEnd = performance.now();
  ledger.expect(sent);
  await ledger.drained(drainTimeoutMs);
  return { sent, t0, sendEnd, lastAt: ledger.lastAt };
}

