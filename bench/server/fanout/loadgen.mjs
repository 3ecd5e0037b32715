// A reusable Socket.IO load generator that speaks the wire protocol over raw WebSockets (no
// client library), so that it costs little and costs the same against any server.
//
//   import { openClients, openClient, percentile } from './loadgen.mjs';
//   const clients = await openClients({ url: 'http://127.0.0.1:3000', count: 500, onEvent });
//   clients[0].emit('join', ['room']);            // '42["join","room"]'
//   await clients[0].request('join', ['room']);   // with an acknowledgement
//
// onEvent(text, client) receives every event frame ('42[...]') as text, undecoded.
import WebSocket from "ws";

export function openClient({ url, path = "/socket.io/", onEvent = () => {} }) {
  const ws = new WebSocket(`${url.replace(/^http/, "ws")}${path}?EIO=4&transport=websocket`, { perMessageDeflate: false });
  let nextAck = 0;
  const acks = new Map();
  const client = {
    ws,
    emit(event, args = []) {
      ws.send("42" + JSON.stringify([event, ...args]));
    },
    request(event, args = []) {
      const id = nextAck++;
      return new Promise((resolve) => {
        acks.set(id, resolve);
        ws.send("42" + id + JSON.stringify([event, ...args]));
      });
    },
    close: () => ws.close(),
  };
  const ready = new Promise((resolve, reject) => {
    ws.on("error", reject);
    ws.on("message", (data, isBinary) => {
      if (isBinary) return;
      const text = data.toString();
      if (text === "2") return ws.send("3");
      if (text.startsWith("42")) return onEvent(text, client);
      if (text.startsWith("43")) {
        const m = /^43(\d+)/.exec(text);
        const fn = m && acks.get(Number(m[1]));
        if (fn) {
          acks.delete(Number(m[1]));
          fn(JSON.parse(text.substring(2 + m[1].length)));
        }
        return;
      }
      if (text.startsWith("40")) return resolve(client);
      if (text.startsWith("0")) return ws.send("40");
    });
  });
  return ready;
}

export async function openClients({ count, batch = 50, ...options }) {
  const clients = [];
  for (let i = 0; i < count; i += batch) {
    const n = Math.min(batch, count - i);
    clients.push(...(await Promise.all(Array.from({ length: n }, () => openClient(options)))));
  }
  return clients;
}

export function percentile(sorted, p) {
  if (!sorted.length) return NaN;
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}
