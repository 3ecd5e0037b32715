// Engine.IO v4 against the conformance fixture in engine-only mode (echo server at /engine.io/),
// spoken on the wire: handshakes, request errors, both transports, heartbeats, close, upgrade
// and size limits.
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";

import { startFixture } from "./helpers/fixture.mjs";
import { openWs, openPollingSession, pollingUrl, sleep } from "./helpers/wire.mjs";

const PING_INTERVAL = 300;
const PING_TIMEOUT = 200;
const MAX_PAYLOAD = 1000000;

let fx;
before(async () => {
  fx = await startFixture({ engineOnly: true });
});
after(async () => {
  assert.ok(fx.alive(), "the fixture is still running after every test");
  await fx.stop();
});

const wsUrl = (query = "") => `${fx.wsUrl}${fx.path}?EIO=4&transport=websocket${query}`;
const post = (sid, body) => fetch(pollingUrl(fx, `&sid=${sid}`), { method: "POST", body });
// The packets of the next poll, with server pings removed (the test answers them).
async function poll(sid) {
  const res = await fetch(pollingUrl(fx, `&sid=${sid}`));
  const text = await res.text();
  if (res.status !== 200) return { status: res.status, packets: [] };
  const all = text.split("\x1e");
  if (all.includes("2")) await post(sid, "3");
  return { status: res.status, packets: all.filter((p) => p !== "2") };
}
async function pollUntilContent(sid) {
  for (;;) {
    const r = await poll(sid);
    if (r.status !== 200 || r.packets.length) return r;
  }
}

describe("handshake", () => {
  it("opens a long-polling session with the configured timings", async () => {
    const res = await fetch(pollingUrl(fx));
    assert.equal(res.status, 200);
    assert.match(res.headers.get("content-type"), /^text\/plain/);
    const text = await res.text();
    assert.equal(text[0], "0");
    const open = JSON.parse(text.substring(1));
    assert.deepEqual(Object.keys(open), ["sid", "upgrades", "pingInterval", "pingTimeout", "maxPayload"]);
    assert.equal(typeof open.sid, "string");
    assert.deepEqual(open.upgrades, ["websocket"]);
    assert.equal(open.pingInterval, PING_INTERVAL);
    assert.equal(open.pingTimeout, PING_TIMEOUT);
    assert.equal(open.maxPayload, MAX_PAYLOAD);
  });

  it("opens a WebSocket session without further upgrades", async () => {
    const c = openWs(wsUrl());
    const data = await c.next();
    assert.equal(data[0], "0");
    const open = JSON.parse(data.substring(1));
    assert.deepEqual(open.upgrades, []);
    assert.equal(open.pingInterval, PING_INTERVAL);
    c.close();
  });

  it("refuses bad requests with the protocol's error codes", async () => {
    const cases = [
      { query: "?transport=polling", status: 400, code: 5 },
      { query: "?EIO=abc&transport=polling", status: 400, code: 5 },
      { query: "?EIO=3&transport=polling", status: 400, code: 5 },
      { query: "?EIO=4", status: 400, code: 0 },
      { query: "?EIO=4&transport=abc", status: 400, code: 0 },
      { query: "?EIO=4&transport=constructor", status: 400, code: 0 },
      { query: "?EIO=4&transport=polling", method: "POST", status: 400, code: 2 },
      { query: "?EIO=4&transport=polling", method: "PUT", status: 400, code: 2 },
      { query: "?EIO=4&transport=polling&sid=unknown", status: 400, code: 1 },
      { query: "?EIO=4&transport=websocket", status: 400, code: 3 },
    ];
    for (const c of cases) {
      const res = await fetch(`${fx.url}${fx.path}${c.query}`, {
        method: c.method ?? "GET",
        headers: { Origin: "http://example.test" },
      });
      assert.equal(res.status, c.status, c.query);
      assert.equal(res.headers.get("access-control-allow-origin"), "*", c.query);
      const body = await res.json();
      assert.equal(body.code, c.code, c.query);
      assert.equal(typeof body.message, "string");
    }
  });

  it("refuses WebSocket upgrades with bad parameters", async () => {
    for (const query of ["?transport=websocket", "?EIO=abc&transport=websocket", "?EIO=4", "?EIO=4&transport=abc",
      "?EIO=4&transport=websocket&sid=unknown"]) {
      const c = openWs(`${fx.wsUrl}${fx.path}${query}`);
      assert.equal(await c.opened, false, query);
    }
  });
});

describe("messages", () => {
  it("echoes payloads over long-polling, binary as base64", async () => {
    const cases = [
      ["4hello"],
      ["4test1", "4test2", "4test3"],
      ["4hello", "bAQIDBA=="],
      ["4€€€", "4"],
    ];
    for (const packets of cases) {
      const sid = await openPollingSession(fx);
      const res = await post(sid, packets.join("\x1e"));
      assert.equal(res.status, 200);
      assert.equal(await res.text(), "ok");
      const got = [];
      while (got.length < packets.length) got.push(...(await pollUntilContent(sid)).packets);
      assert.deepEqual(got, packets);
    }
  });

  it("echoes text and binary frames over WebSocket", async () => {
    const c = openWs(wsUrl());
    await c.next(); // open
    c.send("4hello");
    assert.equal(await c.next(), "4hello");
    c.send(Uint8Array.from([1, 2, 3, 4]));
    assert.deepEqual(await c.next(), Uint8Array.from([1, 2, 3, 4]));
    c.close();
  });

  it("answers WebSocket pings and joins fragmented messages", async () => {
    const c = openWs(wsUrl());
    await c.next();
    const pong = new Promise((resolve) => c.ws.once("pong", (data) => resolve(data.toString())));
    c.ws.ping("are you there");
    assert.equal(await pong, "are you there");
    c.ws.send("4frag", { fin: false });
    c.ws.send("men", { fin: false });
    c.ws.send("ted", { fin: true });
    assert.equal(await c.next(), "4fragmented");
    c.close();
    assert.equal((await c.closed()).code, 1000, "a client close is answered with a normal close frame");
  });

  it("closes a long-polling session that sends a malformed payload", async () => {
    for (const body of ["abc", "4a\x1e\x1e4b", "bAQ=", ""]) {
      const sid = await openPollingSession(fx);
      const res = await post(sid, body);
      assert.equal(res.status, 400, JSON.stringify(body));
      assert.equal((await poll(sid)).status, 400);
    }
  });

  it("closes a WebSocket session that sends a malformed or base64 packet", async () => {
    for (const frame of ["abc", "bAQIDBA==", "9"]) {
      const c = openWs(wsUrl());
      await c.next();
      c.send(frame);
      await c.closed();
    }
  });

  it("closes a session that polls twice at once", async () => {
    const sid = await openPollingSession(fx);
    const first = fetch(pollingUrl(fx, `&sid=${sid}`));
    await sleep(20);
    const second = await fetch(pollingUrl(fx, `&sid=${sid}`));
    assert.equal(second.status, 400);
    const r1 = await first;
    assert.equal(r1.status, 200);
    assert.ok((await r1.text()).split("\x1e").includes("1"));
    assert.equal((await poll(sid)).status, 400);
  });

  it("refuses bodies and frames larger than maxPayload", async () => {
    const sid = await openPollingSession(fx);
    const res = await post(sid, "4" + "x".repeat(MAX_PAYLOAD + 10));
    assert.equal(res.status, 413);

    const c = openWs(wsUrl());
    await c.next();
    c.send("4" + "x".repeat(MAX_PAYLOAD + 10));
    const { code } = await c.closed();
    assert.equal(code, 1009);

    const ok = openWs(wsUrl());
    await ok.next();
    const big = "4" + "y".repeat(MAX_PAYLOAD - 100);
    ok.send(big);
    assert.equal(await ok.next(), big);
    ok.close();
  });
});

describe("heartbeat", () => {
  it("pings long-polling clients that answer with pongs", async () => {
    const sid = await openPollingSession(fx);
    for (let i = 0; i < 3; i++) {
      const res = await fetch(pollingUrl(fx, `&sid=${sid}`));
      assert.equal(await res.text(), "2");
      assert.equal((await post(sid, "3")).status, 200);
    }
  });

  it("pings WebSocket clients that answer with pongs", async () => {
    const c = openWs(wsUrl());
    await c.next();
    for (let i = 0; i < 3; i++) {
      assert.equal(await c.next({ keepPings: true }), "2");
      c.send("3");
    }
    c.close();
  });

  it("closes silent clients after pingInterval + pingTimeout", async () => {
    const sid = await openPollingSession(fx);
    await sleep(PING_INTERVAL + PING_TIMEOUT + 150);
    assert.equal((await post(sid, "3")).status, 400);

    const c = openWs(wsUrl());
    await c.next();
    await c.closed();
  });

  it("closes clients that send pings themselves", async () => {
    const c = openWs(wsUrl());
    await c.next();
    c.send("2");
    await c.closed();
  });
});

describe("close", () => {
  it("ends a waiting long-poll with a noop when the client closes", async () => {
    const sid = await openPollingSession(fx);
    const pending = fetch(pollingUrl(fx, `&sid=${sid}`));
    await sleep(20);
    assert.equal((await post(sid, "1")).status, 200);
    const res = await pending;
    assert.equal(res.status, 200);
    assert.equal(await res.text(), "6");
    assert.equal((await poll(sid)).status, 400);
  });

  it("closes the WebSocket when the client sends close", async () => {
    const c = openWs(wsUrl());
    await c.next();
    c.send("1");
    await c.closed();
  });
});

describe("upgrade", () => {
  async function upgraded() {
    const sid = await openPollingSession(fx);
    const c = openWs(wsUrl(`&sid=${sid}`));
    assert.equal(await c.opened, true);
    c.send("2probe");
    assert.equal(await c.next(), "3probe");
    const r = await poll(sid);
    assert.deepEqual(r.packets, ["6"]);
    c.send("5");
    return { sid, c };
  }

  it("moves a long-polling session to WebSocket", async () => {
    const { c } = await upgraded();
    c.send("4hello");
    assert.equal(await c.next(), "4hello");
    c.close();
  });

  it("answers later long-polls of an upgraded session with 400", async () => {
    const { sid, c } = await upgraded();
    c.send("4x");
    assert.equal(await c.next(), "4x");
    assert.equal((await fetch(pollingUrl(fx, `&sid=${sid}`))).status, 400);
    c.send("4still");
    assert.equal(await c.next(), "4still");
    c.close();
  });

  it("answers a second WebSocket for an upgraded session with a handshake and an immediate close", async () => {
    const { sid, c } = await upgraded();
    c.send("4x");
    assert.equal(await c.next(), "4x");
    const second = openWs(wsUrl(`&sid=${sid}`));
    assert.equal(await second.opened, true, "the handshake of the second WebSocket is answered");
    assert.equal((await second.closed()).code, 1000);
    c.send("4alive");
    assert.equal(await c.next(), "4alive");
    c.close();
  });

  it("answers a second WebSocket during an upgrade the same way and finishes the upgrade", async () => {
    const sid = await openPollingSession(fx);
    const c = openWs(wsUrl(`&sid=${sid}`));
    assert.equal(await c.opened, true);
    c.send("2probe");
    assert.equal(await c.next(), "3probe");
    const second = openWs(wsUrl(`&sid=${sid}`));
    assert.equal(await second.opened, true);
    assert.equal((await second.closed()).code, 1000);
    assert.deepEqual((await poll(sid)).packets, ["6"]);
    c.send("5");
    c.send("4after");
    assert.equal(await c.next(), "4after");
    c.close();
  });

  it("delivers messages queued during the upgrade on the new transport", async () => {
    const sid = await openPollingSession(fx);
    const c = openWs(wsUrl(`&sid=${sid}`));
    await c.opened;
    c.send("2probe");
    assert.equal(await c.next(), "3probe");
    await post(sid, "4queued");
    const r = await poll(sid);
    // The echo either rode the last poll or waits for the WebSocket.
    c.send("5");
    if (!r.packets.includes("4queued")) assert.equal(await c.next(), "4queued");
    c.close();
  });
});

describe("shutdown", () => {
  it("stops cleanly on SIGTERM while connections open, wait and close", async () => {
    for (const engineOnly of [true, false]) {
      const f = await startFixture({ engineOnly });
      const url = `${f.wsUrl}${f.path}?EIO=4&transport=websocket`;
      const sockets = [];
      for (let i = 0; i < 200; i++) sockets.push(openWs(url));
      await Promise.all(sockets.map((c) => c.next()));
      const sid = await openPollingSession(f);
      const waiting = fetch(pollingUrl(f, `&sid=${sid}`)).catch(() => null);
      for (const c of sockets.slice(0, 100)) c.close();
      const exit = await f.stop();
      assert.deepEqual(exit, { code: 0, signal: null }, `engineOnly=${engineOnly}: ${f.stderr}`);
      await waiting;
    }
  });
});
