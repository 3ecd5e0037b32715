// Sign-ins hash passwords off the network threads: with a single I/O thread and a single hashing
// thread, a cheap REST call and a realtime exchange are answered while a queue of sign-ins is
// still being worked through.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer } from '../helpers/server.mjs';

const SIGN_INS = 6;

describe('sign-ins under load', () => {
  let server;
  let user;
  before(async () => {
    server = await startServer({
      config: {
        server: { io_threads: 1, blocking_threads: 1 },
        // A real hashing cost, so that each sign-in keeps its thread busy.
        auth: { password_opslimit: 3, password_memlimit_kib: 65536 },
      },
    });
    user = await server.registerUser();
  });
  after(async () => { await server?.stop(); });

  test('other requests are answered while sign-ins wait for their hash', async () => {
    const socket = await server.connectSocket({ token: user.token });
    assert.equal(socket.authAnswer?.success, true);

    const done = [];
    const signIns = Array.from({ length: SIGN_INS }, (_, i) =>
      server.api('/api/auth/login', { body: { email: user.email, password: i % 2 ? user.password : 'Wrong-pass1!' } })
        .then((res) => { done.push('sign-in'); return res; }));
    // Once one sign-in has been answered the others are queued or hashing.
    await Promise.race(signIns);

    const me = server.api('/api/user/me', { token: user.token }).then((res) => { done.push('me'); return res; });
    const ack = new Promise((resolve) => socket.emit('authenticate', user.token, 'main_app', resolve))
      .then((answer) => { done.push('realtime'); return answer; });
    const [meRes, ackAnswer] = await Promise.all([me, ack]);
    const pendingWhenAnswered = SIGN_INS - done.filter((d) => d === 'sign-in').length;

    const results = await Promise.all(signIns);
    assert.equal(meRes.status, 200, meRes.text);
    assert.equal(meRes.body.data.userId, user.userId);
    assert.equal(ackAnswer?.success, true);
    assert.ok(pendingWhenAnswered > 0, `order of answers: ${done.join(', ')}`);

    // Each sign-in got its own correct answer from the hashing thread.
    results.forEach((res, i) => {
      if (i % 2) {
        assert.equal(res.status, 200, res.text);
        assert.equal(res.body.userId, user.userId);
        assert.ok(res.body.token);
      } else {
        assert.equal(res.status, 401, res.text);
        assert.equal(res.body.code, 'INVALID_CREDENTIALS');
      }
    });
  });
});
