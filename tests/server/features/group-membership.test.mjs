// Only active members act in a group conversation, whatever the group's roles allow: with a default
// role that allows everything, a stranger, a member who left and a kicked member are still refused
// by the membership check itself (its own code), and nothing they send is stored or delivered.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer } from '../helpers/server.mjs';
import { chatUsers, befriend, createGroup, sql, settle, eventsOf } from './chat-fixture.mjs';

const EVERYTHING = JSON.stringify({
  is_admin: true, can_add_members: true, can_invite: true, can_mute: true, can_send_messages: true, can_send_photos: true,
  can_send_voice: true, can_use_emojis: true, can_use_stickers: true, can_use_music: true, can_manage_rp: true, can_manage_roles: true,
});

describe('group membership', () => {
  let server, ana, bea, cai, dan, groupId, room, messageId;
  before(async () => {
    server = await startServer();
    [ana, bea, cai, dan] = await chatUsers(server, 4);
    for (const u of [bea, dan]) await befriend(server, ana, u);
    groupId = (await createGroup(server, ana, { name: 'Abierto', members: [bea, dan] })).body.groupId;
    room = `group_${groupId}`;
    await sql(server, `INSERT INTO chat_group_roles (group_id, name, is_default, permissions, created_at) VALUES (${groupId}, 'Todos', 1, '${EVERYTHING}', 0)`);
    messageId = (await ana.socket.emitWithAck('send_message', { message_id: 'temp-m1', content: 'hola', roomName: room })).message.message_id;
    assert.equal((await server.api(`/api/chat/group/${groupId}?leaveGroup=true`, { token: bea.token, method: 'DELETE' })).status, 200);
    await sql(server, `UPDATE chat_group_members SET status = 'kicked', is_admin = 1 WHERE group_id = ${groupId} AND user_id = ${dan.userId}`);
  });
  after(async () => { await server?.stop(); });

  test('the roles would let anyone send; the membership check refuses every outsider on every action', async () => {
    const perms = (await server.api(`/api/chat/groups/${groupId}/my-permissions`, { token: ana.token })).body.permissions;
    assert.equal(perms.can_send_messages, true, 'the roles allow sending');
    const before = (await sql(server, `SELECT COUNT(*) AS n FROM chat_messages WHERE conversation = '${room}'`))[0].n;
    const outsiders = { stranger: [cai, 'NOT_PARTICIPANT'], 'left the group': [bea, 'NOT_PARTICIPANT'], kicked: [dan, 'NOT_MEMBER'] };
    for (const [who, [user, code]] of Object.entries(outsiders)) {
      const sent = await user.socket.emitWithAck('send_message', { message_id: `temp-${who}`, content: 'cuela', roomName: room, group_id: groupId });
      assert.deepEqual([sent.success, sent.code], [false, code], `${who}: send_message`);
      const media = await user.socket.emitWithAck('send_media_relay', {
        tempId: `temp-m-${who}`, roomName: room, items: [{ mediaId: `media-${user.userId}-x`, type: 'IMAGE', lqPreview: '', file: Buffer.from('x') }],
      });
      assert.deepEqual([media.success, media.code], [false, 'NOT_PARTICIPANT'], `${who}: send_media_relay`);
      for (const [event, payload] of [['typing_status', { roomName: room, isTyping: true }], ['send_reaction', { messageId, emoji: '👍', roomName: room }], ['join_room', room]]) {
        const ack = await user.socket.emitWithAck(event, payload);
        assert.equal(ack.success, false, `${who}: ${event}`);
      }
    }
    await settle(ana.socket, ana.shared);
    assert.deepEqual(eventsOf(ana.shared, 'receive_message').filter((m) => m.content === 'cuela'), []);
    assert.deepEqual(eventsOf(ana.socket, 'user_typing_update').filter((e) => e.userId !== ana.userId), []);
    const after = (await sql(server, `SELECT COUNT(*) AS n FROM chat_messages WHERE conversation = '${room}'`))[0].n;
    assert.equal(after, before, 'nothing stored');
  });
});
