// The conversation list and search against the real server: per-user counters, mention and read
// marks, and cursor pages that neither skip nor repeat while new messages arrive.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer } from '../helpers/server.mjs';
import { chatUsers, befriend, directRoom, sendText, waitFor, settle, createGroup } from './chat-fixture.mjs';

const list = async (server, user, query = '') => (await server.api(`/api/chat/conversations?limit=20${query}`, { token: user.token })).body;
const entryOf = (body, key, id) => body.conversations.find((c) => c[key] === id);

describe('conversation list', () => {
  let server, ana, bea, cai;
  before(async () => {
    server = await startServer();
    [ana, bea, cai] = await chatUsers(server, 3);
    await befriend(server, ana, bea);
    await befriend(server, ana, cai);
  });
  after(async () => { await server?.stop(); });

  test('entries carry unread counts, mentions and read marks per user', async () => {
    const room = directRoom(ana, bea);
    await sendText(bea, room, 'hola');
    const mention = (await sendText(bea, room, `oye [M:${ana.userId}:${ana.username}] mira`)).message;
    let mine = entryOf(await list(server, ana), 'user_id', bea.userId);
    assert.equal(mine.username, bea.username);
    assert.equal(mine.unread_count, 2);
    assert.equal(mine.has_mention, true);
    assert.equal(mine.is_muted, false);
    assert.equal(mine.last_message_id, mention.message_id);
    assert.equal(mine.last_message_sender_id, bea.userId);
    assert.equal(mine.last_msg_username, bea.username);
    assert.equal(mine.last_message_content, mention.content);
    assert.equal(entryOf(await list(server, bea), 'user_id', ana.userId).unread_count, 0, 'own messages are not unread');

    await ana.socket.emitWithAck('mark_message_read', { messageId: mention.message_id, roomName: room, readerId: bea.userId, group_id: null });
    mine = entryOf(await list(server, ana), 'user_id', bea.userId);
    assert.deepEqual([mine.unread_count, mine.has_mention], [0, false]);

    const reply = (await sendText(ana, room, 'visto')).message;
    assert.equal(entryOf(await list(server, ana), 'user_id', bea.userId).last_message_read, false);
    await bea.socket.emitWithAck('mark_message_read', { messageId: reply.message_id, roomName: room });
    assert.equal(entryOf(await list(server, ana), 'user_id', bea.userId).last_message_read, true);
    assert.equal(entryOf(await list(server, cai), 'user_id', bea.userId), undefined, 'a third user does not see it');
  });

  test('group entries: name, picture, activity, readers of the last message and role mentions', async () => {
    const { body: { groupId } } = await createGroup(server, ana, { name: 'Raid', members: [bea, cai] });
    const room = `group_${groupId}`;
    const last = (await sendText(bea, room, '[M:all:todos] raid a las 9')).message;
    await cai.socket.emitWithAck('mark_message_read', { messageId: last.message_id, roomName: room, group_id: groupId });
    const entry = entryOf(await list(server, ana), 'group_id', groupId);
    assert.equal(entry.group_name, 'Raid');
    assert.match(entry.group_photo, /default-group/);
    assert.equal(entry.is_active, true);
    assert.deepEqual(entry.my_role_ids, []);
    assert.equal(entry.has_mention, true, '"[M:all:" mentions everyone');
    assert.equal(entry.unread_count, 1);
    assert.equal(entry.last_msg_username, bea.username);
    assert.deepEqual(entry.group_readers.map((r) => r.id), [cai.userId], 'readers of the last message, the author and oneself aside');
    assert.ok(entry.group_readers[0].avatar);
  });

  test('cursor pages neither skip nor repeat while new messages and conversations arrive', async () => {
    const [solo] = await chatUsers(server, 1);
    const ids = [];
    for (let i = 0; i < 25; i++) ids.push((await createGroup(server, solo, { name: `g${i}` })).body.groupId);
    const seen = [];
    let page = (await server.api('/api/chat/conversations?limit=10', { token: solo.token })).body;
    seen.push(...page.conversations.map((c) => c.group_id));
    assert.deepEqual(seen, ids.slice(-10).reverse(), 'newest first');
    // Meanwhile: a conversation of a later page gets a message, and a new conversation starts.
    await sendText(solo, `group_${ids[2]}`, 'subo');
    const late = (await createGroup(server, solo, { name: 'late' })).body.groupId;
    while (page.next_cursor) {
      assert.equal(typeof page.next_cursor, 'string');
      page = (await server.api(`/api/chat/conversations?limit=10&cursor=${encodeURIComponent(page.next_cursor)}`, { token: solo.token })).body;
      seen.push(...page.conversations.map((c) => c.group_id));
    }
    assert.equal(page.conversations.length, 5, JSON.stringify({ seen, ids, late }));
    assert.deepEqual([...seen].sort((a, b) => a - b), [...ids].sort((a, b) => a - b), 'every conversation exactly once');
    assert.ok(!seen.includes(late));
    const fresh = (await server.api('/api/chat/conversations?limit=2', { token: solo.token })).body;
    assert.deepEqual(fresh.conversations.map((c) => c.group_id), [late, ids[2]], 'a new listing shows the moves');
    assert.equal((await server.api('/api/chat/conversations?cursor=garbage', { token: solo.token })).status, 400);
  });

  test('a direct message notifies the partner until muted; reading settles the notification', async () => {
    const [p, q] = await chatUsers(server, 2);
    const room = directRoom(p, q);
    const notified = waitFor(q.shared, 'new_notification', (n) => n.type === 'new_message');
    const first = (await sendText(p, room, 'primero')).message;
    const n = await notified;
    assert.deepEqual([n.sender_id, n.content], [p.userId, 'primero']);
    const unread = async () => (await server.api('/api/notifications', { token: q.token })).body;
    await q.socket.emitWithAck('mark_message_read', { messageId: first.message_id, roomName: room });
    assert.ok(JSON.stringify(await unread()).includes('"is_read":true'), 'reading the conversation settles its notification');

    const mute = await server.api('/api/chat/mute', { token: q.token, body: { targetId: p.userId, type: 'private', duration: '8h' } });
    assert.equal(mute.status, 200);
    assert.equal((await server.api(`/api/chat/mute-check?targetId=${p.userId}&type=private`, { token: q.token })).body.isMuted, true);
    assert.equal(entryOf(await list(server, q), 'user_id', p.userId).is_muted, true);
    assert.equal(entryOf(await list(server, p), 'user_id', q.userId).is_muted, false, 'muting is per user');
    const before = JSON.stringify(await unread());
    await sendText(p, room, 'silenciado');
    await settle(q.shared);
    assert.equal(JSON.stringify(await unread()).includes('silenciado'), false, 'no notification while muted');
    assert.equal(before.length > 0, true);
    assert.equal((await server.api(`/api/chat/unmute?targetId=${p.userId}&type=private`, { token: q.token, method: 'DELETE' })).status, 200);
    assert.equal(entryOf(await list(server, q), 'user_id', p.userId).is_muted, false);
    for (const [query, status] of [['targetId=999999&type=private', 404], ['type=group', 400], [`targetId=${p.userId}&type=channel`, 400]])
      assert.equal((await server.api(`/api/chat/mute-check?${query}`, { token: cai.token })).status, status, query);
  });

  test('search finds conversations by name and by message text', async () => {
    const [zoe] = await chatUsers(server, 1);
    await sendText(zoe, directRoom(zoe, cai), 'nos vemos en el 100% del evento');
    const older = (await sendText(zoe, directRoom(zoe, ana), 'el dragón rojo')).message;
    await sendText(zoe, directRoom(zoe, ana), 'otra cosa');
    const search = async (q) => (await server.api(`/api/chat/search?q=${encodeURIComponent(q)}`, { token: zoe.token })).body.conversations;
    const cases = [
      [cai.username.toUpperCase(), [cai.userId]],
      ['dragón', [ana.userId]],
      ['100%', [cai.userId]],
      ['%', [cai.userId]],
      ['_', [ana.userId, cai.userId].filter((id) => [ana, cai].find((u) => u.userId === id).username.includes('_'))],
      ['   ', []],
    ];
    for (const [q, expected] of cases) {
      const found = await search(q);
      assert.deepEqual(found.map((c) => c.user_id).sort(), [...expected].sort(), JSON.stringify(q));
    }
    assert.equal((await search('dragón'))[0].last_message_id, older.message_id, 'a message match shows that message');
  });
});
