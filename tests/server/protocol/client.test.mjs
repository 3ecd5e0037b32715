// socket.io-client 4.7.5 (the client the pages ship) against the conformance fixture over
// long-polling, WebSocket and the upgrade between them.
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";
import { io } from "socket.io-client";

import { startFixture } from "./helpers/fixture.mjs";

let fx;
before(async () => {
  fx = await startFixture();
});
after(async () => {
  assert.ok(fx.alive(), "the fixture is still running after every test");
  await fx.stop();
});

const modes = [
  { name: "long-polling", transports: ["polling"], final: "polling" },
  { name: "WebSocket", transports: ["websocket"], final: "websocket" },
  { name: "upgrade", transports: ["polling", "websocket"], final: "websocket" },
];

function connect(mode, opts = {}) {
  return io(fx.url, { transports: mode.transports, reconnection: false, forceNew: true, ...opts });
}
const once = (socket, event) => new Promise((resolve) => socket.once(event, (...args) => resolve(args)));

async function settled(socket, mode) {
  if (mode.final === "websocket" && socket.io.engine.transport.name !== "websocket") await once(socket.io.engine, "upgrade");
}

for (const mode of modes) {
  describe(`over ${mode.name}`, () => {
    it("connects with auth, echoes binary both ways and answers acknowledgements", async () => {
      const socket = connect(mode, { auth: { token: "t-1", n: [1, 2] } });
      const [auth] = await once(socket, "auth");
      assert.deepEqual(auth, { token: "t-1", n: [1, 2] });

      const bytes = Buffer.from([0, 1, 2, 254, 255]);
      socket.emit("message", "text", 42, { nested: { bin: bytes } }, bytes);
      const back = await once(socket, "message-back");
      assert.equal(back[0], "text");
      assert.equal(back[1], 42);
      assert.deepEqual(Buffer.from(back[2].nested.bin), bytes);
      assert.deepEqual(Buffer.from(back[3]), bytes);

      const reply = await new Promise((resolve, reject) =>
        socket.timeout(2000).emit("message-with-ack", { a: 1 }, bytes, (err, ...args) => (err ? reject(err) : resolve(args))),
      );
      assert.deepEqual(reply[0], { a: 1 });
      assert.deepEqual(Buffer.from(reply[1]), bytes);

      await settled(socket, mode);
      assert.equal(socket.io.engine.transport.name, mode.final);
      socket.disconnect();
    });

    it("carries large binary messages", async () => {
      const socket = connect(mode);
      await once(socket, "auth");
      const big = Buffer.alloc(600 * 1024, 7);
      big[0] = 1;
      big[big.length - 1] = 9;
      socket.emit("message", big);
      const [back] = await once(socket, "message-back");
      assert.equal(Buffer.compare(Buffer.from(back), big), 0);
      socket.disconnect();
    });

    it("keeps the order of a burst of events", async () => {
      const socket = connect(mode);
      await once(socket, "auth");
      const received = [];
      const done = new Promise((resolve) =>
        socket.on("message-back", (i) => {
          received.push(i);
          if (received.length === 300) resolve();
        }),
      );
      for (let i = 0; i < 300; i++) socket.emit("message", i);
      await done;
      assert.deepEqual(received, [...Array(300).keys()]);
      socket.disconnect();
    });

    it("joins a second namespace on the same connection", async () => {
      const main = connect(mode);
      await once(main, "auth");
      const custom = io(`${fx.url}/custom`, { transports: mode.transports, reconnection: false, auth: { x: 1 } });
      const [auth] = await once(custom, "auth");
      assert.deepEqual(auth, { x: 1 });
      custom.disconnect();
      main.disconnect();
    });
  });
}

describe("limits", () => {
  it("disconnects a client whose message exceeds maxPayload, without harming others", async () => {
    for (const mode of modes.slice(0, 2)) {
      const bystander = connect(mode);
      await once(bystander, "auth");
      const socket = connect(mode);
      await once(socket, "auth");
      socket.emit("message", "x".repeat(1100 * 1000));
      const [reason] = await once(socket, "disconnect");
      assert.match(reason, /transport (close|error)/, mode.name);
      bystander.emit("message", "still here");
      assert.deepEqual(await once(bystander, "message-back"), ["still here"]);
      bystander.disconnect();
    }
  });

  it("refuses a namespace the server does not serve", async () => {
    const socket = io(`${fx.url}/nowhere`, { reconnection: false, forceNew: true });
    const [err] = await once(socket, "connect_error");
    assert.equal(err.message, "Invalid namespace");
    socket.disconnect();
  });
});
