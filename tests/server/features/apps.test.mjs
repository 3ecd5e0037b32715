// Application catalogue end to end: lookups that never fail for unknown applications, registration
// of a client's icon as a served PNG (checked, idempotent, safe under concurrent clients), and the
// refusals a client sees for bad input.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { startServer } from '../helpers/server.mjs';
import { makePng } from './fixtures/png.mjs';

const PNG_SIGNATURE = '89504e470d0a1a0a';

describe('application catalogue', () => {
  let server;
  let user;
  before(async () => {
    server = await startServer({ config: { apps: { icon_max_bytes: 8192, icon_max_dimension: 256 } } });
    user = await server.registerUser();
  });
  after(async () => { await server?.stop(); });

  const lookup = (id) => server.api(`/api/apps/${encodeURIComponent(id)}`, { token: user.token });
  const register = (body) => server.api('/api/apps/auto-register', { token: user.token, body });
  const icon = (options) => makePng(16, 16, options).toString('base64');

  test('an unknown application is an ordinary answer with found false', async () => {
    for (const id of ['minecraft.exe', 'Code.exe', 'with space.exe', 'ñandú.exe', 'com.example.game', '%', 'history.exe']) {
      const res = await lookup(id);
      assert.equal(res.status, 200, id);
      assert.deepEqual(res.body, { success: true, found: false }, id);
    }
    const history = await server.api('/api/apps/history', { token: user.token });
    assert.equal(history.status, 200);
    assert.deepEqual(history.body.apps, [], 'the history route is not taken for an application id');
  });

  test('registration stores the icon as a served PNG and the catalogue answers it from then on', async () => {
    const res = await register({ packageName: 'game.exe', appName: 'Mi Juego', iconBase64: icon() });
    assert.equal(res.status, 200, res.text);
    const app = res.body.data;
    assert.equal(app.package_name, 'game.exe');
    assert.equal(app.app_name, 'Mi Juego');
    assert.equal(app.is_game, null, 'not classified yet');
    assert.match(app.icon_url, /^\/uploads\/app_icons\/[0-9a-f]{64}\.png$/);

    const file = await fetch(server.base + app.icon_url);
    assert.equal(file.status, 200);
    assert.equal(file.headers.get('content-type'), 'image/png');
    assert.equal(Buffer.from(await file.arrayBuffer()).subarray(0, 8).toString('hex'), PNG_SIGNATURE);

    assert.deepEqual((await lookup('game.exe')).body, { success: true, found: true, app });
    const again = await register({ packageName: 'game.exe', appName: 'Otro', iconBase64: icon({ rgba: [1, 2, 3, 255] }) });
    assert.deepEqual(again.body.data, app, 'registering again changes nothing');
  });

  test('many clients registering one new application at once get one and the same entry', async () => {
    const answers = await Promise.all(Array.from({ length: 6 }, (_, i) =>
      register({ packageName: 'busy.exe', appName: 'Busy', iconBase64: icon({ rgba: [i, i, i, 255] }) })));
    for (const a of answers) assert.equal(a.status, 200, a.text);
    const entry = (await lookup('busy.exe')).body.app;
    assert.ok(entry.icon_url);
    for (const a of answers) assert.deepEqual(a.body.data, entry, 'the first icon stored wins for everyone');
  });

  test('bad registrations are refused with a message and register nothing', async () => {
    const headOnly = makePng(64, 64).subarray(0, 33); // signature and IHDR, no pixels
    const cases = [
      ['no icon', { packageName: 'a1.exe', appName: 'A' }],
      ['not base64', { packageName: 'a2.exe', iconBase64: 'not base64!' }],
      ['not a PNG', { packageName: 'a3.exe', iconBase64: Buffer.from('<html><script>alert(1)</script>').toString('base64') }],
      ['truncated PNG', { packageName: 'a4.exe', iconBase64: makePng(16, 16).subarray(0, 40).toString('base64') }],
      ['only the PNG head', { packageName: 'a5.exe', iconBase64: headOnly.toString('base64') }],
      ['too wide', { packageName: 'a6.exe', iconBase64: makePng(300, 1).toString('base64') }],
      ['too many bytes', { packageName: 'a7.exe', iconBase64: makePng(16, 16, { extra: [['tEXt', randomBytes(9000)]] }).toString('base64') }],
      ['no id', { packageName: '', iconBase64: icon() }],
      ['id with a path', { packageName: '..\\x.exe', iconBase64: icon() }],
    ];
    for (const [what, body] of cases) {
      const res = await register(body);
      assert.equal(res.status, 400, `${what}: ${res.text}`);
      assert.equal(res.body.success, false, what);
      assert.ok(res.body.message, what);
      if (body.packageName) assert.equal((await lookup(body.packageName)).body.found, false, what);
    }
  });

  test('the catalogue is for signed-in users', async () => {
    for (const [method, path] of [['GET', '/api/apps/game.exe'], ['GET', '/api/apps/history'], ['POST', '/api/apps/auto-register']]) {
      const res = await server.api(path, { method, body: method === 'POST' ? {} : undefined });
      assert.equal(res.status, 401, path);
    }
  });
});
