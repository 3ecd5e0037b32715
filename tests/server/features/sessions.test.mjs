// A password reset ends every session opened before it: older tokens answer 401 on REST and are
// refused by "authenticate", and the sockets they opened are closed. Sessions opened after it work.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, nextEvent } from '../helpers/server.mjs';

describe('sessions and password changes', () => {
  let server;
  before(async () => { server = await startServer(); });
  after(async () => { await server?.stop(); });

  async function resetPassword(user, newPassword) {
    assert.equal((await server.api('/api/auth/forgot-password', { body: { email: user.email } })).status, 200);
    const code = await server.lastCode(user.email);
    const res = await server.api('/api/auth/reset-password', { body: { email: user.email, code, newPassword } });
    assert.equal(res.status, 200, res.text);
  }

  test('a reset ends the older tokens and sockets; the new sign-in works', async () => {
    const user = await server.registerUser();
    const bystander = await server.registerUser();
    const second = await server.api('/api/auth/login', { body: { email: user.email, password: user.password } });
    const oldTokens = [user.token, second.body.token];
    const socket = await server.connectSocket({ token: user.token });
    const otherSocket = await server.connectSocket({ token: bystander.token });
    const closed = nextEvent(socket, 'disconnect');

    await resetPassword(user, 'Nueva123!');
    await closed;
    for (const token of oldTokens) {
      const me = await server.api('/api/user/me', { token });
      assert.deepEqual([me.status, me.body.code], [401, 'SESSION_ENDED']);
    }
    const late = await server.connectSocket({ token: user.token });
    assert.deepEqual([late.authAnswer.success, late.authAnswer.code], [false, 'SESSION_ENDED']);

    const login = await server.api('/api/auth/login', { body: { email: user.email, password: 'Nueva123!' } });
    assert.equal(login.status, 200);
    assert.equal((await server.api('/api/user/me', { token: login.body.token })).status, 200);
    assert.equal((await server.connectSocket({ token: login.body.token })).authAnswer.success, true);

    // A second reset ends the session of the first one too; other accounts keep theirs.
    await resetPassword(user, 'Otra1234!');
    assert.equal((await server.api('/api/user/me', { token: login.body.token })).status, 401);
    assert.equal((await server.api('/api/user/me', { token: bystander.token })).status, 200);
    assert.equal(otherSocket.connected, true);
  });
});
