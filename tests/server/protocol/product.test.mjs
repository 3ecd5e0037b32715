// The realtime transport on the product path "/app/socket.io/" of the real server: handshake
// settings, the shipped client on every transport, user-level delivery across transports and
// re-authentication after a reconnection.
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";

import { startServer, nextEvent } from "../helpers/server.mjs";

let server;
before(async () => {
  server = await startServer();
});
after(async () => {
  await server.stop();
});

describe("product realtime path", () => {
  it("answers handshakes with the production heartbeat and a payload limit for media albums", async () => {
    const res = await fetch(`${server.origin}/app/socket.io/?EIO=4&transport=polling`, {
      headers: { Origin: "app://zephyrnest.localhost" },
    });
    assert.equal(res.status, 200);
    assert.equal(res.headers.get("access-control-allow-origin"), "app://zephyrnest.localhost");
    const open = JSON.parse((await res.text()).substring(1));
    assert.equal(open.pingInterval, 25000);
    assert.equal(open.pingTimeout, 20000);
    assert.deepEqual(open.upgrades, ["websocket"]);
    assert.ok(open.maxPayload >= 10 * 15 * 1024 * 1024, `maxPayload ${open.maxPayload} admits 10 files of 15 MB`);

    const old = await fetch(`${server.origin}/socket.io/?EIO=4&transport=polling`);
    assert.equal(old.status, 404, "only the product path speaks the protocol");
  });

  it("reaches a user on every socket, whatever its transport", async () => {
    const user = await server.registerUser();
    const sockets = [];
    for (const transports of [["polling"], ["websocket"], ["polling", "websocket"]])
      sockets.push(await server.connectSocket({ token: user.token, transports }));
    for (const s of sockets) assert.equal(s.lastAuth?.success, true, JSON.stringify(s.lastAuth));

    const events = sockets.map((s) => nextEvent(s, "account_suspended"));
    await server.admin("suspend", "--user", user.email, "--hours", "1", "--reason", "prueba");
    for (const [payload] of await Promise.all(events)) {
      assert.equal(payload.reason, "prueba");
      assert.ok(!payload.permanent);
    }
    for (const s of sockets) s.disconnect();
  });

  it("re-authenticates after the connection drops and still delivers user events", async () => {
    const user = await server.registerUser();
    const socket = await server.connectSocket({ token: user.token, transports: ["websocket"] });
    const reconnected = new Promise((resolve) => socket.io.once("reconnect", resolve));
    socket.lastAuth = null;
    socket.io.engine.close(); // a network loss, as the client sees it
    await reconnected;
    // The helper answers every "connect" with "authenticate"; wait for the new acknowledgement.
    await new Promise((resolve) => {
      const check = () => (socket.lastAuth ? resolve() : setTimeout(check, 20));
      check();
    });
    assert.equal(socket.lastAuth.success, true);
    const event = nextEvent(socket, "account_suspended");
    await server.admin("suspend", "--user", user.email, "--permanent", "--reason", "tras reconectar");
    const [payload] = await event;
    assert.equal(payload.reason, "tras reconectar");
    socket.disconnect();
  });
});
