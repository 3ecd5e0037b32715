// Conversations end to end against the real server: sending with confirmation and fan-out to every
// socket of every participant, refusals that answer, exact history paging, deletion, durability
// across a crash, and the media relay with its members-only temporary copies.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer } from '../helpers/server.mjs';
import { chatUsers, directRoom, waitFor, sendText, settle, eventsOf } from './chat-fixture.mjs';

describe('direct conversations', () => {
  let server, ana, bea, cai;
  before(async () => {
    server = await startServer();
    [ana, bea, cai] = await chatUsers(server, 3);
  });
  after(async () => { await server?.stop(); });

  test('a message is confirmed to the emitting socket and reaches every socket of both users, nobody else', async () => {
    const room = directRoom(ana, bea);
    const confirmed = waitFor(ana.socket, 'message_confirmed');
    const onShared = waitFor(ana.shared, 'receive_message', (m) => m.content === 'hola Bea');
    const onPartner = waitFor(bea.socket, 'receive_message', (m) => m.content === 'hola Bea');
    const onPartnerList = waitFor(bea.shared, 'receive_message', (m) => m.content === 'hola Bea');
    const ack = await ana.socket.emitWithAck('send_message', {
      message_id: 'temp-1', sender_id: bea.userId, username: 'Tú', content: 'hola Bea', roomName: room, receiver_id: bea.userId,
      bubble_theme: { name: 'neon' }, emoji_pack: null, rp: { type: 'action', characterName: 'Zed' },
      parent_username: 'x', mediaItems: [{ localUrl: 'blob:x' }], custom_field: 7,
    });
    assert.equal(ack.success, true);
    const { tempId, realMessage } = await confirmed;
    assert.equal(tempId, 'temp-1');
    assert.equal(typeof realMessage.message_id, 'number');
    assert.equal(realMessage.sender_id, ana.userId, 'the author is the socket\'s user, not the payload\'s');
    assert.equal(realMessage.receiver_id, bea.userId);
    assert.equal(realMessage.group_id, null);
    assert.equal(realMessage.username, ana.username);
    assert.match(realMessage.profile_pic_url, /default-avatar/);
    assert.equal(realMessage.equipped_frame, '');
    assert.deepEqual(realMessage.bubble_theme, { name: 'neon' });
    assert.deepEqual(realMessage.rp, { type: 'action', characterName: 'Zed' });
    assert.equal(realMessage.custom_field, 7, 'extra fields travel unchanged');
    assert.equal(realMessage.mediaItems, undefined, 'sender-only fields are dropped');
    assert.equal(realMessage.is_read, false);
    assert.deepEqual(realMessage.reactions, []);
    assert.ok(!Number.isNaN(Date.parse(realMessage.created_at)));
    for (const got of await Promise.all([onShared, onPartner, onPartnerList])) assert.deepEqual(got, realMessage);
    await settle(cai.socket, cai.shared);
    assert.deepEqual([...cai.socket.seen, ...cai.shared.seen].filter((e) => e.event === 'receive_message'), []);
    assert.equal(eventsOf(ana.shared, 'message_confirmed').length, 0, 'confirmation only on the emitting socket');

    const history = await server.api(`/api/chat/history/${ana.userId}?limit=100&offset=0`, { token: bea.token });
    assert.equal(history.status, 200);
    assert.deepEqual(history.body.messages.at(-1), realMessage);
  });

  test('refused messages are answered, never silent', async () => {
    const stranger = await server.connectSocket({});
    const cases = [
      ['not signed in', stranger, { message_id: 't1', content: 'x', roomName: directRoom(ana, bea) }, 'NOT_AUTHENTICATED'],
      ['someone else\'s conversation', cai.socket, { message_id: 't2', content: 'x', roomName: directRoom(ana, bea) }, 'NOT_PARTICIPANT'],
      ['empty content', ana.socket, { message_id: 't3', content: '', roomName: directRoom(ana, bea) }, 'EMPTY_MESSAGE'],
      ['unknown room', ana.socket, { message_id: 't4', content: 'x', roomName: 'nowhere' }, 'INVALID_ROOM'],
      ['room of ids out of text order', ana.socket, { message_id: 't5', content: 'x', roomName: [ana.userId, bea.userId].map(String).sort().reverse().join('-') }, 'INVALID_ROOM'],
      ['a user who does not exist', ana.socket, { message_id: 't6', content: 'x', receiver_id: 999999 }, 'NOT_PARTICIPANT'],
      ['oversized', ana.socket, { message_id: 't7', content: 'x'.repeat(200 * 1024), roomName: directRoom(ana, bea) }, 'TOO_LARGE'],
    ];
    for (const [name, socket, payload, code] of cases) {
      const rejected = waitFor(socket, 'message_rejected', (r) => r.tempId === payload.message_id);
      const ack = await socket.emitWithAck('send_message', payload);
      assert.equal(ack.success, false, name);
      assert.equal(ack.code, code, name);
      assert.ok(ack.message, name);
      assert.deepEqual(await rejected, { tempId: payload.message_id, event: 'send_message', message: ack.message, code }, name);
    }
  });

  test('"join_room" admits the two users of a direct room only', async () => {
    const cases = [
      [ana.socket, directRoom(ana, bea), true],
      [bea.socket, directRoom(ana, bea), true],
      [cai.socket, directRoom(ana, bea), false],
      [ana.socket, 'group_999', false],
      [ana.socket, 'lobby', false],
    ];
    for (const [socket, room, ok] of cases) {
      const ack = await socket.emitWithAck('join_room', room);
      assert.equal(ack.success, ok, room);
    }
  });

  test('history pages: the messages that precede the n newest, oldest first, not capped at 100', async () => {
    const [p, q] = await chatUsers(server, 2);
    const room = directRoom(p, q);
    const sent = [];
    for (let i = 1; i <= 250; i++) sent.push((await sendText(i % 2 ? p : q, room, `m${i}`)).message.message_id);
    const cases = [
      // limit, offset, first content, last content, hasMore
      [100, 0, 'm151', 'm250', true],
      [100, 100, 'm51', 'm150', true],
      [100, 200, 'm1', 'm50', false],
      [315, 0, 'm1', 'm250', false],
      [10, 245, 'm1', 'm5', false],
      [100, 250, null, null, false],
    ];
    for (const [limit, offset, first, last, hasMore] of cases) {
      const res = await server.api(`/api/chat/history/${q.userId}?limit=${limit}&offset=${offset}`, { token: p.token });
      assert.equal(res.status, 200);
      const contents = res.body.messages.map((m) => m.content);
      assert.equal(contents[0] ?? null, first, `${limit}/${offset}`);
      assert.equal(contents.at(-1) ?? null, last, `${limit}/${offset}`);
      assert.equal(res.body.hasMore, hasMore, `${limit}/${offset}`);
      const ids = res.body.messages.map((m) => m.message_id);
      assert.deepEqual(ids, [...ids].sort((a, b) => a - b), 'oldest first');
    }
    const outsider = await server.api(`/api/chat/history/${q.userId}?limit=10&offset=0`, { token: cai.token });
    assert.deepEqual(outsider.body.messages, [], 'a third user has an empty conversation with q, not p\'s');
  });

  test('only the author deletes a message; both sides hear it and it leaves the history', async () => {
    const room = directRoom(ana, bea);
    const { message } = await sendText(ana, room, 'para borrar');
    for (const [who, status] of [[bea, 403], [cai, 404]]) {
      const res = await server.api(`/api/chat/messages/${message.message_id}`, { token: who.token, method: 'DELETE' });
      assert.equal(res.status, status);
    }
    const heard = [bea.socket, bea.shared, ana.shared].map((s) => waitFor(s, 'message_deleted', (d) => d.messageId === message.message_id));
    const res = await server.api(`/api/chat/messages/${message.message_id}`, { token: ana.token, method: 'DELETE' });
    assert.deepEqual(res.body, { success: true });
    await Promise.all(heard);
    const history = await server.api(`/api/chat/history/${bea.userId}?limit=100&offset=0`, { token: ana.token });
    assert.ok(!history.body.messages.some((m) => m.message_id === message.message_id));
    const context = await server.api(`/api/chat/messages/${message.message_id}/context`, { token: ana.token });
    assert.equal(context.body.success, false);
  });

  test('deleting a conversation for both clears it on both sides and tells the partner', async () => {
    const [p, q] = await chatUsers(server, 2);
    await sendText(p, directRoom(p, q), 'uno');
    const cleared = waitFor(q.shared, 'chat_cleared');
    const res = await server.api(`/api/chat/private/${q.userId}?deleteForBoth=true`, { token: p.token, method: 'DELETE' });
    assert.equal(res.status, 200);
    await cleared;
    for (const [me, other] of [[p, q], [q, p]]) {
      const h = await server.api(`/api/chat/history/${other.userId}?limit=100&offset=0`, { token: me.token });
      assert.deepEqual(h.body.messages, []);
    }
  });
});

describe('durability', () => {
  test('a confirmed message survives kill -9 and a restart', async () => {
    const { mkdtemp } = await import('node:fs/promises');
    const { tmpdir } = await import('node:os');
    const path = await import('node:path');
    const dataDir = await mkdtemp(path.join(tmpdir(), 'zn-chat-crash-'));
    let server = await startServer({ dataDir });
    try {
      const [ana, bea] = await chatUsers(server, 2);
      const confirmed = waitFor(ana.socket, 'message_confirmed');
      ana.socket.emit('send_message', { message_id: 'temp-crash', content: 'sobrevivo', roomName: directRoom(ana, bea) });
      const { realMessage } = await confirmed;
      server.process.kill('SIGKILL');
      await server.stop();  // the sockets of the killed server stop reconnecting
      server = await startServer({ dataDir });
      const res = await server.api(`/api/chat/history/${ana.userId}?limit=100&offset=0`, { token: bea.token });
      assert.deepEqual(res.body.messages.map((m) => [m.message_id, m.content]), [[realMessage.message_id, 'sobrevivo']]);
    } finally {
      await server.stop();
      const { rm } = await import('node:fs/promises');
      await rm(dataDir, { recursive: true, force: true });
    }
  });
});

describe('media relay', () => {
  let server, ana, bea, cai;
  before(async () => {
    server = await startServer();
    [ana, bea, cai] = await chatUsers(server, 3);
  });
  after(async () => { await server?.stop(); });

  const preview = 'data:image/jpeg;base64,/9j/4AAQSkZJRgABAQ==';
  const item = (mediaId, type, bytes, extra = {}) => ({ file: Buffer.from(bytes), type, mediaId, lqPreview: preview, totalSize: 1, ...extra });
  const fetchTemp = (file, token) => fetch(`${server.base}/uploads/chat_temp/${file}`, { headers: token ? { Authorization: `Bearer ${token}` } : {} });

  test('an album becomes one message, one relayed event per item, and members-only temporary copies', async () => {
    const room = directRoom(ana, bea);
    const ids = [`media-${Date.now()}-1`, `media-${Date.now()}-2`, `media-${Date.now()}-3`];
    const items = [item(ids[0], 'IMAGE', 'jpeg-bytes-1'), item(ids[1], 'VIDEO', 'mp4-bytes-2'), item(ids[2], 'GIF', 'gif-bytes-3')];
    const got = [];
    const allThree = new Promise((resolve) => bea.shared.on('receive_media_relay', (e) => { got.push(e); if (got.length === 3) resolve(); }));
    const confirmed = waitFor(ana.socket, 'media_confirmed');
    const ack = await ana.socket.emitWithAck('send_media_relay', {
      tempId: 'temp-grid-1', roomName: room, sender_id: cai.userId, receiver_id: bea.userId, isNew: true, isGrid: true,
      parent_message_id: null, parent_username: null, items,
    });
    assert.equal(ack.success, true, JSON.stringify(ack));
    const { tempId, realMessage } = await confirmed;
    assert.equal(tempId, 'temp-grid-1');
    assert.equal(realMessage.sender_id, ana.userId);
    const expected = '[MEDIA_GRID:' + [[ids[0], 'IMAGE', 12], [ids[1], 'VIDEO', 11], [ids[2], 'GIF', 11]]
      .map(([id, type, size]) => `${id}_P_${type}_P_${preview}_P_${size}`).join('_I_') + ']';
    assert.equal(realMessage.content, expected);
    await allThree;
    for (const [i, e] of got.entries()) {
      assert.equal(e.mediaId, ids[i]);
      assert.equal(Buffer.from(e.file).toString(), ['jpeg-bytes-1', 'mp4-bytes-2', 'gif-bytes-3'][i]);
      assert.equal(e.message_id, realMessage.message_id);
      assert.equal(e.fullGridContent, expected);
      assert.equal(e.isNew, true);
      assert.equal(e.sender_id, ana.userId);
      assert.equal(e.username, ana.username);
    }
    await settle(ana.socket, ana.shared, cai.shared);
    assert.deepEqual(eventsOf(ana.shared, 'receive_media_relay').map((e) => e.mediaId), ids, 'the sender\'s other sockets too');
    assert.equal(eventsOf(ana.socket, 'receive_media_relay').length, 0, 'the emitting socket already has the files');
    assert.equal(eventsOf(cai.shared, 'receive_media_relay').length, 0);

    const copies = [[`${ids[0]}.jpg`, 'jpeg-bytes-1'], [`${ids[1]}.mp4`, 'mp4-bytes-2'], [`${ids[2]}.jpg`, 'gif-bytes-3'], [`${ids[2]}.gif`, 'gif-bytes-3']];
    for (const [file, body] of copies) {
      const res = await fetchTemp(file, bea.token);
      assert.equal(res.status, 200, file);
      assert.equal(await res.text(), body);
    }
    assert.equal((await fetchTemp(`${ids[0]}.jpg`)).status, 401, 'the copy needs the bearer token');
    assert.equal((await fetchTemp(`${ids[0]}.jpg`, cai.token)).status, 404, 'and a member of the conversation');
    assert.equal((await fetchTemp(`${ids[0]}.mp4`, bea.token)).status, 404, 'only the extensions of its type');
    const gallery = await server.api(`/api/chat/media/private/${ana.userId}`, { token: bea.token });
    assert.deepEqual(gallery.body.media.filter((m) => ids.includes(m.id)).map((m) => [m.id, m.type, m.lq]).sort(),
      [[ids[0], 'IMAGE', preview], [ids[1], 'VIDEO', preview], [ids[2], 'GIF', preview]].sort());
    assert.deepEqual((await server.api(`/api/chat/media/private/${ana.userId}`, { token: cai.token })).body.media, [], 'another pair shares nothing');
  });

  test('a voice note gets the voice content; a re-send goes to the requester only', async () => {
    const room = directRoom(ana, bea);
    const audioId = `audio-${Date.now()}`;
    const confirmed = waitFor(ana.socket, 'media_confirmed');
    await ana.socket.emitWithAck('send_media_relay', {
      tempId: 'temp-v', roomName: room, sender_id: ana.userId, receiver_id: bea.userId, isNew: true,
      items: [{ file: Buffer.from('RIFF-wav'), type: 'AUDIO', mediaId: audioId, totalSize: 8, duration: '0:07' }],
    });
    assert.equal((await confirmed).realMessage.content, `[AUDIO_V1:${audioId}_P_0:07_P_8]`);
    assert.equal((await fetchTemp(`${audioId}.wav`, bea.token)).status, 200);

    // Bea misses the file: her request reaches Ana's running client, whose answer reaches Bea alone.
    const incoming = waitFor(ana.shared, 'media_request_incoming');
    const routed = await bea.shared.emitWithAck('request_media_relay', { mediaId: audioId, targetUserId: null, requesterId: cai.userId, roomName: room });
    assert.equal(routed.success, true);
    assert.deepEqual(await incoming, { mediaId: audioId, requesterId: bea.userId, roomName: room, lqPreview: '' });
    const resent = waitFor(bea.shared, 'receive_media_relay', (e) => e.mediaId === audioId && e.isNew === false);
    const ack = await ana.shared.emitWithAck('send_media_relay', {
      roomName: room, sender_id: ana.userId, receiver_id: bea.userId, isNew: false, isGrid: false,
      items: [{ file: Buffer.from('RIFF-wav'), type: 'IMAGE', mediaId: audioId, lqPreview: '', totalSize: 8 }],
    });
    assert.equal(ack.success, true, JSON.stringify(ack));
    assert.equal(Buffer.from((await resent).file).toString(), 'RIFF-wav');
    await settle(ana.socket, ana.shared, bea.socket);
    const history = await server.api(`/api/chat/history/${bea.userId}?limit=5&offset=0`, { token: ana.token });
    assert.equal(history.body.messages.at(-1).content, `[AUDIO_V1:${audioId}_P_0:07_P_8]`, 'a re-send creates no message');
    assert.equal(eventsOf(ana.shared, 'receive_media_relay').filter((e) => e.isNew === false).length, 0);

    const foreign = await cai.shared.emitWithAck('request_media_relay', { mediaId: audioId, targetUserId: ana.userId, roomName: room });
    assert.equal(foreign.success, false, 'outsiders cannot ask for a conversation\'s files');
  });

  test('refused relays: too many files, bad ids, a media id of another conversation', async () => {
    const room = directRoom(ana, bea);
    const many = Array.from({ length: 11 }, (_, i) => item(`media-x-${i}`, 'IMAGE', 'b'));
    const taken = `media-${Date.now()}-taken`;
    await ana.socket.emitWithAck('send_media_relay', { tempId: 'ok', roomName: room, isNew: true, isGrid: true, items: [item(taken, 'IMAGE', 'orig')] });
    const cases = [
      ['eleven files', ana, { roomName: room, items: many }, 'TOO_MANY_FILES'],
      ['a path in the id', ana, { roomName: room, items: [item('../../etc/passwd', 'IMAGE', 'b')] }, 'INVALID_ITEM'],
      ['an unknown type', ana, { roomName: room, items: [item('media-1-1', 'EXE', 'b')] }, 'INVALID_ITEM'],
      ['a separator in the preview', ana, { roomName: room, items: [item('media-1-2', 'IMAGE', 'b', { lqPreview: 'data:image/jpeg;base64,a_P_b' })] }, 'INVALID_ITEM'],
      ['no bytes', ana, { roomName: room, items: [{ type: 'IMAGE', mediaId: 'media-1-3' }] }, 'INVALID_ITEM'],
      ['someone else\'s media id', cai, { roomName: directRoom(cai, bea), items: [item(taken, 'IMAGE', 'fake')] }, 'MEDIA_ID_TAKEN'],
      ['not a participant', cai, { roomName: room, items: [item('media-1-4', 'IMAGE', 'b')] }, 'NOT_PARTICIPANT'],
    ];
    for (const [name, user, payload, code] of cases) {
      const ack = await user.socket.emitWithAck('send_media_relay', { tempId: name, isNew: true, isGrid: true, ...payload });
      assert.equal(ack.code, code, name);
    }
    const res = await fetchTemp(`${taken}.jpg`, bea.token);
    assert.equal(await res.text(), 'orig', 'the refused relay did not overwrite the copy');
  });
});
