// Read positions, typing and reactions against the real server: the actor is always the socket's
// user, positions never move backwards, and every event reaches exactly the sockets it should.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer } from '../helpers/server.mjs';
import { chatUsers, befriend, directRoom, sendText, waitFor, settle, eventsOf, createGroup } from './chat-fixture.mjs';

describe('receipts, typing and reactions', () => {
  let server, ana, bea, cai, dan, groupId;
  before(async () => {
    server = await startServer();
    [ana, bea, cai, dan] = await chatUsers(server, 4);
    await befriend(server, ana, bea);
    await befriend(server, ana, cai);
    groupId = (await createGroup(server, ana, { name: 'Lectores', members: [bea, cai] })).body.groupId;
  });
  after(async () => { await server?.stop(); });

  test('direct read positions move forward only and reach both users', async () => {
    const room = directRoom(ana, bea);
    const first = (await sendText(ana, room, 'uno')).message;
    const second = (await sendText(ana, room, 'dos')).message;
    const toAuthor = waitFor(ana.shared, 'messages_read_update');
    const toReader = waitFor(bea.shared, 'messages_read_update');
    await bea.socket.emitWithAck('mark_message_read', { messageId: second.message_id, roomName: room, readerId: cai.userId, group_id: null });
    for (const update of await Promise.all([toAuthor, toReader]))
      assert.deepEqual({ ...update, readerAvatar: !!update.readerAvatar }, { readerId: bea.userId, readerAvatar: true, lastReadId: second.message_id, roomName: room });

    await bea.socket.emitWithAck('mark_message_read', { messageId: first.message_id, roomName: room });
    await settle(ana.shared);
    assert.equal(eventsOf(ana.shared, 'messages_read_update').length, 1, 'an older mark changes nothing and says nothing');
    const history = await server.api(`/api/chat/history/${bea.userId}?limit=2&offset=0`, { token: ana.token });
    assert.deepEqual(history.body.messages.map((m) => m.is_read), [true, true]);
    const foreign = await dan.socket.emitWithAck('mark_message_read', { messageId: second.message_id, roomName: room });
    assert.equal(foreign.success, false, 'an outsider cannot mark another conversation');
  });

  test('a group read sends the complete list to every member and the local confirmation to the reader', async () => {
    const room = `group_${groupId}`;
    const msg = (await sendText(bea, room, 'leed esto')).message;
    const updates = [ana.shared, bea.socket, cai.shared].map((s) => waitFor(s, 'group_read_update', (u) => u.group_id === groupId));
    const confirmed = waitFor(cai.shared, 'group_read_confirmed_locally');
    await cai.socket.emitWithAck('mark_message_read', { messageId: msg.message_id, roomName: room, readerId: ana.userId, group_id: groupId });
    for (const update of await Promise.all(updates)) {
      assert.deepEqual(update.reads.map((r) => r.readerId).sort((a, b) => a - b), [ana.userId, bea.userId, cai.userId].sort((a, b) => a - b));
      const byReader = Object.fromEntries(update.reads.map((r) => [r.readerId, r.lastReadId]));
      assert.equal(byReader[cai.userId], msg.message_id);
      assert.equal(byReader[bea.userId], msg.message_id, 'the author has read their own message');
      for (const r of update.reads) assert.equal(r.last_read_message_id, r.lastReadId);
    }
    assert.deepEqual(await confirmed, { group_id: groupId });
    await settle(ana.shared, bea.shared);
    assert.equal(eventsOf(ana.shared, 'group_read_confirmed_locally').length, 0, 'the confirmation is the reader\'s alone');
    const reads = await server.api(`/api/chat/groups/reads/${groupId}`, { token: ana.token });
    assert.equal(reads.body.reads.find((r) => r.readerId === cai.userId).lastReadId, msg.message_id);
  });

  test('typing is relayed with the typer taken from the socket', async () => {
    const cases = [
      ['direct', bea, { roomName: directRoom(ana, bea), userId: cai.userId, receiverId: ana.userId, group_id: null, isTyping: true }, [ana], null],
      ['group', ana, { roomName: `group_${groupId}`, userId: dan.userId, group_id: groupId, isTyping: true }, [bea, cai], groupId],
      ['stop on send', bea, { roomName: directRoom(ana, bea), userId: bea.userId, isTyping: false }, [ana], null],
    ];
    for (const [name, typer, payload, receivers, gid] of cases) {
      const arrivals = receivers.map((r) => waitFor(r.shared, 'user_typing_update', (u) => u.roomName === payload.roomName && u.isTyping === payload.isTyping));
      const ack = await typer.socket.emitWithAck('typing_status', payload);
      assert.equal(ack.success, true, name);
      for (const update of await Promise.all(arrivals)) {
        assert.equal(update.userId, typer.userId, name);
        assert.equal(update.username, typer.username, name);
        assert.equal(update.group_id, gid, name);
        assert.ok(update.profile_pic_url, name);
      }
    }
    await settle(ana.shared);
    assert.ok(!eventsOf(ana.shared, 'user_typing_update').some((u) => u.userId === ana.userId), 'nobody hears their own typing');
    assert.equal((await dan.socket.emitWithAck('typing_status', { roomName: directRoom(ana, bea), isTyping: true })).success, false);
  });

  test('reactions toggle per user and emoji, with per-viewer summaries, details and the live signal', async () => {
    const room = directRoom(ana, bea);
    const msg = (await sendText(ana, room, 'reacciona')).message;
    const react = (user, emoji) => server.api(`/api/chat/messages/${msg.message_id}/react`, { token: user.token, body: { emoji } });
    const summary = async (user) => (await server.api(`/api/chat/messages/${msg.message_id}/reactions`, { token: user.token })).body.reactions;
    assert.equal((await react(bea, '❤️')).body.action, 'added');
    assert.equal((await react(ana, '❤️')).body.action, 'added');
    assert.equal((await react(bea, '[E:cat.webp]')).body.action, 'added');
    assert.deepEqual(await summary(bea), [{ emoji: '❤️', count: 2, is_mine: true }, { emoji: '[E:cat.webp]', count: 1, is_mine: true }]);
    assert.deepEqual(await summary(ana), [{ emoji: '❤️', count: 2, is_mine: true }, { emoji: '[E:cat.webp]', count: 1, is_mine: false }]);
    assert.equal((await react(bea, '❤️')).body.action, 'removed');
    assert.deepEqual(await summary(ana), [{ emoji: '❤️', count: 1, is_mine: true }, { emoji: '[E:cat.webp]', count: 1, is_mine: false }]);
    const details = (await server.api(`/api/chat/messages/${msg.message_id}/reactions/details`, { token: ana.token })).body.users;
    assert.deepEqual(details.map((d) => [d.user_id, d.username, d.emoji]), [[ana.userId, ana.username, '❤️'], [bea.userId, bea.username, '[E:cat.webp]']]);
    const history = await server.api(`/api/chat/history/${bea.userId}?limit=1&offset=0`, { token: ana.token });
    assert.deepEqual(history.body.messages[0].reactions, await summary(ana), 'history carries the same summary');
    assert.equal((await react(dan, '👍')).status, 404, 'outsiders cannot react');

    const arrivals = [ana.socket, ana.shared, bea.shared].map((s) => waitFor(s, 'receive_reaction', (r) => r.messageId === msg.message_id));
    await bea.socket.emitWithAck('send_reaction', { roomId: room, messageId: msg.message_id, emoji: '[E:cat.webp]', userId: cai.userId });
    for (const r of await Promise.all(arrivals))
      assert.deepEqual(r, { messageId: msg.message_id, isGroup: false, groupId: null, senderIdOfMsg: ana.userId, msgReceiverId: bea.userId,
        reactorId: bea.userId, reactorName: bea.username, emoji: '[E:cat.webp]', messageText: 'reacciona', roomName: room });
  });

  test('message context counts the newer messages for a teleport', async () => {
    const [p, q] = await chatUsers(server, 2);
    const room = directRoom(p, q);
    const target = (await sendText(p, room, 'objetivo')).message;
    for (let i = 0; i < 300; i++) await sendText(i % 2 ? p : q, room, `n${i}`);
    const ctx = await server.api(`/api/chat/messages/${target.message_id}/context`, { token: q.token });
    assert.equal(ctx.body.success, true);
    assert.equal(ctx.body.offsetNeeded, 300);
    const page = await server.api(`/api/chat/history/${p.userId}?limit=${ctx.body.offsetNeeded + 15}&offset=0`, { token: q.token });
    assert.equal(page.body.messages.length, 301);
    assert.equal(page.body.messages[0].message_id, target.message_id);
    assert.equal((await server.api(`/api/chat/messages/${target.message_id}/context`, { token: dan.token })).body.success, false);
  });
});
