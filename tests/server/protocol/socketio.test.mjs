// Socket.IO v5 against the conformance fixture, spoken on the wire over WebSocket: namespace
// handshakes, events, binary attachments, acknowledgements and the handling of bad packets.
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";

import { startFixture } from "./helpers/fixture.mjs";
import { openWs } from "./helpers/wire.mjs";

let fx;
before(async () => {
  fx = await startFixture();
});
after(async () => {
  assert.ok(fx.alive(), "the fixture is still running after every test");
  await fx.stop();
});

// An Engine.IO WebSocket session that answers pings, so that only the tested rule closes it.
async function engineSession() {
  const c = openWs(`${fx.wsUrl}/socket.io/?EIO=4&transport=websocket`);
  c.ws.on("message", (data, isBinary) => {
    if (!isBinary && data.toString() === "2") c.send("3");
  });
  const open = await c.next();
  assert.equal(open[0], "0");
  return c;
}

// Joined to the main namespace, with the "auth" event consumed.
async function mainSession() {
  const c = await engineSession();
  c.send("40");
  assert.match(await c.next(), /^40\{"sid":"[\w-]+"\}$/);
  assert.equal(await c.next(), '42["auth",{}]');
  return c;
}

describe("namespace handshake", () => {
  it("joins namespaces and emits the handshake's auth", async () => {
    const cases = [
      { send: "40", connect: /^40\{"sid":"[\w-]{20}"\}$/, auth: '42["auth",{}]' },
      { send: '40{"token":"123"}', connect: /^40\{"sid":"[\w-]{20}"\}$/, auth: '42["auth",{"token":"123"}]' },
      { send: "40/custom,", connect: /^40\/custom,\{"sid":"[\w-]{20}"\}$/, auth: '42/custom,["auth",{}]' },
      { send: '40/custom,{"token":"abc"}', connect: /^40\/custom,\{"sid":"[\w-]{20}"\}$/, auth: '42/custom,["auth",{"token":"abc"}]' },
      { send: '40{"z":1,"a":{"y":2,"b":3}}', connect: /^40\{"sid":/, auth: '42["auth",{"z":1,"a":{"y":2,"b":3}}]' },
    ];
    for (const k of cases) {
      const c = await engineSession();
      c.send(k.send);
      assert.match(await c.next(), k.connect, k.send);
      assert.equal(await c.next(), k.auth, k.send);
      c.close();
    }
  });

  it("refuses an unknown namespace and keeps the connection", async () => {
    const c = await engineSession();
    c.send("40/random");
    assert.equal(await c.next(), '44/random,{"message":"Invalid namespace"}');
    c.send("40");
    assert.match(await c.next(), /^40\{"sid":/);
    c.close();
  });

  it("gives each namespace its own socket and keeps the others after one leaves", async () => {
    const c = await mainSession();
    c.send("40/custom");
    const custom = await c.next();
    assert.match(custom, /^40\/custom,\{"sid":/);
    assert.equal(await c.next(), '42/custom,["auth",{}]');
    c.send("41/custom");
    c.send('42["message","message to main namespace"]');
    assert.equal(await c.next(), '42["message-back","message to main namespace"]');
    c.close();
  });

  it("closes a connection that joins no namespace within connectTimeout", async () => {
    const c = await engineSession();
    await c.closed();
  });
});

describe("events and acknowledgements", () => {
  it("echoes events and answers acknowledgements, binary parts included", async () => {
    const cases = [
      { send: ['42["message",1,"2",{"3":[true]}]'], expect: ['42["message-back",1,"2",{"3":[true]}]'] },
      { send: ['42["message",{"z":0,"a":[{"k":null}]}]'], expect: ['42["message-back",{"z":0,"a":[{"k":null}]}]'] },
      { send: ['42456["message-with-ack",1,"2",{"3":[false]}]'], expect: ['43456[1,"2",{"3":[false]}]'] },
      {
        send: ['452-["message",{"_placeholder":true,"num":0},{"_placeholder":true,"num":1}]', Uint8Array.from([1, 2, 3]), Uint8Array.from([4, 5, 6])],
        expect: ['452-["message-back",{"_placeholder":true,"num":0},{"_placeholder":true,"num":1}]', Uint8Array.from([1, 2, 3]), Uint8Array.from([4, 5, 6])],
      },
      {
        send: ['452-789["message-with-ack",{"_placeholder":true,"num":0},{"_placeholder":true,"num":1}]', Uint8Array.from([1, 2, 3]), Uint8Array.from([4, 5, 6])],
        expect: ['462-789[{"_placeholder":true,"num":0},{"_placeholder":true,"num":1}]', Uint8Array.from([1, 2, 3]), Uint8Array.from([4, 5, 6])],
      },
    ];
    const c = await mainSession();
    for (const k of cases) {
      for (const frame of k.send) c.send(frame);
      for (const expected of k.expect) assert.deepEqual(await c.next(), expected);
    }
    c.close();
  });
});

describe("bad packets", () => {
  it("closes the connection on malformed or out-of-place packets", async () => {
    const cases = [
      ["4abc"],
      ["42{}"],
      ['42abc["message-with-ack",1]'],
      ['42["connect"]'],
      ['42["message"'],
      ["43"],
      ["41[1]"],
      ['451-["message",{"_placeholder":true,"num":3}]'],
      ['451-["message",{"_placeholder":true,"num":0}]', '42["message"]'],
      [Uint8Array.from([1])],
      ['42/custom,["message"]'],
      ["44"],
    ];
    for (const frames of cases) {
      const c = await mainSession();
      for (const f of frames) c.send(f);
      await c.closed();
    }
  });

  it("closes a connection that sends events before joining", async () => {
    const c = await engineSession();
    c.send('42["message",1]');
    await c.closed();
  });
});
