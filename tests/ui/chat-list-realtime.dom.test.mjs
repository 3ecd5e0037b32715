// Live updates of the chat list in a DOM, through the realtime handlers on a stand-in connection:
// new messages and media, mentions, read marks, typing, reactions, group changes, kicks, and the
// edge cases (missing rows reload, archived rows ignore events, typing gives way to messages).
import { test, describe, before, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { installDom } from './helpers/dom.mjs';
import { useListLanguage } from './chat-list-support.mjs';

installDom({ url: 'http://zephyrnest.test/chat_list.html' });
const { createListView } = await import('../../shared/js/modules/chatList/listView.js');
const { attachRealtime, LIST_EVENTS } = await import('../../shared/js/modules/chatList/realtime.js');

const ME = 7;
const old = new Date(Date.now() - 3 * 3600_000).toISOString();
const direct = (id, fields = {}) => ({
  user_id: id, username: `U${id}`, profile_pic_url: '', last_message_id: 100 + id, last_message_content: `viejo ${id}`,
  last_message_at: old, last_message_sender_id: id, unread_count: 0, is_active: true, ...fields,
});
const group = (id, fields = {}) => ({
  group_id: id, group_name: `G${id}`, group_photo: '', last_message_id: 500 + id, last_message_content: 'viejo',
  last_message_at: old, last_message_sender_id: 3, last_msg_username: 'Cai', unread_count: 0, is_active: true,
  group_readers: [], my_role_ids: [11], ...fields,
});

let view;
let container;
let reloads;
const listeners = new Map();
const socket = { on: (event, fn) => listeners.set(event, fn) };
const emit = (event, payload) => listeners.get(event)(payload);

function setup(entries) {
  document.body.innerHTML = '<nav id="list"></nav>';
  container = document.getElementById('list');
  view = createListView(container, { myId: ME });
  view.replace(entries);
  reloads = 0;
  listeners.clear();
  attachRealtime(socket, { view, reload: () => { reloads += 1; }, myId: ME });
}

const row = (id) => document.getElementById(id);
const order = () => [...container.children].map((c) => c.id);
const shown = (r, part) => {
  const node = r.querySelector(`[data-part="${part}"]`);
  return node.hidden ? null : node.textContent;
};
const preview = (r) => [shown(r, 'prefix'), r.querySelector('[data-part="snippet"]').textContent];
let seq = 1000;
const message = (fields) => ({ message_id: ++seq, content: 'hola', created_at: new Date().toISOString(), ...fields });

before(() => useListLanguage('es'));
beforeEach(() => setup([direct(1), direct(2), group(4), group(5, { is_active: false })]));

test('every listed event has a handler on the connection', () => {
  assert.deepEqual([...listeners.keys()].sort(), [...LIST_EVENTS].sort());
});

describe('receive_message', () => {
  test("a partner's message: top, unread, counter, preview, time \"Ahora\", highlight, last sender and id", () => {
    emit('receive_message', message({ sender_id: 2, receiver_id: ME, roomName: '2-7', content: 'qué tal' }));
    const r = row('convo-user-2');
    assert.equal(order()[0], 'convo-user-2');
    assert.ok(r.classList.contains('unread') && r.classList.contains('just-arrived'));
    assert.equal(shown(r, 'unread'), '1');
    assert.deepEqual(preview(r), [null, 'qué tal']);
    assert.equal(shown(r, 'time'), 'Ahora');
    assert.deepEqual([r.dataset.lastSender, r.dataset.lastMessageId], ['2', String(seq)]);
    assert.equal(r.getAttribute('href'), `chat.html?userId=2&scrollTo=${seq}`);
    emit('receive_message', message({ sender_id: 2, receiver_id: ME, roomName: '2-7' }));
    assert.equal(shown(r, 'unread'), '2');
  });

  test('an own message goes to the receiver row with "Tú: ", no counter, and clears the seen mark', () => {
    setup([direct(1), direct(2, { last_message_sender_id: ME, last_message_read: true })]);
    assert.ok(row('convo-user-2').classList.contains('is-seen'));
    emit('receive_message', message({ sender_id: ME, receiver_id: 2, roomName: '2-7', content: 'yo' }));
    const r = row('convo-user-2');
    assert.deepEqual(preview(r), ['Tú: ', 'yo']);
    assert.equal(shown(r, 'unread'), null);
    assert.equal(r.classList.contains('is-seen'), false);
    assert.equal(r.querySelector('.read-marks').hidden, true);
    assert.equal(r.classList.contains('just-arrived'), false);
  });

  test('an own message without receiver_id finds the partner from the room name', () => {
    emit('receive_message', message({ sender_id: ME, roomName: '1-7', content: 'yo' }));
    assert.equal(order()[0], 'convo-user-1');
  });

  const groupCases = [
    ['author prefix in groups', { sender_id: 3, username: 'Cai', content: 'hey' }, ['Cai: ', 'hey']],
    ['a live "¡Grupo creado!" notice has no author prefix', { sender_id: 3, username: 'Cai', content: '¡Grupo creado! 🎉' }, [null, '¡Grupo creado! 🎉']],
    ['own group message', { sender_id: ME, username: 'Yo', content: 'yo' }, ['Tú: ', 'yo']],
  ];
  for (const [name, fields, want] of groupCases) {
    test(name, () => {
      emit('receive_message', message({ group_id: 4, roomName: 'group_4', ...fields }));
      assert.deepEqual(preview(row('convo-group-4')), want);
      assert.equal(order()[0], 'convo-group-4');
    });
  }

  const mentionCases = [
    ['a direct mention of oneself', { content: `[M:${ME}:Yo] mira` }, true],
    ['a mention of all', { content: '[M:all:Todos] hola' }, true],
    ['a mention of one of the own roles in the group', { content: '[R:11:Mods:#f00] ojo' }, true],
    ['a mention of another role', { content: '[R:12:Otros] ojo' }, false],
    ['an answer to an own message', { content: 'sí', parent_author_id: ME }, true],
    ['a mention of someone else', { content: '[M:3:Cai] hola' }, false],
    ['own message mentioning all', { content: '[M:all:Todos]', sender_id: ME }, false],
  ];
  for (const [name, fields, want] of mentionCases) {
    test(`mention badge: ${name} → ${want}`, () => {
      emit('receive_message', message({ group_id: 4, roomName: 'group_4', sender_id: 3, username: 'Cai', ...fields }));
      assert.equal(shown(row('convo-group-4'), 'mention') === '@', want);
    });
  }

  test('a message from a partner without a row reloads the list; nothing else changes', () => {
    const before = order();
    emit('receive_message', message({ sender_id: 9, receiver_id: ME, roomName: '7-9' }));
    assert.equal(reloads, 1);
    assert.deepEqual(order(), before);
  });

  test('an archived group row ignores messages', () => {
    const r = row('convo-group-5');
    const before = preview(r);
    emit('receive_message', message({ group_id: 5, roomName: 'group_5', sender_id: 3, content: 'nuevo' }));
    assert.deepEqual(preview(r), before);
    assert.equal(shown(r, 'unread'), null);
    assert.equal(reloads, 0);
    assert.notEqual(order()[0], 'convo-group-5');
  });
});

describe('receive_media_relay', () => {
  test('a new voice note and a new photo show their previews; re-sends are ignored', () => {
    emit('receive_media_relay', { isNew: true, type: 'AUDIO', duration: '0:09', sender_id: 1, message_id: 77, roomName: '1-7' });
    assert.equal(preview(row('convo-user-1'))[1], 'Mensaje de voz (0:09)');
    emit('receive_media_relay', { isNew: true, type: 'IMAGE', lqPreview: 'data:image/jpeg;base64,AAAA', sender_id: 2, message_id: 78, roomName: '2-7' });
    const r = row('convo-user-2');
    assert.equal(preview(r)[1], 'Imagen');
    assert.equal(r.querySelector('img.snippet-thumb').getAttribute('src'), 'data:image/jpeg;base64,AAAA');
    emit('receive_media_relay', { isNew: false, type: 'IMAGE', sender_id: 1, message_id: 79, roomName: '1-7' });
    assert.equal(order()[0], 'convo-user-2');
  });

  test('the items of one album count as one unread message', () => {
    for (const mediaId of ['a', 'b', 'c']) {
      emit('receive_media_relay', { isNew: true, type: 'IMAGE', mediaId, sender_id: 3, username: 'Cai', group_id: 4, message_id: 90, roomName: 'group_4' });
    }
    assert.equal(shown(row('convo-group-4'), 'unread'), '1');
  });
});

describe('read marks', () => {
  test("messages_read_update by the partner marks an own last message seen and drops the counter", () => {
    setup([direct(2, { last_message_sender_id: ME, last_message_id: 50, unread_count: 0 }), direct(3, { last_message_id: 60, unread_count: 2 })]);
    emit('messages_read_update', { readerId: 2, readerAvatar: '/uploads/a.png', lastReadId: 49, roomName: '2-7' });
    assert.equal(row('convo-user-2').classList.contains('is-seen'), false, 'an older position is not a read of the last message');
    emit('messages_read_update', { readerId: 2, readerAvatar: '/uploads/a.png', lastReadId: 50, roomName: '2-7' });
    const r = row('convo-user-2');
    assert.ok(r.classList.contains('is-seen'));
    assert.match(r.querySelector('.read-marks img').src, /\/uploads\/a\.png$/);
    emit('messages_read_update', { readerId: 3, readerAvatar: '', lastReadId: 60, roomName: '3-7' });
    assert.equal(row('convo-user-3').classList.contains('is-seen'), false, "the partner's own message is not marked seen");
  });

  test('messages_read_update by oneself drops the unread mark and counter of that conversation', () => {
    setup([direct(3, { unread_count: 2 })]);
    emit('messages_read_update', { readerId: ME, readerAvatar: '', lastReadId: 103, roomName: '3-7' });
    const r = row('convo-user-3');
    assert.equal(shown(r, 'unread'), null);
    assert.equal(r.classList.contains('unread'), false);
  });

  test('group_read_update keeps readers at or past the last message, at most four plus "+", and keeps the counter', () => {
    setup([group(4, { last_message_id: 10, last_message_sender_id: ME, unread_count: 3 })]);
    const reads = [
      { readerId: 20, readerAvatar: '', lastReadId: 10 }, { readerId: 21, readerAvatar: '', last_read_message_id: 12 },
      { readerId: 22, readerAvatar: '', lastReadId: 9 }, { readerId: ME, readerAvatar: '', lastReadId: 10 },
    ];
    emit('group_read_update', { group_id: 4, reads });
    const marks = () => [...row('convo-group-4').querySelector('.read-marks').children].map((c) => c.classList[0]);
    assert.deepEqual(marks(), ['read-avatar', 'read-avatar']);
    emit('group_read_update', { group_id: 4, reads: [20, 21, 23, 24, 25].map((id) => ({ readerId: id, lastReadId: 11 })) });
    assert.deepEqual(marks(), ['read-more', 'read-avatar', 'read-avatar', 'read-avatar', 'read-avatar']);
    assert.equal(shown(row('convo-group-4'), 'unread'), '3');
  });

  test('group_read_confirmed_locally drops the unread mark and counter', () => {
    setup([group(4, { unread_count: 5 })]);
    emit('group_read_confirmed_locally', { group_id: 4 });
    assert.equal(shown(row('convo-group-4'), 'unread'), null);
    assert.equal(row('convo-group-4').classList.contains('unread'), false);
  });
});

describe('typing', () => {
  const typing = (fields) => emit('user_typing_update', { username: 'Bea', isTyping: true, ...fields });

  test('direct: "Escribiendo..." with the prefix hidden, then the saved preview comes back', () => {
    setup([direct(2, { last_message_sender_id: ME, last_message_content: 'mío' })]);
    const r = row('convo-user-2');
    typing({ userId: 2 });
    assert.deepEqual(preview(r), [null, 'Escribiendo...']);
    assert.ok(r.classList.contains('is-typing-active'));
    typing({ userId: 2 });
    typing({ userId: 2, isTyping: false });
    assert.deepEqual(preview(r), ['Tú: ', 'mío']);
    assert.equal(r.classList.contains('is-typing-active'), false);
  });

  test('group: one name, then a count, then back to one, then the saved preview', () => {
    const r = row('convo-group-4');
    typing({ userId: 3, username: 'Cai', group_id: 4 });
    assert.equal(preview(r)[1], 'Cai está escribiendo...');
    typing({ userId: 8, username: 'Dan', group_id: 4 });
    assert.equal(preview(r)[1], '2 usuarios están escribiendo...');
    typing({ userId: 3, group_id: 4, isTyping: false });
    assert.equal(preview(r)[1], 'Dan está escribiendo...');
    typing({ userId: 8, group_id: 4, isTyping: false });
    assert.deepEqual(preview(r), ['Cai: ', 'viejo']);
  });

  test('a message replaces the typing line with its own preview, and a later stop keeps it', () => {
    const r = row('convo-user-2');
    typing({ userId: 2 });
    emit('receive_message', message({ sender_id: 2, receiver_id: ME, roomName: '2-7', content: 'ya llegó' }));
    assert.deepEqual(preview(r), [null, 'ya llegó']);
    assert.equal(r.classList.contains('is-typing-active'), false);
    typing({ userId: 2, isTyping: false });
    assert.deepEqual(preview(r), [null, 'ya llegó']);
  });

  test('a list refresh while someone types keeps the typing line and restores the fresh preview', () => {
    const r = row('convo-user-2');
    typing({ userId: 2 });
    view.replace([direct(2, { last_message_content: 'fresco' })]);
    assert.equal(preview(r)[1], 'Escribiendo...');
    typing({ userId: 2, isTyping: false });
    assert.equal(preview(r)[1], 'fresco');
  });

  test('own typing and archived rows are ignored', () => {
    typing({ userId: ME });
    typing({ userId: 3, group_id: 5 });
    assert.equal(container.querySelectorAll('.is-typing-active').length, 0);
  });
});

describe('receive_reaction', () => {
  const react = (fields) => emit('receive_reaction', { messageId: 1, emoji: '🔥', messageText: 'mi mensaje', ...fields });

  test('a group member reacting to an own message: reaction line, no prefix, "Ahora", top, highlight', () => {
    react({ isGroup: true, groupId: 4, senderIdOfMsg: ME, reactorId: 3, reactorName: 'Cai' });
    const r = row('convo-group-4');
    assert.deepEqual(preview(r), [null, 'Cai reaccionó 🔥 a: "mi mensaje"']);
    assert.equal(shown(r, 'time'), 'Ahora');
    assert.equal(order()[0], 'convo-group-4');
    assert.ok(r.classList.contains('just-arrived'));
  });

  test("a reaction by another member to someone else's message does not change the group row", () => {
    const before = [order(), preview(row('convo-group-4'))];
    react({ isGroup: true, groupId: 4, senderIdOfMsg: 3, reactorId: 8, reactorName: 'Dan' });
    assert.deepEqual([order(), preview(row('convo-group-4'))], before);
  });

  const directCases = [
    ['the partner reacts to an own message', { senderIdOfMsg: ME, msgReceiverId: 2, reactorId: 2, reactorName: 'U2' }, 'convo-user-2'],
    ["oneself reacting to the partner's message", { senderIdOfMsg: 2, msgReceiverId: ME, reactorId: ME, reactorName: 'Yo' }, 'convo-user-2'],
    ['oneself reacting to an own message', { senderIdOfMsg: ME, msgReceiverId: 1, reactorId: ME, reactorName: 'Yo' }, 'convo-user-1'],
  ];
  for (const [name, fields, want] of directCases) {
    test(`direct: ${name} → ${want}`, () => {
      react({ isGroup: false, groupId: null, ...fields });
      assert.equal(order()[0], want);
      assert.match(preview(row(want))[1], /^Reaccionó 🔥 a: "mi mensaje"$/);
    });
  }
});

describe('group changes', () => {
  test('group_details_updated: new name and picture; a default-group path gives the silhouette', () => {
    emit('group_details_updated', { groupId: 4, name: 'Nuevo', photoUrl: '/uploads/groups/g.png' });
    const r = row('convo-group-4');
    assert.equal(r.querySelector('.chat-row-name').textContent, 'Nuevo');
    assert.match(r.querySelector('img.chat-list-avatar').src, /\/uploads\/groups\/g\.png$/);
    emit('group_details_updated', { groupId: 4, name: 'Nuevo', photoUrl: '/uploads/groups/default-group.png' });
    assert.match(r.querySelector('img.chat-list-avatar').src, /^data:image\/svg/);
    assert.ok(r.classList.contains('just-arrived'));
  });

  test('permissions_updated with isKicked for oneself archives the row and undoes its typing line', () => {
    const r = row('convo-group-4');
    emit('user_typing_update', { userId: 3, username: 'Cai', group_id: 4, isTyping: true });
    emit('permissions_updated', { userId: 8, groupId: 4, isKicked: true });
    assert.equal(r.classList.contains('is-archived'), false, 'someone else was kicked');
    emit('permissions_updated', { userId: ME, groupId: 4, isKicked: true });
    assert.ok(r.classList.contains('is-archived'));
    assert.deepEqual(preview(r), ['Cai: ', 'viejo']);
    emit('receive_message', message({ group_id: 4, roomName: 'group_4', sender_id: 3, content: 'tras la expulsión' }));
    assert.deepEqual(preview(r), ['Cai: ', 'viejo']);
  });
});
