// The sending pipeline in a DOM: the message box (serialisation, paste, backspace, Enter), the
// text path with its pending bubble and confirmation, replies, the group permission filter,
// file limits, and the receiving side of the media relay.
import { test, describe, before, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { installDom } from './helpers/dom.mjs';
import { useLanguage } from './chat-support.mjs';

installDom({ url: 'http://zephyrnest.test/chat.html?userId=2' });
const { serializeBox, serializeBoxWithMentions, boxHasContent } = await import('../../shared/js/modules/chat/serializeInput.js');
const { createInputBox, pastedNodes } = await import('../../shared/js/modules/chat/inputBox.js');
const { createRenderer } = await import('../../shared/js/modules/chat/renderer.js');
const { createSender } = await import('../../shared/js/modules/chat/sender.js');
const { createComposer } = await import('../../shared/js/modules/chat/composer.js');
const { createReplyMode } = await import('../../shared/js/modules/chat/replyMode.js');
const { createRelay } = await import('../../shared/js/modules/chat/relay.js');
const { validateFiles, newTempId } = await import('../../shared/js/modules/chat/mediaPrep.js');
const { createLazyMedia } = await import('../../shared/js/modules/chat/lazyMedia.js');
const { getRecord } = await import('../../shared/js/modules/chat/render/record.js');
const { API_BASE_URL } = await import('../../shared/js/modules/api.js');

before(() => useLanguage('es'));

function box(html) {
  const node = document.createElement('div');
  node.contentEditable = 'true';
  node.innerHTML = html;
  document.body.append(node);
  return node;
}

describe('the message box as text', () => {
  const cases = [
    ['plain text', 'hola', 'hola'],
    ['emojis by file name, zero-width spaces gone', 'hi <img data-file="cat.webp">\u200B!', 'hi [E:cat.webp]!'],
    ['line breaks and blocks', 'a<br>b<div>c</div><div></div><p>d</p>', 'a\nb\nc\nd'],
    ['blank-line runs collapse', 'a<br><br><br>b', 'a\nb'],
    ['non-breaking spaces and trimming', '&nbsp; hola&nbsp;mundo \u200B', 'hola mundo'],
    ['mention chips read as their text', 'hey <span class="mention-chip" data-user-id="5" data-name="Ana">@Ana</span>', 'hey @Ana'],
  ];
  for (const [name, html, text] of cases) test(name, () => assert.equal(serializeBox(box(html)), text));

  test('group text keeps member and role mentions as tags', () => {
    const node = box('hey <span data-user-id="5" data-name="Ana">@Ana</span>&nbsp;y <span data-role-id="3" data-name="Mods">@Mods</span> <span data-user-id="all" data-name="Todos">@Todos</span> <img data-file="x.png">');
    assert.equal(serializeBoxWithMentions(node), 'hey [M:5:Ana] y [R:3:Mods:#8A2BE2] [M:all:Todos] [E:x.png]');
  });

  test('visible content: text or an emoji, not zero-width spaces or line breaks', () => {
    assert.equal(boxHasContent(box('\u200B<br>')), false);
    assert.equal(boxHasContent(box('<img data-file="a.png">')), true);
    assert.equal(boxHasContent(box(' x ')), true);
  });
});

describe('typing in the box', () => {
  let node;
  let api;
  let submitted;
  beforeEach(() => {
    document.body.innerHTML = '';
    node = box('');
    submitted = 0;
    api = createInputBox(node, { onSubmit: () => { submitted += 1; } });
  });
  const key = (k, extra = {}) => node.dispatchEvent(new window.KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true, ...extra }));

  test('pasting "hi [E:cat.webp]" inserts the text, an emoji image and a zero-width space', () => {
    const nodes = pastedNodes('hi [E:cat.webp]');
    assert.equal(nodes.length, 3);
    assert.equal(nodes[0].nodeValue, 'hi ');
    assert.equal(nodes[1].tagName, 'IMG');
    assert.equal(nodes[1].dataset.file, 'cat.webp');
    assert.equal(nodes[1].getAttribute('src'), `${API_BASE_URL}/uploads/emojis/cat.webp`);
    assert.equal(nodes[2].nodeValue, '\u200B');
    assert.equal(pastedNodes('[E:a.lottie]')[0].tagName, 'DOTLOTTIE-PLAYER');
  });

  test('a paste event keeps only plain text and leaves the cursor after it', () => {
    node.focus();
    const event = new window.Event('paste', { bubbles: true, cancelable: true });
    event.clipboardData = { getData: (type) => (type === 'text/plain' ? 'hi [E:cat.webp]' : '<b>x</b>') };
    node.dispatchEvent(event);
    assert.equal(serializeBox(node), 'hi [E:cat.webp]');
    assert.equal(node.querySelector('b'), null);
    api.insertText('!');
    assert.equal(serializeBox(node), 'hi [E:cat.webp]!');
  });

  test('Enter submits, Shift+Enter does not', () => {
    key('Enter');
    key('Enter', { shiftKey: true });
    assert.equal(submitted, 1);
  });

  test('Backspace after an emoji removes the zero-width run and the emoji, emptying the box', () => {
    api.insertEmoji('cat.webp');
    assert.ok(node.querySelector('[data-file]'));
    key('Backspace');
    assert.equal(node.childNodes.length, 0);
  });

  test('Backspace after text and an emoji keeps the text', () => {
    api.insertText('hola ');
    api.insertEmoji('cat.webp');
    key('Backspace');
    assert.equal(serializeBox(node), 'hola');
  });
});

test('file limits: a 16 MB video among photos, and eleven photos', () => {
  const photo = { size: 1000, type: 'image/jpeg' };
  const big = validateFiles([photo, photo, photo, { size: 16 * 1024 * 1024, type: 'video/mp4' }]);
  assert.equal(big.title, 'Archivos muy pesados');
  assert.equal(big.text, 'Se seleccionaron 1 archivos que superan el límite de 15MB por archivo.\n\nPor favor, elige archivos más pequeños.');
  const many = validateFiles(Array(11).fill(photo));
  assert.deepEqual([many.title, many.text], ['Límite de archivos', 'Puedes enviar hasta 10 archivos a la vez.']);
  assert.deepEqual(validateFiles(Array(10).fill(photo)), { ok: true });
});

test('temporary ids never repeat on a page', () => {
  const ids = new Set(Array.from({ length: 50 }, () => newTempId()));
  assert.equal(ids.size, 50);
});

// A conversation with user 2, the signed-in user being 7, on a recording connection.
function conversation({ room = '2-7', groupId = null, partnerId = '2', connected = true } = {}) {
  document.body.innerHTML = `<div id="messages"></div><div id="bar" hidden><div class="a"></div><div class="s"></div><div class="t"></div></div><div id="box" contenteditable="true"></div>`;
  const emitted = [];
  const toasts = [];
  const cached = [];
  const state = { roomName: room, groupId, partnerId, currentReplyToId: null, replyAuthor: null, socket: { connected, emit: (...args) => emitted.push(args) } };
  const container = document.getElementById('messages');
  const renderer = createRenderer({ container, state, myId: 7, lazy: createLazyMedia(container), hooks: {}, cacheRecord: (r) => cached.push(r.message_id), isNearBottom: () => true });
  const bar = { root: document.getElementById('bar'), author: document.querySelector('#bar .a'), snippet: document.querySelector('#bar .s'), thumb: document.querySelector('#bar .t') };
  const replyMode = createReplyMode({ state, bar });
  const user = { userId: 7, username: 'Yo', profile_pic_url: '/uploads/me.png' };
  const sender = createSender({ state, user, renderer, replyMode, showToast: (m) => toasts.push(m), cacheRecord: (r) => cached.push(r.message_id) });
  const input = createInputBox(document.getElementById('box'));
  const composer = createComposer({ state, user, input, controller: sender, showToast: (m) => toasts.push(m) });
  return { state, emitted, toasts, cached, renderer, sender, composer, input, replyMode, container };
}

describe('the text path', () => {
  afterEach(() => {
    localStorage.clear();
    delete window.currentChatPermissions;
  });

  test('a message is emitted, drawn pending, and confirmed into the real message', () => {
    localStorage.setItem('active_bubble_theme', JSON.stringify({ sent_bg: '#111111' }));
    const c = conversation();
    const sent = c.composer.sendMessageToLogic('hola [E:cat.webp]');
    const [[event, payload]] = c.emitted;
    assert.equal(event, 'send_message');
    assert.match(payload.message_id, /^temp-\d+$/);
    assert.equal(payload.roomName, '2-7');
    assert.equal(payload.receiver_id, 2);
    assert.deepEqual(payload.bubble_theme, { sent_bg: '#111111' });
    assert.deepEqual(payload.emoji_pack, { name: null, emojis: [], isPrivate: false });
    const pending = document.getElementById(`msg-${sent.message_id}`);
    assert.ok(pending.classList.contains('pending'));
    assert.equal(pending.querySelector('.msg-time').textContent, '🕒');

    c.sender.handleMessageConfirmed({ tempId: sent.message_id, realMessage: { message_id: 91, sender_id: 7, content: 'hola [E:cat.webp]', created_at: '2025-06-04T10:00:00Z', emoji_pack: null } });
    const real = document.getElementById('msg-91');
    assert.equal(real, pending);
    assert.ok(!real.classList.contains('pending'));
    assert.notEqual(real.querySelector('.msg-time').textContent, '🕒');
    assert.deepEqual(getRecord(real).emoji_pack, { name: null, emojis: [], isPrivate: false });
    assert.deepEqual(c.cached, [91]);
  });

  test('a confirmation without its pending bubble changes nothing', () => {
    const c = conversation();
    const warnings = [];
    const warn = console.warn;
    console.warn = (...args) => warnings.push(args.join(' '));
    try {
      assert.equal(c.sender.handleMessageConfirmed({ tempId: 'temp-1', realMessage: { message_id: 5 } }), null);
    } finally {
      console.warn = warn;
    }
    assert.equal(c.container.children.length, 0);
    assert.ok(warnings.some((w) => w.startsWith('⚠️ No se encontró el elemento temporal para confirmar:')));
  });

  test('without a connection nothing is sent or drawn and the typed text stays', () => {
    const c = conversation({ connected: false });
    c.input.insertText('no me pierdas');
    c.composer.sendMessageToLogic('no me pierdas');
    assert.equal(c.emitted.length, 0);
    assert.equal(c.container.children.length, 0);
    assert.equal(serializeBox(c.input.element), 'no me pierdas');
    assert.deepEqual(c.toasts, ['Sin conexión: el mensaje no se envió.']);
  });

  test('an answer to a voice message quotes its shown duration and author', () => {
    const c = conversation();
    c.renderer.appendMessage({ message_id: 40, sender_id: 2, username: 'Ana', content: '[AUDIO_V1:audio-1_P_0:37_P_5000]', created_at: '2025-06-04T10:00:00Z', author_color: '#00ff00' }, false);
    c.replyMode.enterReplyMode(40, 'Ana', '[AUDIO_V1:audio-1_P_0:37_P_5000]', null, false, true, '#00ff00', 2, null);
    assert.equal(c.state.currentReplyToId, 40);
    assert.equal(document.querySelector('#bar .s').textContent, 'Mensaje de voz (0:37)');
    c.composer.sendMessageToLogic('sí');
    const [, payload] = c.emitted[0];
    assert.equal(payload.parent_message_id, 40);
    assert.equal(payload.parent_content, '[AUDIO_V1:REPLY_P_0:37]');
    assert.equal(payload.parent_username, 'Ana');
    assert.equal(payload.parent_author_id, 2);
    assert.equal(payload.parent_author_color, '#00ff00');
    assert.equal(c.state.currentReplyToId, null);
    assert.equal(document.getElementById('bar').hidden, true);
  });

  test('an answer to an own message names "Tú"', () => {
    const c = conversation();
    c.renderer.appendMessage({ message_id: 41, sender_id: 7, username: 'Yo', content: 'mío', created_at: '2025-06-04T10:00:00Z' }, false);
    c.replyMode.enterReplyMode(41, 'Tú', 'mío', null, false, false, null, 7, null);
    c.composer.sendMessageToLogic('ok');
    assert.equal(c.emitted[0][1].parent_username, 'Tú');
    assert.equal(c.emitted[0][1].parent_content, 'mío');
  });

  test('an emoji-only role sends the smiley of "hola 😊" and is told off for "hola"', () => {
    const c = conversation({ room: 'group_4', groupId: '4', partnerId: null });
    window.currentChatPermissions = { can_send_messages: false, can_use_emojis: true, can_use_stickers: true, can_use_music: true };
    c.input.insertText('hola 😊');
    c.composer.sendMessageToLogic('hola 😊');
    assert.equal(c.emitted.length, 1);
    assert.equal(c.emitted[0][1].content, '😊');
    assert.equal(c.emitted[0][1].group_id, 4);
    assert.equal(c.emitted[0][1].receiver_id, null);
    c.input.insertText('hola');
    c.composer.sendMessageToLogic('hola');
    assert.equal(c.emitted.length, 1);
    assert.deepEqual(c.toasts, ['Tu rol no permite enviar texto.']);
    assert.equal(c.input.hasContent(), false);
  });
});

describe('receiving relayed media', () => {
  const PREVIEW = 'data:image/jpeg;base64,AA';
  const grid = '[MEDIA_GRID:m1_P_IMAGE_P_' + PREVIEW + '_P_3_I_m2_P_IMAGE_P_' + PREVIEW + '_P_3]';
  const payload = (fields) => ({ file: new Uint8Array([1, 2, 3]).buffer, type: 'IMAGE', sender_id: 2, group_id: null, isNew: true, lqPreview: PREVIEW, message_id: 300, fullGridContent: grid, username: 'Ana', ...fields });

  function setup(opts) {
    const c = conversation(opts);
    const relay = createRelay({ state: c.state, myId: 7, appendMessage: (r, s) => c.renderer.appendMessage(r, s) });
    return { ...c, relay };
  }

  test('the first item of an album creates its message; the others fill it', async () => {
    const c = setup();
    const ready = [];
    window.addEventListener('mediaReady-m2', (e) => ready.push(e.detail.url), { once: true });
    await c.relay.handleReceive(payload({ mediaId: 'm1' }));
    await c.relay.handleReceive(payload({ mediaId: 'm2' }));
    const bubbles = c.container.querySelectorAll('.message-bubble');
    assert.equal(bubbles.length, 1);
    assert.equal(bubbles[0].id, 'msg-300');
    assert.equal(getRecord(bubbles[0]).content, grid);
    assert.equal(ready.length, 1);
    assert.match(ready[0], /^blob:/);
  });

  const ignored = [
    ['a group item on a direct page', { mediaId: 'g1', group_id: 9 }, {}],
    ['an item of another user', { mediaId: 'o1', sender_id: 3 }, {}],
    ['an item of another group', { mediaId: 'g2', sender_id: 3, group_id: 5 }, { room: 'group_4', groupId: '4', partnerId: null }],
  ];
  for (const [name, fields, opts] of ignored) {
    test(`${name} is ignored`, async () => {
      const c = setup(opts);
      await c.relay.handleReceive(payload(fields));
      assert.equal(c.container.children.length, 0);
    });
  }

  test('a voice note without content and a re-sent item do not duplicate anything', async () => {
    const c = setup();
    await c.relay.handleReceive(payload({ mediaId: 'audio-5', type: 'AUDIO', fullGridContent: undefined, message_id: undefined, duration: '0:09' }));
    const bubble = c.container.querySelector('.message-bubble');
    assert.match(bubble.id, /^msg-relay-\d+$/);
    assert.equal(getRecord(bubble).content, '[AUDIO_V1:audio-5_P_0:09_P_3]');
    await c.relay.handleReceive(payload({ mediaId: 'x9', isNew: false, fullGridContent: undefined }));
    assert.equal(c.container.querySelectorAll('.message-bubble').length, 1);
  });

  test('a missing file is fetched from the temporary copy, else asked from the members', async () => {
    const c = setup();
    const requests = [];
    const realFetch = globalThis.fetch;
    localStorage.setItem('authToken', 'tok');
    globalThis.fetch = async (url, init) => {
      requests.push([String(url), init.headers.Authorization]);
      return String(url).includes('have') ? new Response(new Uint8Array([9, 9]), { status: 200 }) : new Response('', { status: 404 });
    };
    try {
      assert.equal(await c.relay.fetchItem({ id: 'media-have-1', type: 'VIDEO' }), true);
      assert.equal(await c.relay.fetchItem({ id: 'media-gone-1', type: 'AUDIO' }), false);
    } finally {
      globalThis.fetch = realFetch;
    }
    assert.deepEqual(requests, [
      [`${API_BASE_URL}/uploads/chat_temp/media-have-1.mp4`, 'Bearer tok'],
      [`${API_BASE_URL}/uploads/chat_temp/media-gone-1.wav`, 'Bearer tok'],
    ]);
    assert.deepEqual(c.emitted, [['request_media_relay', { mediaId: 'media-gone-1', targetUserId: 2, requesterId: 7, roomName: '2-7' }]]);
  });
});
