// Raw Engine.IO helpers for protocol tests: a WebSocket whose events are buffered (so that none is
// missed between awaits) and long-polling requests.
import WebSocket from "ws";

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A WebSocket with queued "message" and "close" events.
export function openWs(url) {
  const ws = new WebSocket(url);
  ws.binaryType = "arraybuffer";
  const messages = [];
  const waiters = [];
  let closed = null;
  const closeWaiters = [];
  ws.on("message", (data, isBinary) => {
    const item = isBinary ? new Uint8Array(data) : data.toString();
    const w = waiters.shift();
    if (w) w(item);
    else messages.push(item);
  });
  ws.on("error", () => {});
  ws.on("close", (code) => {
    closed = { code };
    for (const w of closeWaiters.splice(0)) w(closed);
  });
  const opened = new Promise((resolve) => {
    ws.once("open", () => resolve(true));
    ws.once("close", () => resolve(false));
  });
  return {
    ws,
    opened,
    send: (d) => ws.send(d),
    // Next message, skipping server pings unless keepPings.
    async next({ keepPings = false } = {}) {
      for (;;) {
        const item = messages.length ? messages.shift() : await new Promise((r) => waiters.push(r));
        if (!keepPings && item === "2") continue;
        return item;
      }
    },
    closed: () => (closed ? Promise.resolve(closed) : new Promise((r) => closeWaiters.push(r))),
    close: () => ws.close(),
  };
}

export function pollingUrl(fx, query = "") {
  return `${fx.url}${fx.path}?EIO=4&transport=polling${query}`;
}

export async function openPollingSession(fx) {
  const res = await fetch(pollingUrl(fx));
  const text = await res.text();
  return JSON.parse(text.substring(1)).sid;
}
