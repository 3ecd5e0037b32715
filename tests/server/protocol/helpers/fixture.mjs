// Starts `zephyrnest-server conformance` on a free loopback port and stops it.
//   const fx = await startFixture({ engineOnly: false });  // fx.url, fx.wsUrl, fx.path
//   startFixture({ engineOnly: true, args: ["--max-buffered", "1000000"] })  // extra options
//   await fx.stop();
import { spawn } from "node:child_process";

import { serverBinary } from "../../helpers/server.mjs";

export async function startFixture({ engineOnly = false, args: extra = [] } = {}) {
  const args = ["conformance", "--port", "0", ...extra];
  if (engineOnly) args.push("--engine-only");
  const child = spawn(serverBinary(), args, { stdio: ["ignore", "pipe", "pipe"] });
  let stderr = "";
  child.stderr.on("data", (d) => (stderr += d));
  const port = await new Promise((resolve, reject) => {
    let out = "";
    child.stdout.on("data", (d) => {
      out += d;
      const m = /listening on [\d.]+:(\d+)/.exec(out);
      if (m) resolve(Number(m[1]));
    });
    child.once("exit", (code) => reject(new Error(`fixture exited with ${code}: ${stderr}`)));
  });
  const base = `127.0.0.1:${port}`;
  return {
    port,
    url: `http://${base}`,
    wsUrl: `ws://${base}`,
    path: engineOnly ? "/engine.io/" : "/socket.io/",
    get stderr() {
      return stderr;
    },
    alive: () => child.exitCode === null && child.signalCode === null,
    // Stops with SIGTERM; resolves with { code, signal } of the exit.
    async stop() {
      if (child.exitCode !== null || child.signalCode !== null) return { code: child.exitCode, signal: child.signalCode };
      const exited = new Promise((r) => child.once("exit", (code, signal) => r({ code, signal })));
      child.kill("SIGTERM");
      return exited;
    },
  };
}
