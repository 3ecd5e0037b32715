// The sign-in limit's window comes from the settings in seconds: the refusal past the limit asks
// the client to wait for (almost) the whole configured window, whatever its length.
import { describe, it, after } from 'node:test';
import assert from 'node:assert/strict';

import { startServer } from '../helpers/server.mjs';

const servers = [];
after(async () => {
  for (const s of servers) await s.stop();
});

describe('sign-in rate limit window', () => {
  for (const windowSeconds of [90, 900]) {
    it(`answers Retry-After within a ${windowSeconds} s window`, async () => {
      const server = await startServer({
        config: { rate_limit: { login_max: 2, login_max_per_address: 0, login_window_seconds: windowSeconds } },
      });
      servers.push(server);
      const user = await server.registerUser();
      const attempt = () => server.api('/api/auth/login', { body: { email: user.email, password: 'incorrecta' } });
      for (let i = 0; i < 2; i++) assert.notEqual((await attempt()).status, 429);
      const refused = await attempt();
      assert.equal(refused.status, 429);
      assert.equal(refused.body.code, 'RATE_LIMITED');
      const wait = Number(refused.headers.get('retry-after'));
      // The attempts above took far less than a minute of the window.
      assert.ok(wait > windowSeconds - 60 && wait <= windowSeconds, `Retry-After ${wait} for a ${windowSeconds} s window`);
      assert.match(refused.body.message, new RegExp(`Espera ${wait} segundos`));
    });
  }
});
