// The controller's modules in a DOM: live events with their ownership and duplicate rules,
// clearing, the local cache, the header status line, and every group permission state.
import { test, describe, before, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { installDom } from './helpers/dom.mjs';
import { fakeSocket } from './helpers/doubles.mjs';
import { useLanguage } from './chat-support.mjs';

installDom({ url: 'http://zephyrnest.test/chat.html?userId=2' });
const { createRenderer } = await import('../../shared/js/modules/chat/renderer.js');
const { createLazyMedia } = await import('../../shared/js/modules/chat/lazyMedia.js');
const { installLiveEvents } = await import('../../shared/js/modules/chat/controllers/liveEvents.js');
const { createChatState } = await import('../../shared/js/modules/chat/controllers/chatState.js');
const { createChatCache } = await import('../../shared/js/modules/chat/controllers/chatCache.js');
const { createChatInput } = await import('../../shared/js/modules/chat/controllers/chatInput.js');
const { createGroupPermissions } = await import('../../shared/js/modules/chat/controllers/groupPermissions.js');
const { createHeaderStatus, describeStatus, normaliseStatus } = await import('../../shared/js/modules/chat/headerStatus.js');

before(() => useLanguage('es'));


const PAGE = `
  <div id="messages"></div>
  <form id="form"><div id="box" contenteditable="true"></div><button id="send" type="submit"></button></form>
  <button id="mic"></button><button id="camera"></button><button id="emoji"></button><div id="banner" hidden></div>`;

function conversation({ kind = 'direct', partnerId = '2', groupId = null, nearBottom = true } = {}) {
  document.body.innerHTML = PAGE;
  localStorage.clear();
  const container = document.getElementById('messages');
  const roomName = kind === 'group' ? `group_${groupId}` : '2-7';
  const state = createChatState({ kind, roomName, partnerId: kind === 'group' ? null : partnerId, groupId });
  const cache = createChatCache(state, 7);
  const toasts = [];
  const unread = [];
  const deps = { state, myId: 7, container, cache, showToast: (m) => toasts.push(m), hooks: {} };
  deps.renderer = createRenderer({ container, state, myId: 7, lazy: createLazyMedia(container), hooks: {}, cacheRecord: (r) => cache.add(r), isNearBottom: () => nearBottom });
  deps.scroll = { isNearBottom: () => nearBottom, incrementUnread: () => unread.push(1) };
  deps.input = createChatInput(
    { form: document.getElementById('form'), box: document.getElementById('box'), sendButton: document.getElementById('send'), micButton: document.getElementById('mic') },
    { hooks: {}, submitText: () => {}, sendFiles: () => {} },
  );
  deps.deletion = { removeMessageFromDOM: () => {} };
  const socket = fakeSocket();
  installLiveEvents(socket, deps);
  return { ...deps, socket, toasts, unread };
}

const message = (fields) => ({ message_id: 1, sender_id: 2, group_id: null, content: 'hola', created_at: '2025-06-04T10:00:00Z', ...fields });
const ids = (c) => [...c.container.querySelectorAll('.message-bubble')].map((b) => b.id);

describe('live messages', () => {
  const cases = [
    ['from the partner', {}, message({ message_id: 5 }), ['msg-5']],
    ['own messages come from the sending path', {}, message({ sender_id: 7 }), []],
    ["another user's message", {}, message({ sender_id: 3 }), []],
    ["a group message of the partner on the direct page", {}, message({ group_id: 9 }), []],
    ['a message of this group', { kind: 'group', groupId: '9' }, message({ message_id: 6, sender_id: 3, group_id: 9 }), ['msg-6']],
    ['a message of another group', { kind: 'group', groupId: '9' }, message({ sender_id: 3, group_id: 8 }), []],
    ['a direct message on a group page', { kind: 'group', groupId: '9' }, message({ sender_id: 3 }), []],
  ];
  for (const [name, opts, payload, expected] of cases) {
    test(name, () => {
      const c = conversation(opts);
      c.socket.fire('receive_message', payload);
      assert.deepEqual(ids(c), expected);
    });
  }

  test('a repeated id is drawn once, and a removed member sees nothing new', () => {
    const c = conversation({ kind: 'group', groupId: '9' });
    c.socket.fire('receive_message', message({ message_id: 8, sender_id: 3, group_id: 9 }));
    c.socket.fire('receive_message', message({ message_id: 8, sender_id: 3, group_id: 9, content: 'otra vez' }));
    c.state.isKicked = true;
    c.socket.fire('receive_message', message({ message_id: 9, sender_id: 3, group_id: 9 }));
    assert.deepEqual(ids(c), ['msg-8']);
  });

  test('reading older messages: the count rises and received messages join the cache as read', () => {
    const c = conversation({ nearBottom: false });
    c.socket.fire('receive_message', message({ message_id: 11 }));
    c.socket.fire('receive_message', message({ message_id: 12 }));
    assert.equal(c.unread.length, 2);
    const cached = JSON.parse(localStorage.getItem('chat_cache_7_2'));
    assert.deepEqual(cached.map((r) => [r.message_id, r.is_read]), [[11, true], [12, true]]);
  });

  test('a refused message is marked and its reason shown', () => {
    const c = conversation();
    c.renderer.appendMessage({ message_id: 'temp-5', sender_id: 7, content: 'x', created_at: '2025-06-04T10:00:00Z' }, false);
    c.socket.fire('message_rejected', { tempId: 'temp-5', message: 'No participas en esta conversación.' });
    const bubble = document.getElementById('msg-temp-5');
    assert.ok(bubble.classList.contains('is-failed') && !bubble.classList.contains('pending'));
    assert.deepEqual(c.toasts, ['No participas en esta conversación.']);
  });

  test('a cleared conversation empties the list, forgets its cache and closes the input', () => {
    const c = conversation();
    c.socket.fire('receive_message', message({ message_id: 20 }));
    localStorage.setItem('chat_cache_2-7', '[]');
    c.socket.fire('chat_cleared');
    assert.equal(c.container.textContent, 'Conversación eliminada');
    assert.equal(localStorage.getItem('chat_cache_7_2'), null);
    assert.equal(localStorage.getItem('chat_cache_2-7'), null);
    assert.deepEqual(c.toasts, ['El otro usuario ha eliminado la conversación.']);
    const box = document.getElementById('box');
    assert.equal(box.contentEditable, 'false');
    assert.equal(box.dataset.placeholder, 'Chat no disponible');
  });
});

describe('the local cache', () => {
  test('at most 200 records, no repeats, no temporary ids; a reload rewrites the last 100 drawn', () => {
    const c = conversation();
    for (let i = 1; i <= 210; i++) c.cache.add(message({ message_id: i, is_read: false }));
    c.cache.add(message({ message_id: 210 }));
    c.cache.add(message({ message_id: 'temp-1' }));
    let cached = c.cache.read();
    assert.equal(cached.length, 200);
    assert.deepEqual([cached[0].message_id, cached.at(-1).message_id], [11, 210]);
    for (let i = 1; i <= 120; i++) c.renderer.appendMessage(message({ message_id: 1000 + i }), false);
    c.renderer.appendMessage(message({ message_id: 'temp-9', sender_id: 7 }), false);
    c.cache.rewriteFrom(c.container);
    cached = c.cache.read();
    assert.equal(cached.length, 100);
    assert.deepEqual([cached[0].message_id, cached.at(-1).message_id], [1021, 1120]);
  });

  test('groups and match rooms keep no cache', () => {
    const c = conversation({ kind: 'group', groupId: '9' });
    c.cache.add(message({ message_id: 1, group_id: 9 }));
    assert.equal(Object.keys(localStorage).length, 0);
  });
});

describe('header status', () => {
  const now = Date.now();
  const cases = [
    [{ is_online: true, last_played_game: 'Valorant' }, { text: 'Jugando a Valorant', state: 'playing' }],
    [{ isOnline: true, currentApp: null }, { text: 'En línea', state: 'online' }],
    [{ is_online: false, last_seen_at: new Date(now - 5 * 60000).toISOString() }, { text: 'hace 5 min', state: 'offline' }],
    [{ isOnline: false }, { text: 'Desconectado', state: 'offline' }],
  ];
  for (const [status, expected] of cases) {
    test(expected.text, () => {
      const { text, state } = describeStatus(normaliseStatus(status));
      assert.deepEqual({ text, state }, expected);
    });
  }

  test('typing shows "Escribiendo..." and returns to the last known status', () => {
    const text = document.createElement('span');
    const dot = document.createElement('span');
    const header = createHeaderStatus({ statusText: text, statusDot: dot });
    header.updateHeaderStatus({ isOnline: true });
    header.updateHeaderStatus({ isTyping: true }, true);
    assert.equal(text.textContent, 'Escribiendo...');
    header.updateHeaderStatus({ isOnline: false, lastSeenAt: new Date().toISOString() });
    assert.equal(text.textContent, 'Escribiendo...', 'a status change while typing waits');
    header.updateHeaderStatus({ isTyping: false }, true);
    assert.equal(text.textContent, 'Recientemente');
    assert.equal(dot.className, 'status-dot offline');
  });
});

describe('group permissions', () => {
  let c;
  let perms;
  let tabs;
  beforeEach(() => {
    c = conversation({ kind: 'group', groupId: '9' });
    tabs = null;
    perms = createGroupPermissions(
      { page: document.body, banner: document.getElementById('banner'), micButton: document.getElementById('mic'), cameraButton: document.getElementById('camera'), emojiButton: document.getElementById('emoji') },
      { state: c.state, input: c.input, mentions: { updateMentionButtonUI: () => {} }, hooks: { applyPickerTabs: (t) => { tabs = t; }, clearTypingIndicator: () => {} }, showToast: () => {} },
    );
  });
  const all = { can_send_messages: true, can_use_emojis: true, can_send_photos: true, can_send_voice: true, can_use_stickers: true, can_use_music: true };
  const box = () => document.getElementById('box');
  const hidden = (id) => document.getElementById(id).hidden;

  const cases = [
    ['removed', { is_kicked: true }, 'kicked', { editable: 'false', placeholder: 'Solo lectura: Ya no eres miembro.', banner: '🚫 Has abandonado o has sido expulsado', mic: true, camera: true, emoji: true }],
    ['archived', { is_guest: true }, 'archived', { editable: 'false', placeholder: 'Ya no eres miembro de este grupo.', banner: '📁 Historial Archivado (Solo lectura)', mic: true, camera: true, emoji: true }],
    ['emojis only', { ...all, can_send_messages: false }, 'member', { editable: 'true', placeholder: 'Solo Emojis permitidos', banner: null, camera: false, emoji: false }],
    ['no text, no emojis', { ...all, can_send_messages: false, can_use_emojis: false }, 'member', { editable: 'false', placeholder: 'Chat desactivado', banner: null }],
    ['no photos', { ...all, can_send_photos: false }, 'member', { editable: 'true', placeholder: 'Escribe un mensaje...', camera: true }],
    ['no stickers, music or emojis', { ...all, can_use_emojis: false, can_use_stickers: false, can_use_music: false }, 'member', { emoji: true }],
  ];
  for (const [name, permissions, outcome, expected] of cases) {
    test(name, () => {
      assert.equal(perms.apply({ permissions, my_role_ids: [3] }), outcome);
      if ('editable' in expected) assert.equal(box().contentEditable, expected.editable);
      if ('placeholder' in expected) assert.equal(box().dataset.placeholder, expected.placeholder);
      if ('banner' in expected) assert.equal(document.getElementById('banner').hidden ? null : document.getElementById('banner').textContent, expected.banner);
      for (const id of ['mic', 'camera', 'emoji']) if (id in expected) assert.equal(hidden(id), expected[id], id);
      assert.deepEqual(window.currentChatPermissions, permissions);
      assert.equal(localStorage.getItem('roles_group_9'), '[3]');
    });
  }

  test('picker tabs follow the rights; a member returning from removal gets microphone and emojis back', () => {
    perms.apply({ permissions: { ...all, can_use_music: false } });
    assert.deepEqual(tabs, { emojis: true, stickers: true, music: false });
    perms.apply({ permissions: { is_kicked: true } });
    assert.equal(hidden('emoji'), true);
    perms.apply({ permissions: all });
    assert.equal(hidden('mic'), false);
    assert.equal(hidden('emoji'), false);
    assert.equal(document.getElementById('banner').hidden, true);
  });

  test('without voice the send arrow stays, usable only with content', () => {
    perms.apply({ permissions: { ...all, can_send_voice: false } });
    const send = document.getElementById('send');
    assert.equal(hidden('mic'), true);
    assert.equal(send.hidden, false);
    assert.equal(send.disabled, true);
    c.input.box.insertText('hola');
    assert.equal(send.disabled, false);
    perms.apply({ permissions: all });
    assert.equal(hidden('mic'), true, 'with text in the box the arrow shows instead of the microphone');
    c.input.clear();
    assert.equal(hidden('mic'), false);
  });

  test('emojis-only members can only delete and move with the keyboard', () => {
    perms.apply({ permissions: { ...all, can_send_messages: false } });
    const press = (key) => box().dispatchEvent(new window.KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
    assert.equal(press('a'), false, 'letters are refused');
    assert.equal(press('Backspace'), true);
    assert.equal(press('ArrowLeft'), true);
  });
});

describe('drawing a history list', async () => {
  const { createHistory } = await import('../../shared/js/modules/chat/controllers/history.js');

  function history(kind = 'direct') {
    const c = conversation(kind === 'group' ? { kind, groupId: '9' } : {});
    const counts = [];
    const mentioned = [];
    const deps = {
      ...c,
      lazy: createLazyMedia(c.container),
      hooks: {},
      scroll: { setUnreadCount: (n) => counts.push(n), centre: () => {}, scrollToBottom: () => {} },
      mentions: { push: (id) => mentioned.push(String(id)), resetUnreadMentions: () => mentioned.splice(0), updateMentionButtonUI: () => {} },
    };
    return { ...c, counts, mentioned, history: createHistory(deps) };
  }
  const rows = (c) => [...c.container.children].map((n) => (n.classList.contains('message-bubble') ? n.id : n.className.split(' ')[0]));
  const day = (d, id, fields = {}) => message({ message_id: id, created_at: `2025-06-0${d}T10:00:${String(id).padStart(2, '0')}Z`, ...fields });

  test("direct: the partner's unread messages get the divider and the count", () => {
    const c = history();
    c.history.renderMessagesList([
      day(3, 1, { is_read: true }), day(4, 2, { is_read: false, content: '[M:7:Yo] mira' }), day(4, 3, { sender_id: 7, is_read: false }), day(4, 4, { is_read: false }),
    ], true);
    assert.deepEqual(rows(c), ['date-separator', 'msg-1', 'date-separator', 'unread-divider', 'msg-2', 'msg-3', 'msg-4']);
    assert.equal(c.container.querySelector('.unread-divider').textContent, '2 Mensajes nuevos');
    assert.deepEqual(c.counts, [2]);
    assert.deepEqual(c.mentioned, ['2']);
  });

  test('group: messages of others after the own read position are unread', () => {
    const c = history('group');
    c.history.renderMessagesList([day(4, 4, { group_id: 9 }), day(4, 5, { group_id: 9, sender_id: 7 }), day(4, 6, { group_id: 9 })], true, 4);
    assert.deepEqual(rows(c), ['date-separator', 'msg-4', 'msg-5', 'unread-divider', 'msg-6']);
    assert.equal(c.container.querySelector('.unread-divider').textContent, '1 Mensajes nuevos');
  });

  test('pending and live bubbles the fresh list lacks stay after it, without duplicates', () => {
    const c = history();
    c.renderer.appendMessage(day(4, 1), false);
    c.renderer.appendMessage(message({ message_id: 'temp-1', sender_id: 7, created_at: '2025-06-04T11:00:00Z' }), false);
    c.socket.fire('receive_message', day(4, 8));
    c.socket.fire('receive_message', day(4, 9));
    c.history.renderMessagesList([day(4, 1), day(4, 8)], true);
    assert.deepEqual(rows(c).filter((r) => r.startsWith('msg-')), ['msg-1', 'msg-8', 'msg-temp-1', 'msg-9']);
  });

  test('an empty answer leaves the list as it is', () => {
    const c = history();
    c.renderer.appendMessage(day(4, 1), false);
    c.history.renderMessagesList([], true);
    assert.deepEqual(rows(c), ['date-separator', 'msg-1']);
  });
});
