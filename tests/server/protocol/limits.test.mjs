// Size, time and rate limits of the real server, on the wire: request bodies are limited by route
// before they are read (large bodies only on upload routes, only with a valid token, written to
// disk under one deadline), a realtime connection sends small messages until it authenticates,
// events over their rate are dropped and persistent abuse closes the connection, and an event
// whose text cannot be decoded is refused alone.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import net from 'node:net';
import { readdir } from 'node:fs/promises';
import path from 'node:path';

import { startServer, nextEvent } from '../helpers/server.mjs';
import { startFixture } from './helpers/fixture.mjs';
import { openWs } from './helpers/wire.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let server;
before(async () => {
  server = await startServer({
    config: {
      http: { body_timeout_seconds: 1, upload_min_bytes_per_second: 1000000 },
      realtime: {
        unauthenticated_max_payload_bytes: 10000,
        event_limits: 'typing_status=0.01/3',
        dropped_events_before_close: 20,
      },
    },
  });
});
after(async () => {
  await server.stop();
});

// A raw HTTP exchange: writes `head` (and `body`), resolves with the first answer's status line and
// body once the server has answered, plus whether the server closed the connection.
function rawRequest(head, body = '') {
  const url = new URL(server.origin);
  return new Promise((resolve, reject) => {
    const s = net.connect(Number(url.port), url.hostname);
    let data = '';
    s.on('data', (d) => { data += d; });
    s.on('error', () => {});
    s.on('close', () => {
      const [statusLine] = data.split('\r\n');
      resolve({ status: Number(statusLine.split(' ')[1]), text: data.slice(data.indexOf('\r\n\r\n') + 4) });
    });
    s.on('connect', () => s.write(head + body));
    setTimeout(() => reject(new Error(`no answer to ${head.split('\r\n')[0]}`)), 20000).unref();
  });
}

function multipart(fields, file) {
  const boundary = '----zn' + Math.random().toString(16).slice(2);
  const parts = Object.entries(fields).map(([k, v]) =>
    Buffer.from(`--${boundary}\r\nContent-Disposition: form-data; name="${k}"\r\n\r\n${v}\r\n`));
  if (file) {
    parts.push(Buffer.from(`--${boundary}\r\nContent-Disposition: form-data; name="${file.name}"; filename="p.png"\r\n` +
      'Content-Type: image/png\r\n\r\n'), file.data, Buffer.from('\r\n'));
  }
  parts.push(Buffer.from(`--${boundary}--\r\n`));
  return { body: Buffer.concat(parts), type: `multipart/form-data; boundary=${boundary}` };
}

describe('request bodies', () => {
  it('answers 413 before reading a large body on any route that is not an upload', async () => {
    const user = await server.registerUser();
    for (const target of ['/app/api/nothing/here', '/app/api/auth/login', '/app/api/badges/mark-seen', '/app/uploads/x']) {
      // Only the head is sent: the answer cannot wait for the 10 MB announced.
      const r = await rawRequest(`POST ${target} HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer ${user.token}\r\n` +
        'Content-Type: application/json\r\nContent-Length: 10000000\r\n\r\n');
      assert.equal(r.status, 413, target);
      assert.equal(JSON.parse(r.text).code, 'PAYLOAD_TOO_LARGE');
    }
    const json = await server.api('/api/badges/mark-seen', { token: user.token, body: { pad: 'x'.repeat(200000) } });
    assert.equal(json.status, 413);
  });

  it('decides on the token of an upload before reading its body', async () => {
    for (const auth of ['', 'Authorization: Bearer not-a-token\r\n']) {
      const r = await rawRequest('POST /app/api/chat/groups/create HTTP/1.1\r\nHost: x\r\n' + auth +
        'Content-Type: multipart/form-data; boundary=b\r\nContent-Length: 10000000\r\n\r\n');
      assert.equal(r.status, 401, auth || 'no token');
    }
    const user = await server.registerUser();
    const r = await rawRequest('POST /app/api/chat/groups/create HTTP/1.1\r\nHost: x\r\n' +
      `Authorization: Bearer ${user.token}\r\nContent-Type: multipart/form-data; boundary=b\r\n` +
      'Content-Length: 300000000\r\n\r\n');
    assert.equal(r.status, 413, 'past the upload limit');
  });

  it('takes an authenticated upload larger than the small limit and leaves no file behind', async () => {
    const user = await server.registerUser();
    // A PNG signature followed by padding: 2 MB, far above the small limit.
    const png = Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), Buffer.alloc(2000000, 7)]);
    const { body, type } = multipart({ name: 'Subida grande', members: '[]' }, { name: 'groupPhoto', data: png });
    const res = await fetch(`${server.base}/api/chat/groups/create`, {
      method: 'POST', headers: { Authorization: `Bearer ${user.token}`, 'Content-Type': type }, body,
    });
    const answer = await res.json();
    assert.equal(res.status, 200, JSON.stringify(answer));
    assert.deepEqual(await readdir(path.join(server.dataDir, 'tmp')), []);
  });

  it('ends an upload that trickles past its deadline, however slowly it keeps sending', async () => {
    const user = await server.registerUser();
    const url = new URL(server.origin);
    const s = net.connect(Number(url.port), url.hostname);
    s.on('error', () => {});
    const closed = new Promise((resolve) => s.on('close', resolve));
    let data = '';
    s.on('data', (d) => { data += d; });
    await new Promise((r) => s.on('connect', r));
    // 2 MB announced: its deadline is 1 s + 2 s at the configured minimum rate.
    s.write('POST /app/api/chat/groups/create HTTP/1.1\r\nHost: x\r\n' +
      `Authorization: Bearer ${user.token}\r\nContent-Type: multipart/form-data; boundary=b\r\n` +
      'Content-Length: 2000000\r\n\r\n');
    let ended = false;
    closed.then(() => { ended = true; });
    while (!ended) {
      s.write(Buffer.alloc(100, 0x61));
      await sleep(100);
    }
    assert.ok(!data.startsWith('HTTP/1.1 200'), data.slice(0, 100));
    assert.deepEqual(await readdir(path.join(server.dataDir, 'tmp')), [], 'the partial upload is removed');
  });
});

describe('realtime payloads and events', () => {
  for (const transports of [['websocket'], ['polling']]) {
    it(`allows only small messages before "authenticate" (${transports[0]})`, async () => {
      const anonymous = await server.connectSocket({ transports, reconnection: false });
      const gone = nextEvent(anonymous, 'disconnect');
      anonymous.emit('typing_status', { pad: 'x'.repeat(20000) });
      await gone;

      const user = await server.registerUser();
      const socket = await server.connectSocket({ token: user.token, transports, reconnection: false });
      assert.equal(socket.authAnswer.success, true);
      const big = 'x'.repeat(20000);
      const answer = await socket.timeout(10000).emitWithAck('authenticate', user.token, 'main_app', big);
      assert.equal(answer.success, true, 'the connection took a large message after authenticating');
      assert.ok(socket.connected);
      socket.disconnect();
    });
  }

  it('refuses one event holding a lone surrogate and keeps the connection', async () => {
    const user = await server.registerUser();
    const socket = await server.connectSocket({ token: user.token, transports: ['websocket'] });
    const rejected = nextEvent(socket, 'message_rejected');
    socket.emit('send_message', { message_id: 'temp-1', content: 'hola \ud800 mundo', roomName: '1-2' });
    const [refusal] = await rejected;
    assert.deepEqual(refusal, {
      tempId: 'temp-1', event: 'send_message', message: 'El texto contiene caracteres no válidos', code: 'INVALID_TEXT',
    });
    const acked = await socket.timeout(10000).emitWithAck('send_reaction', { emoji: '\udc00' });
    assert.equal(acked.success, false);
    assert.equal(acked.code, 'INVALID_TEXT');
    const again = await socket.timeout(10000).emitWithAck('authenticate', user.token, 'main_app');
    assert.equal(again.success, true);
    assert.ok(socket.connected);
    socket.disconnect();
  });

  it('drops events over their rate quietly and closes a connection that keeps on', async () => {
    const user = await server.registerUser();
    const socket = await server.connectSocket({ token: user.token, transports: ['websocket'], reconnection: false });
    const gone = nextEvent(socket, 'disconnect');
    // Burst of 3, then 0.01 per second: the fourth and later are dropped...
    for (let i = 0; i < 10; i++) socket.emit('typing_status', { roomName: '1-2', isTyping: true });
    // ...without an answer, and the connection still serves other events (7 drops so far).
    const answer = await socket.timeout(10000).emitWithAck('authenticate', user.token, 'main_app');
    assert.equal(answer.success, true);
    assert.ok(socket.connected);
    for (let i = 0; i < 20; i++) socket.emit('typing_status', { roomName: '1-2', isTyping: true });
    const [reason] = await gone;
    assert.match(reason, /^transport (close|error)$/);
    assert.match(server.logs(), /too many events over their rate limit \(last: typing_status\)/);
  });
});

describe('slow readers', () => {
  it('closes a WebSocket whose client stopped reading, dropping its queue', async () => {
    const fx = await startFixture({
      engineOnly: true,
      args: ['--max-buffered', '1000000', '--stall-timeout-ms', '300', '--ping-interval-ms', '600000'],
    });
    try {
      const c = openWs(`${fx.wsUrl}${fx.path}?EIO=4&transport=websocket`);
      assert.equal((await c.next())[0], '0');
      c.ws._socket.pause(); // reads nothing from now on
      let closed = null;
      c.closed().then((v) => { closed = v; });
      const chunk = '4' + 'y'.repeat(500000);
      for (let i = 0; i < 40; i++) c.send(chunk); // 20 MB of echoes for a client that reads nothing
      // The client keeps writing; once the server has dropped the connection a write fails.
      while (!closed) {
        if (c.ws.readyState === 1) c.send('4z');
        await sleep(50);
      }
      assert.notEqual(closed.code, 1000, 'dropped, not closed by agreement');
    } finally {
      assert.ok(fx.alive());
      await fx.stop();
    }
  });
});
