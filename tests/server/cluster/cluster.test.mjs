// Three server processes on loopback with one PostgreSQL and one Redis, as behind a load balancer:
// users connected to different processes chat directly and in a group, see typing and read marks,
// get the events addressed to them (a follow, a suspension by the operator) and their friends'
// presence; a process killed with SIGKILL loses nothing confirmed and its clients carry on through
// another; a Redis outage keeps delivery local with a warning and fan-out resumes when it returns.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startCluster, waitForLog } from '../helpers/cluster.mjs';
import { nextEvent } from '../helpers/server.mjs';
import { befriend, createGroup, directRoom, record, sendText, settle, waitFor, eventsOf } from '../features/chat-fixture.mjs';

// A registered user with a page socket (`socket`) and a list socket (`shared`) on process `at`.
async function userOn(cluster, at) {
  const server = cluster.servers[at];
  const user = await server.registerUser();
  user.socket = await server.connectSocket({ token: user.token, type: 'embed-chat.html', transports: ['websocket'] });
  user.shared = await server.connectSocket({ token: user.token, type: 'main_app', transports: ['websocket'] });
  user.socket.seen = record(user.socket);
  user.shared.seen = record(user.shared);
  return user;
}

describe('three processes, one database, one Redis', () => {
  let cluster, ana, bea, cai, groupId;
  before(async () => {
    cluster = await startCluster({
      processes: 3,
      config: {
        presence: { offline_grace_ms: 300 }, server: { debug: 'realtime' }, cluster: { process_timeout_ms: 3000 },
        rate_limit: { login_max: 3 },
      },
    });
    [ana, bea, cai] = [await userOn(cluster, 0), await userOn(cluster, 1), await userOn(cluster, 2)];
    await befriend(cluster.servers[0], ana, bea);
    await befriend(cluster.servers[1], ana, cai);
    groupId = (await createGroup(cluster.servers[2], ana, { name: 'Tres procesos', members: [bea, cai] })).body.groupId;
  });
  after(async () => { await cluster?.stop(); });

  test('a direct message, its typing and its read mark cross processes', async () => {
    const room = directRoom(ana, bea);
    const typing = waitFor(bea.shared, 'user_typing_update', (u) => u.roomName === room && u.isTyping);
    assert.equal((await ana.socket.emitWithAck('typing_status', { roomName: room, isTyping: true })).success, true);
    assert.equal((await typing).userId, ana.userId);

    const arrivals = [bea.socket, bea.shared, ana.shared].map((s) => waitFor(s, 'receive_message', (m) => m.content === 'hola desde 1'));
    const ack = await sendText(ana, room, 'hola desde 1');
    assert.equal(ack.success, true);
    for (const got of await Promise.all(arrivals)) assert.equal(got.message_id, ack.message.message_id);

    const read = waitFor(ana.shared, 'messages_read_update', (u) => u.lastReadId === ack.message.message_id);
    await bea.socket.emitWithAck('mark_message_read', { messageId: ack.message.message_id, roomName: room });
    assert.equal((await read).readerId, bea.userId);
    await settle(cai.socket, cai.shared);
    assert.equal([...cai.socket.seen, ...cai.shared.seen].filter((e) => e.event === 'receive_message' && e.args[0].content === 'hola desde 1').length, 0,
      'nobody else hears it, on any process');
  });

  test('a group message reaches the members on every process', async () => {
    const room = `group_${groupId}`;
    const arrivals = [ana.shared, bea.shared, cai.shared].map((s) => waitFor(s, 'receive_message', (m) => m.content === 'a los tres'));
    const ack = await sendText(cai, room, 'a los tres');
    assert.equal(ack.success, true);
    for (const got of await Promise.all(arrivals)) assert.equal(got.message_id, ack.message.message_id);
  });

  test('events addressed to a user find them on any process: a follow and a suspension', async () => {
    const dan = await userOn(cluster, 2);
    await befriend(cluster.servers[0], ana, dan);
    const room = directRoom(ana, dan);
    const note = nextEvent(dan.shared, 'new_notification');
    const followed = await cluster.servers[0].api(`/api/user/follow/${dan.userId}`, { token: bea.token, method: 'POST' });
    assert.equal(followed.status, 200);
    assert.equal((await note)[0].type, 'new_follower');

    // The operator command writes the event to the database; one process relays it, it reaches
    // every socket of the user exactly once, and every process sets the user's sockets aside.
    const suspended = [dan.socket, dan.shared].map((s) => nextEvent(s, 'account_suspended'));
    await cluster.servers[1].admin('suspend', '--user', dan.email, '--hours', '1', '--reason', 'pruebas');
    await Promise.all(suspended);
    // Every process hears of it, not only the one that relayed it.
    for (const server of cluster.servers) await waitForLog(server, new RegExp(`observed account_suspended of user ${dan.userId}$`));
    assert.equal((await sendText(ana, room, 'no me oyes')).success, true);
    // Witness: an event to Dan from the same process after the message; had the message reached
    // Dan's page socket, it would have arrived first.
    const witness = nextEvent(dan.socket, 'new_notification');
    await cluster.servers[0].api(`/api/user/follow/${dan.userId}`, { token: cai.token, method: 'POST' });
    await witness;
    assert.ok(!dan.socket.seen.some((e) => e.event === 'receive_message' && e.args[0].content === 'no me oyes'),
      'a suspended user hears nothing of their conversations, on the process that relayed the event or another');
    await settle(dan.socket, dan.shared);
    assert.equal(eventsOf(dan.socket, 'account_suspended').length, 1);
    assert.equal(eventsOf(dan.shared, 'account_suspended').length, 1);
  });

  test('presence counts the sockets of all processes', async () => {
    const eli = await cluster.servers[0].registerUser();
    await befriend(cluster.servers[0], ana, eli);
    const statusOf = (userId) => ana.shared.seen.filter((e) => e.event === 'friend_status_update' && e.args[0].userId === userId).map((e) => e.args[0].isOnline);

    const online = waitFor(ana.shared, 'friend_status_update', (s) => s.userId === eli.userId && s.isOnline);
    const onTwo = await cluster.servers[1].connectSocket({ token: eli.token, transports: ['websocket'] });
    await online;
    const onThree = await cluster.servers[2].connectSocket({ token: eli.token, transports: ['websocket'] });

    // Closing the socket on process 2 leaves Eli online: process 3 still holds one.
    onTwo.disconnect();
    await waitForLog(cluster.servers[1], new RegExp(`presence: user ${eli.userId} still connected elsewhere`));
    const friends = (await cluster.servers[0].api('/api/user/friends', { token: ana.token })).body.friends;
    assert.equal(friends.find((f) => f.id === eli.userId || f.userId === eli.userId)?.is_online, true);
    assert.deepEqual(statusOf(eli.userId), [true]);

    const offline = waitFor(ana.shared, 'friend_status_update', (s) => s.userId === eli.userId && !s.isOnline);
    onThree.disconnect();
    await offline;
    assert.deepEqual(statusOf(eli.userId), [true, false]);
  });

  test('rate limits count the attempts made on every process together', async () => {
    const fay = await cluster.servers[0].registerUser();
    const attempt = (at) => cluster.servers[at].api('/api/auth/login', { body: { email: fay.email, password: 'equivocada' } });
    for (const at of [0, 1, 2]) assert.equal((await attempt(at)).status, 401, `attempt on process ${at + 1}`);
    const refused = await attempt(0);
    assert.equal(refused.status, 429, 'the fourth attempt is over the limit of three, wherever it lands');
    assert.equal(refused.body.code, 'RATE_LIMITED');
  });

  test('a process killed with SIGKILL: its clients reconnect through another and nothing confirmed is lost', async () => {
    const gus = await cluster.servers[0].registerUser();
    const room = directRoom(ana, gus);
    cluster.balancer.prefer(2);
    const gusSocket = await cluster.connectSocket({ token: gus.token, type: 'embed-chat.html' });
    cluster.balancer.prefer(null);
    gusSocket.seen = record(gusSocket);
    const user = { ...gus, socket: gusSocket };
    const before = [];
    for (const text of ['uno', 'dos', 'tres']) before.push((await sendText(user, room, text)).message.message_id);

    const reconnected = nextEvent(gusSocket, 'connect');
    cluster.servers[2].process.kill('SIGKILL');
    await cluster.servers[2].exited;
    const whileAway = (await sendText(ana, room, 'mientras tanto')).message.message_id;
    await reconnected;

    // Re-authenticated on a living process: it sends, and it hears the partner live again.
    const live = waitFor(gusSocket, 'receive_message', (m) => m.content === 'de vuelta');
    const after = (await sendText(user, room, 'después')).message.message_id;
    await sendText(ana, room, 'de vuelta');
    await live;
    const history = await cluster.api(`/api/chat/history/${ana.userId}?limit=100&offset=0`, { token: gus.token });
    assert.equal(history.status, 200);
    const ids = history.body.messages.map((m) => m.message_id);
    for (const id of [...before, whileAway, after]) assert.ok(ids.includes(id), `message ${id} kept`);
  });

  test('Redis outage: delivery stays local with a warning, no process stops, fan-out resumes when it returns', async () => {
    const living = cluster.servers.slice(0, 2);
    const room = directRoom(ana, bea);
    await cluster.redis.stop();
    for (const s of living) await waitForLog(s, /Redis no responde/);

    // Ana's own sockets on process 1 still hear her message; Bea on process 2 cannot, yet.
    const local = waitFor(ana.shared, 'receive_message', (m) => m.content === 'sin redis');
    const ack = await sendText(ana, room, 'sin redis');
    assert.equal(ack.success, true, 'the message is accepted and stored');
    await local;
    for (const s of living) assert.equal(s.process.exitCode, null);

    await cluster.redis.start();
    for (const s of living) await waitForLog(s, /Redis responde de nuevo/);
    const remote = waitFor(bea.shared, 'receive_message', (m) => m.content === 'con redis');
    await sendText(ana, room, 'con redis');
    await remote;
    const history = await cluster.servers[1].api(`/api/chat/history/${ana.userId}?limit=5&offset=0`, { token: bea.token });
    assert.ok(history.body.messages.some((m) => m.content === 'sin redis'), 'what was sent during the outage is in the history');
  });
});
