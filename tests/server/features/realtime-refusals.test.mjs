// Every realtime event answers a refusal the same way, whichever feature handles it: the emitting
// socket hears "message_rejected" {tempId, event, message, code} and the acknowledgement gets
// {success:false, message, code}. The actor is always the socket's signed-in user.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, nextEvent } from '../helpers/server.mjs';

describe('realtime refusals', () => {
  let server, ana, bea;
  before(async () => {
    server = await startServer();
    [ana, bea] = [await server.registerUser(), await server.registerUser()];
  });
  after(async () => { await server?.stop(); });

  // Emits and returns [acknowledgement, "message_rejected" payload].
  async function refused(socket, event, ...args) {
    const rejected = nextEvent(socket, 'message_rejected');
    const ack = await socket.emitWithAck(event, ...args);
    return [ack, (await rejected)[0]];
  }

  function assertRefusal([ack, rejected], event, code, tempId = null) {
    assert.equal(ack.success, false, event);
    assert.equal(ack.code, code, event);
    assert.ok(ack.message, event);
    assert.deepEqual(rejected, { tempId, event, message: ack.message, code }, event);
  }

  test('a socket without a session is refused by every event that needs one', async () => {
    const anonymous = await server.connectSocket();
    const room = [ana.userId, bea.userId].map(String).sort().join('-');
    const cases = [
      ['update_current_app', { package: 'x.exe', name: 'X', icon: null }],
      ['send_message', { message_id: 't1', content: 'hola', roomName: room }],
      ['send_media_relay', { tempId: 't2', roomName: room, items: [] }],
      ['request_media_relay', { mediaId: 'm', roomName: room }],
      ['mark_message_read', { messageId: 1 }],
      ['typing_status', { roomName: room, isTyping: true }],
      ['send_reaction', { messageId: 1, emoji: '👍' }],
    ];
    for (const [event, payload] of cases) {
      const tempId = payload.message_id ?? payload.tempId ?? null;
      assertRefusal(await refused(anonymous, event, payload), event, 'NOT_AUTHENTICATED', tempId);
    }
  });

  test('presence reports of the wrong shape or with a bad id are refused with a code', async () => {
    const socket = await server.connectSocket({ token: ana.token });
    assertRefusal(await refused(socket, 'update_current_app', 'not an object'), 'update_current_app', 'INVALID_REPORT');
    assertRefusal(await refused(socket, 'update_current_app', { package: 'a\u0000b', name: 'X' }), 'update_current_app', 'INVALID_APP_ID');
    assert.deepEqual(await socket.emitWithAck('update_current_app', { package: 'ok.exe', name: 'Ok', icon: null }),
      { success: true, message: '' });
  });

  test('payloads that are not what the event reads are refused, not ignored', async () => {
    const socket = await server.connectSocket({ token: ana.token });
    assertRefusal(await refused(socket, 'typing_status', 42), 'typing_status', 'INVALID_ROOM');
    assertRefusal(await refused(socket, 'send_message', ['t']), 'send_message', 'INVALID_MESSAGE');
    assertRefusal(await refused(socket, 'authenticate', 42), 'authenticate', 'NO_TOKEN');
  });

  test('"join_room", which pages send by themselves on connect, answers its refusal to the acknowledgement only', async () => {
    const anonymous = await server.connectSocket();
    const socket = await server.connectSocket({ token: ana.token });
    const cases = [
      [anonymous, 'x-y', 'NOT_AUTHENTICATED'],
      [socket, { roomName: 'x' }, 'INVALID_ROOM'],
      [socket, 'not-a-room', 'INVALID_ROOM'],
      [socket, `group_999999`, 'NOT_PARTICIPANT'],
    ];
    for (const [s, payload, code] of cases) {
      const rejected = nextEvent(s, 'message_rejected');
      const ack = await s.emitWithAck('join_room', payload);
      assert.deepEqual([ack.success, ack.code], [false, code], JSON.stringify(payload));
      // The next announced refusal on this socket is the first "message_rejected" it hears.
      await s.emitWithAck('typing_status', 42);
      assert.equal((await rejected)[0].event, 'typing_status', JSON.stringify(payload));
    }
  });
});
