// Presence end to end: friends hear a user come online, play and go offline; strangers hear
// nothing; moving between pages (every socket closed, then new ones) shows no flicker; the icon
// friends get is always the catalogue's file; the app history is written as each report arrives.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, nextEvent } from '../helpers/server.mjs';
import { makePng } from './fixtures/png.mjs';

// Every event a socket receives, so that a test can also prove that something did NOT arrive.
function record(socket) {
  const seen = [];
  socket.onAny((event, ...args) => seen.push({ event, args }));
  return seen;
}

// Resolves once the server has answered a round trip on `socket`: anything the server sent it
// before has arrived by then.
const roundTrip = (socket, token) => socket.emitWithAck('authenticate', token);

async function befriend(server, a, b) {
  for (const [x, y] of [[a, b], [b, a]]) {
    const res = await server.api(`/api/user/follow/${y.userId}`, { token: x.token, method: 'POST' });
    assert.equal(res.body.action, 'followed');
  }
}

const statusEvents = (seen, userId) =>
  seen.filter((e) => e.event === 'friend_status_update' && e.args[0].userId === userId).map((e) => e.args[0]);

describe('presence with a long grace period', () => {
  let server;
  let ana; let ben; let cid;
  let benSocket; let cidSocket; let benSeen; let cidSeen;
  before(async () => {
    server = await startServer({ config: { presence: { offline_grace_ms: 600000 } } });
    [ana, ben, cid] = await Promise.all([1, 2, 3].map(() => server.registerUser()));
    await befriend(server, ana, ben);
    await server.api(`/api/user/follow/${ana.userId}`, { token: cid.token, method: 'POST' }); // one-sided: not a friend
    benSocket = await server.connectSocket({ token: ben.token });
    cidSocket = await server.connectSocket({ token: cid.token });
    benSeen = record(benSocket);
    cidSeen = record(cidSocket);
  });
  after(async () => { await server?.stop(); });

  let anaSocket;
  test('a friend hears the user come online; a stranger does not', async () => {
    const online = nextEvent(benSocket, 'friend_status_update');
    anaSocket = await server.connectSocket({ token: ana.token });
    const [status] = await online;
    assert.deepEqual(status, { userId: ana.userId, isOnline: true, currentApp: null, currentAppIcon: null, lastSeenAt: null });
    await roundTrip(cidSocket, cid.token);
    assert.deepEqual(statusEvents(cidSeen, ana.userId), []);
    const [friend] = (await server.api('/api/user/friends', { token: ben.token })).body.friends;
    assert.equal(friend.is_online, true);
  });

  test('a report with a data-URL icon reaches friends with the catalogue icon and fills the history', async () => {
    const icon = `data:image/png;base64,${makePng(24, 24).toString('base64')}`;
    const update = nextEvent(benSocket, 'friend_status_update');
    const ack = await anaSocket.emitWithAck('update_current_app', { package: 'game.exe', name: 'Juego <b>', icon });
    assert.equal(ack.success, true, ack.message);
    const [status] = await update;
    assert.equal(status.userId, ana.userId);
    assert.equal(status.isOnline, true);
    assert.equal(status.currentApp, 'Juego <b>');
    assert.match(status.currentAppIcon, /^\/uploads\/app_icons\/[0-9a-f]{64}\.png$/, 'never the data URL itself');
    assert.equal((await fetch(server.base + status.currentAppIcon)).status, 200);
    await roundTrip(cidSocket, cid.token);
    assert.deepEqual(statusEvents(cidSeen, ana.userId), []);

    const history = (await server.api('/api/apps/history', { token: ana.token })).body;
    assert.equal(history.success, true);
    assert.deepEqual(history.apps, [{ package_name: 'game.exe', app_name: 'Juego <b>', icon_url: status.currentAppIcon, is_game: null }]);
    const [friend] = (await server.api('/api/user/friends', { token: ben.token })).body.friends;
    assert.equal(friend.current_app, 'Juego <b>');
    assert.equal(friend.current_app_icon, status.currentAppIcon);
    const profile = (await server.api(`/api/user/profile/${ana.userId}`, { token: ben.token })).body.data;
    assert.equal(profile.last_played_game, 'Juego <b>');
    assert.equal(profile.last_played_game_icon_url, status.currentAppIcon);
  });

  test('a foreign icon address is never passed on, and the actor is always the socket\'s user', async () => {
    const update = nextEvent(benSocket, 'friend_status_update');
    await anaSocket.emitWithAck('update_current_app', {
      package: 'notepad.exe', name: 'Notepad', icon: 'https://tracker.example/pixel.png', userId: ben.userId,
    });
    const [status] = await update;
    assert.equal(status.userId, ana.userId);
    assert.equal(status.currentApp, 'Notepad');
    assert.equal(status.currentAppIcon, null);
    const benProfile = (await server.api(`/api/user/profile/${ben.userId}`, { token: ana.token })).body.data;
    assert.equal(benProfile.last_played_game, null, 'a user id in the payload changes nothing');
    const apps = (await server.api('/api/apps/history', { token: ana.token })).body.apps;
    assert.deepEqual(apps.map((a) => a.package_name), ['notepad.exe', 'game.exe'], 'most recent first');
    assert.deepEqual((await server.api('/api/apps/history', { token: ben.token })).body.apps, []);
  });

  test('reports without a session or with a bad id are refused and record nothing', async () => {
    const anonymous = await server.connectSocket();
    const refused = await anonymous.emitWithAck('update_current_app', { package: 'x.exe', name: 'X', icon: null });
    assert.equal(refused.success, false);
    for (const bad of [{ package: 'a\u0000b', name: 'X' }, 'not an object']) {
      const answer = await anaSocket.emitWithAck('update_current_app', bad);
      assert.equal(answer.success, false, JSON.stringify(bad));
    }
    const apps = (await server.api('/api/apps/history', { token: ana.token })).body.apps;
    assert.equal(apps.length, 2);
  });

  test('clearing the application keeps the user online', async () => {
    const update = nextEvent(benSocket, 'friend_status_update');
    await anaSocket.emitWithAck('update_current_app', { package: null, name: null, icon: null });
    const [status] = await update;
    assert.equal(status.isOnline, true);
    assert.equal(status.currentApp, null);
  });

  test('moving to another page (every socket closed, then a new one) shows friends no change', async () => {
    const mark = benSeen.length;
    anaSocket.disconnect();
    await roundTrip(benSocket, ben.token);
    const [during] = (await server.api('/api/user/friends', { token: ben.token })).body.friends;
    assert.equal(during.is_online, true, 'still online within the grace period');

    anaSocket = await server.connectSocket({ token: ana.token });
    const second = await server.connectSocket({ token: ana.token, type: 'embed-chat.html' });
    second.disconnect();
    const update = nextEvent(benSocket, 'friend_status_update');
    await anaSocket.emitWithAck('update_current_app', { package: 'game.exe', name: 'Juego', icon: null });
    await update;
    const since = statusEvents(benSeen.slice(mark), ana.userId);
    assert.equal(since.length, 1, JSON.stringify(since));
    assert.equal(since[0].currentApp, 'Juego', 'only the new report; no offline, no second online');
  });
});

describe('presence with a short grace period', () => {
  let server;
  before(async () => { server = await startServer({ config: { presence: { offline_grace_ms: 200 } } }); });
  after(async () => { await server?.stop(); });

  test('friends hear the user go offline once the last socket is gone, with the last-seen time', async () => {
    const [ana, ben] = await Promise.all([1, 2].map(() => server.registerUser()));
    await befriend(server, ana, ben);
    const benSocket = await server.connectSocket({ token: ben.token });
    const online = nextEvent(benSocket, 'friend_status_update');
    const sockets = await Promise.all(['main_app', 'embed-chat.html'].map((type) => server.connectSocket({ token: ana.token, type })));
    await online;
    await sockets[0].emitWithAck('update_current_app', { package: 'game.exe', name: 'Juego', icon: null });

    const offline = new Promise((resolve) => benSocket.on('friend_status_update', (s) => { if (!s.isOnline) resolve(s); }));
    const closedAt = Date.now();
    for (const s of sockets) s.disconnect();
    const status = await offline;
    assert.equal(status.userId, ana.userId);
    assert.equal(status.currentApp, null);
    assert.ok(Date.parse(status.lastSeenAt) >= closedAt - 1000, status.lastSeenAt);

    const [friend] = (await server.api('/api/user/friends', { token: ben.token })).body.friends;
    assert.equal(friend.is_online, false);
    assert.equal(friend.current_app, null);
    assert.equal(friend.last_seen_at, status.lastSeenAt);
    const profile = (await server.api(`/api/user/profile/${ana.userId}`, { token: ben.token })).body.data;
    assert.equal(profile.last_played_game, 'Juego', 'the last game outlives the session');
    assert.equal(profile.is_online, false);
  });
});
