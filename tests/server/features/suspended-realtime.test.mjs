// A suspended account keeps only what the ban screen needs over the socket: "authenticate", then
// listening. Every other event is refused with "BANNED", whichever socket and token it comes
// through; the user hears nothing of their conversations until the suspension ends.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, nextEvent } from '../helpers/server.mjs';
import { chatUsers, directRoom, sendText, settle, eventsOf, waitFor, sql } from './chat-fixture.mjs';

// A payload each event reads as valid, so that only the suspension can refuse it.
function validPayloads(room, messageId) {
  return {
    send_message: { message_id: 'temp-banned', content: 'sigo aquí', roomName: room },
    send_media_relay: { tempId: 'temp-media', roomName: room, items: [] },
    request_media_relay: { mediaId: 'm1', roomName: room },
    join_room: room,
    leave_room: room,
    mark_message_read: { messageId, roomName: room },
    typing_status: { roomName: room, isTyping: true },
    send_reaction: { messageId, emoji: '👍', roomName: room },
    update_current_app: { package: 'game.exe', name: 'Game', icon: null },
  };
}

describe('suspended realtime access', () => {
  let server, ana, bea, room;
  before(async () => {
    server = await startServer();
    [ana, bea] = await chatUsers(server, 2);
    room = directRoom(ana, bea);
    for (const u of [ana, bea]) assert.equal((await u.socket.emitWithAck('join_room', room)).success, true);
  });
  after(async () => { await server?.stop(); });

  test('every event but "authenticate" is refused through an old socket, a new one and the ban answer\'s token', async () => {
    const before = await sendText(bea, room, 'antes');
    assert.equal(before.success, true);
    const messageId = before.message.message_id;

    const suspended = nextEvent(ana.socket, 'account_suspended');
    await server.admin('suspend', '--user', ana.email, '--hours', '3', '--reason', 'spam');
    await suspended;

    const login = await server.api('/api/auth/login', { body: { email: ana.email, password: ana.password } });
    assert.equal(login.body.code, 'BANNED');
    const sockets = {
      'opened before': ana.socket,
      'new, old token': await server.connectSocket({ token: ana.token }),
      'ban answer token': await server.connectSocket({ token: login.body.token }),
    };
    const { events } = (await server.api('/api/dev/routes')).body;
    const payloads = validPayloads(room, messageId);
    for (const event of events) if (event !== 'authenticate') assert.ok(payloads[event], `a payload for "${event}"`);

    for (const [name, socket] of Object.entries(sockets)) {
      assert.equal((await socket.emitWithAck('authenticate', name === 'ban answer token' ? login.body.token : ana.token)).success, true, name);
      for (const event of events.filter((e) => e !== 'authenticate')) {
        const ack = await socket.emitWithAck(event, payloads[event]);
        assert.deepEqual([ack.success, ack.code], [false, 'BANNED'], `${name}: ${event}`);
      }
    }
    await settle(bea.socket, bea.shared);
    assert.deepEqual(eventsOf(bea.socket, 'receive_message').filter((m) => m.sender_id === ana.userId), [], 'nothing delivered');
    assert.deepEqual(eventsOf(bea.socket, 'user_typing_update'), []);
    assert.deepEqual(eventsOf(bea.socket, 'receive_reaction'), []);
    const stored = await sql(server, `SELECT COUNT(*) AS n FROM chat_messages WHERE sender_id = ${ana.userId}`);
    assert.equal(stored[0].n, 0, 'nothing stored');
    for (const s of Object.values(sockets)) if (s !== ana.socket) s.disconnect();
  });

  test('a suspended user hears nothing of their conversations, and hears them again once it is lifted', async () => {
    // (ana is suspended by the test above.)
    const heard = (s) => eventsOf(s, 'receive_message').map((m) => m.content);
    const banScreen = await server.connectSocket({ token: ana.token });
    banScreen.seen = [];
    banScreen.onAny((event, ...args) => banScreen.seen.push({ event, args }));
    assert.equal((await sendText(bea, room, 'mientras tanto')).success, true);
    await settle(ana.socket, ana.shared, banScreen);
    for (const s of [ana.socket, ana.shared, banScreen]) assert.ok(!heard(s).includes('mientras tanto'));

    const lifted = nextEvent(ana.socket, 'restriction_updated');
    await server.admin('lift', '--user', ana.email);
    await lifted;
    const arrival = waitFor(ana.socket, 'receive_message', (m) => m.content === 'después');
    assert.equal((await sendText(bea, room, 'después')).success, true);
    await arrival;
    await settle(ana.shared, banScreen);
    assert.ok(heard(ana.shared).includes('después'));
    assert.ok(heard(banScreen).includes('después'), 'a socket that connected while suspended hears again too');
    const answer = await sendText(ana, room, 'volví');
    assert.equal(answer.success, true, JSON.stringify(answer));
  });
});
