// Chat groups against the real server: creation with a stored picture among friends, delivery to
// members only, permissions from roles enforced on sending, joining by invitation with its events.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer } from '../helpers/server.mjs';
import { chatUsers, befriend, waitFor, settle, eventsOf, sql, createGroup } from './chat-fixture.mjs';

const PNG = Buffer.from('89504e470d0a1a0a0000000d4948445200000001000000010806000000', 'hex');

describe('groups', () => {
  let server, ana, bea, cai, dan;
  before(async () => {
    server = await startServer();
    [ana, bea, cai, dan] = await chatUsers(server, 4);
    await befriend(server, ana, bea);
    await befriend(server, ana, cai);
  });
  after(async () => { await server?.stop(); });

  test('recruitable members are the creator\'s friends; creation refuses others and bad input', async () => {
    const res = await server.api('/api/user/recruitable', { token: ana.token });
    assert.deepEqual(res.body.members.map((m) => m.id).sort(), [bea.userId, cai.userId].sort());
    for (const m of res.body.members) assert.deepEqual(Object.keys(m).sort(), ['id', 'is_bot_entity', 'profile_pic_url', 'username']);
    const cases = [
      [{ members: [bea, dan] }, 403, 'NOT_RECRUITABLE'],
      [{ name: '   ', members: [bea] }, 400, 'INVALID_NAME'],
      [{ members: [bea], photo: { bytes: Buffer.from('MZ not a picture'), type: 'image/png', name: 'x.png' } }, 400, 'INVALID_PHOTO'],
    ];
    for (const [options, status, code] of cases) {
      const r = await createGroup(server, ana, options);
      assert.equal(r.status, status, code);
      assert.equal(r.body.code, code);
    }
  });

  test('a created group stores its picture, greets its members live and delivers to members only', async () => {
    const greeted = [bea.shared, cai.shared].map((s) => waitFor(s, 'receive_message', (m) => m.content === '¡Grupo creado!'));
    const created = await createGroup(server, ana, { name: 'Minecraft', members: [bea, cai], photo: { bytes: PNG, type: 'image/png', name: 'g.png' } });
    assert.equal(created.status, 200);
    const groupId = created.body.groupId;
    for (const m of await Promise.all(greeted)) assert.equal(m.group_id, groupId);

    // Information about the group: members, and a stranger only with the group's invitation.
    const [{ invite_hash: hash }] = await sql(server, `SELECT invite_hash FROM chat_groups WHERE id = ${groupId}`);
    const other = (await createGroup(server, ana, { name: 'Otro', members: [bea] })).body.groupId;
    const [{ invite_hash: otherHash }] = await sql(server, `SELECT invite_hash FROM chat_groups WHERE id = ${other}`);
    for (const [query, status] of [['', 404], ['?hash=', 404], ['?hash=nope', 404], [`?hash=${encodeURIComponent(otherHash)}`, 404], [`?hash=${encodeURIComponent(hash)}`, 200]]) {
      const res = await server.api(`/api/chat/groups/info/${groupId}${query}`, { token: dan.token });
      assert.equal(res.status, status, query);
      if (status === 404) assert.equal(res.body.code, 'GROUP_NOT_FOUND', query);
      assert.equal(JSON.stringify(res.body).includes('Minecraft'), status === 200, query);
    }
    assert.equal((await server.api(`/api/chat/groups/info/${groupId}`, { token: cai.token })).status, 200, 'a member');
    const info = await server.api(`/api/chat/groups/info/${groupId}?hash=${encodeURIComponent(hash)}`, { token: dan.token });
    assert.equal(info.body.group.name, 'Minecraft');
    assert.equal(info.body.group.member_count, 3);
    assert.match(info.body.group.photo_url, /^\/uploads\/groups\/group-[0-9a-f]+\.png$/);
    const picture = await fetch(server.base + info.body.group.photo_url);
    assert.deepEqual(Buffer.from(await picture.arrayBuffer()), PNG);

    const room = `group_${groupId}`;
    assert.equal((await dan.socket.emitWithAck('join_room', room)).success, false);
    assert.equal((await bea.socket.emitWithAck('join_room', room)).success, true);
    const arrivals = [ana.socket, ana.shared, cai.shared, bea.shared].map((s) => waitFor(s, 'receive_message', (m) => m.content === 'hola grupo'));
    const ack = await bea.socket.emitWithAck('send_message', { message_id: 'temp-g', content: 'hola grupo', roomName: room, group_id: groupId });
    assert.equal(ack.success, true);
    await Promise.all(arrivals);
    await settle(dan.socket, dan.shared);
    assert.equal([...eventsOf(dan.socket, 'receive_message'), ...eventsOf(dan.shared, 'receive_message')].length, 0);
    assert.equal((await dan.socket.emitWithAck('send_message', { message_id: 't', content: 'x', group_id: groupId })).code, 'NOT_PARTICIPANT');
    assert.equal((await server.api(`/api/chat/history/group/${groupId}?limit=100&offset=0`, { token: dan.token })).status, 403);
    const history = await server.api(`/api/chat/history/group/${groupId}?limit=100&offset=0`, { token: cai.token });
    assert.deepEqual(history.body.messages.map((m) => m.content), ['¡Grupo creado!', 'hola grupo']);

    const perms = await server.api(`/api/chat/groups/${groupId}/my-permissions`, { token: dan.token });
    assert.equal(perms.body.permissions.is_guest, true);
    assert.equal(perms.body.permissions.can_send_messages, false);
    assert.equal((await server.api(`/api/chat/groups/reads/${groupId}`, { token: dan.token })).status, 403);
  });

  test('roles decide what a member may send, and the author\'s identity follows the top role', async () => {
    const { body: { groupId } } = await createGroup(server, ana, { name: 'Roles', members: [bea, cai] });
    const room = `group_${groupId}`;
    const [{ id: quiet }] = await sql(server, `INSERT INTO chat_group_roles (group_id, name, color, icon, display_order, permissions, created_at)
      VALUES (${groupId}, 'Silencio', '#ff0000', '[E:star.webp]', 999, '{"can_send_messages":false,"can_use_emojis":true,"can_use_stickers":false}', 0) RETURNING id`);
    await sql(server, `INSERT INTO chat_member_roles (group_id, user_id, role_id) VALUES (${groupId}, ${bea.userId}, ${quiet})`);

    const perms = await server.api(`/api/chat/groups/${groupId}/my-permissions`, { token: bea.token });
    assert.equal(perms.body.permissions.can_send_messages, false);
    assert.deepEqual(perms.body.my_role_ids, [quiet]);
    const cases = [
      ['hola 😀', false],
      ['😀', true],
      ['[E:cat.webp]👍🏽', true],
      ['/uploads/stickers/s1.webp', false],
      ['[MUSIC_V1]{"title":"x"}', true],
    ];
    for (const [content, ok] of cases) {
      const ack = await bea.socket.emitWithAck('send_message', { message_id: content, content, roomName: room });
      assert.equal(ack.success, ok, content);
      if (!ok) assert.equal(ack.code, 'FORBIDDEN_BY_ROLE');
      else assert.deepEqual([ack.message.author_color, ack.message.author_icon, ack.message.role], ['#ff0000', '[E:star.webp]', { name: 'Silencio', color: '#ff0000' }]);
    }
    const admin = await ana.socket.emitWithAck('send_message', { message_id: 'a', content: 'soy admin', roomName: room });
    assert.equal(admin.success, true, 'the creator is not bound by roles');
    const identity = await server.api(`/api/chat/groups/${groupId}/member-identity`, { token: cai.token });
    assert.deepEqual(identity.body.identities[bea.userId], { color: '#ff0000', icon: '[E:star.webp]', role: { name: 'Silencio', color: '#ff0000' } });
    assert.equal(identity.body.identities[cai.userId].color, null);
  });

  test('joining by invitation adds the member and tells every member', async () => {
    const { body: { groupId } } = await createGroup(server, ana, { name: 'Abierto', members: [bea] });
    const [{ invite_hash: hash }] = await sql(server, `SELECT invite_hash FROM chat_groups WHERE id = ${groupId}`);
    assert.equal((await server.api('/api/chat/groups/join-by-hash', { token: dan.token, body: { hash: 'nope' } })).status, 404);
    const joinSeen = waitFor(bea.shared, 'member_status_change', (e) => e.groupId === groupId);
    const details = waitFor(ana.shared, 'group_details_updated', (e) => e.groupId === groupId);
    const perms = waitFor(dan.shared, 'permissions_updated', (e) => e.groupId === groupId);
    const res = await server.api('/api/chat/groups/join-by-hash', { token: dan.token, body: { hash } });
    assert.equal(res.status, 200);
    const join = await joinSeen;
    assert.equal(join.action, 'join');
    assert.equal(join.newMembers[0].id, dan.userId);
    assert.equal((await details).member_count, 3);
    assert.equal((await perms).userId, dan.userId);
    const mine = await server.api(`/api/chat/groups/${groupId}/my-permissions`, { token: dan.token });
    assert.equal(mine.body.permissions.is_guest, false);
    assert.equal(mine.body.permissions.can_send_messages, true);
    const again = await server.api('/api/chat/groups/join-by-hash', { token: dan.token, body: { hash } });
    assert.equal(again.status, 200, 'joining twice is harmless');
  });

  test('leaving is announced as "member_status_change" to the remaining members and the leaver', async () => {
    const { body: { groupId } } = await createGroup(server, ana, { name: 'Anuncio', members: [bea, cai] });
    const expected = { action: 'leave', userId: cai.userId, groupId };
    const heard = [ana, bea, cai].map((u) => waitFor(u.shared, 'member_status_change', (e) => e.groupId === groupId));
    assert.equal((await server.api(`/api/chat/group/${groupId}?leaveGroup=true`, { token: cai.token, method: 'DELETE' })).status, 200);
    for (const event of await Promise.all(heard)) assert.deepEqual(event, expected);
  });

  test('leaving keeps the history up to that moment read-only; the creator clears for everyone', async () => {
    const { body: { groupId } } = await createGroup(server, ana, { name: 'Salida', members: [bea, cai] });
    const room = `group_${groupId}`;
    await ana.socket.emitWithAck('send_message', { message_id: 'a', content: 'antes', roomName: room });
    const told = waitFor(ana.shared, 'permissions_updated', (e) => e.groupId === groupId && e.userId === bea.userId);
    const count = waitFor(cai.shared, 'group_details_updated', (e) => e.groupId === groupId);
    assert.equal((await server.api(`/api/chat/group/${groupId}?deleteForEveryone=false&leaveGroup=true`, { token: bea.token, method: 'DELETE' })).status, 200);
    await told;
    assert.equal((await count).member_count, 2);
    await ana.socket.emitWithAck('send_message', { message_id: 'b', content: 'después', roomName: room });

    const perms = (await server.api(`/api/chat/groups/${groupId}/my-permissions`, { token: bea.token })).body.permissions;
    assert.deepEqual([perms.is_guest, perms.can_send_messages], [true, false]);
    const history = await server.api(`/api/chat/history/group/${groupId}?limit=100&offset=0`, { token: bea.token });
    assert.deepEqual(history.body.messages.map((m) => m.content), ['¡Grupo creado!', 'antes'], 'read-only up to leaving');
    assert.equal((await bea.socket.emitWithAck('send_message', { message_id: 'c', content: 'x', roomName: room })).code, 'NOT_PARTICIPANT');
    assert.equal((await bea.socket.emitWithAck('join_room', room)).success, false);
    const entry = (await server.api('/api/chat/conversations?limit=20', { token: bea.token })).body.conversations.find((c) => c.group_id === groupId);
    assert.equal(entry.is_active, false, 'the list keeps the group, archived');
    assert.equal(entry.last_message_content, 'antes');

    assert.equal((await server.api(`/api/chat/group/${groupId}?leaveGroup=true`, { token: ana.token, method: 'DELETE' })).body.code, 'SUCCESSOR_REQUIRED');
    const cleared = waitFor(cai.shared, 'chat_cleared', (e) => e.groupId === groupId);
    assert.equal((await server.api(`/api/chat/group/${groupId}?deleteForEveryone=true&leaveGroup=false`, { token: ana.token, method: 'DELETE' })).status, 200);
    await cleared;
    assert.deepEqual((await server.api(`/api/chat/history/group/${groupId}?limit=100&offset=0`, { token: cai.token })).body.messages, []);
    assert.equal((await server.api(`/api/chat/group/${groupId}`, { token: dan.token, method: 'DELETE' })).status, 403);
  });
});
