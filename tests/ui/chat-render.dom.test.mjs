// Bubbles built by the renderer in a DOM: grouping, kinds, author decorations, quotes, themes,
// media layouts, and appending live messages.
import { test, describe, before, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { installDom } from './helpers/dom.mjs';
import { useLanguage } from './chat-support.mjs';

installDom({ url: 'http://zephyrnest.test/chat.html?groupId=4' });
const { createRenderer } = await import('../../shared/js/modules/chat/renderer.js');
const { getRecord } = await import('../../shared/js/modules/chat/render/record.js');
const { createLazyMedia } = await import('../../shared/js/modules/chat/lazyMedia.js');
const { buildGridContent } = await import('../../shared/js/modules/chat/contentTags.js');

const ME = 7;
const T0 = Date.parse('2025-06-04T10:00:00Z');
const at = (seconds) => new Date(T0 + seconds * 1000).toISOString();
let n = 0;
const msg = (fields = {}) => ({ message_id: ++n, sender_id: 2, username: 'Ana', content: 'hola', created_at: at(n), ...fields });

let container;
let cached;
let typing;
function setup({ room = 'group_4' } = {}) {
  document.body.innerHTML = '<div id="messages"></div>';
  container = document.getElementById('messages');
  cached = [];
  typing = null;
  return createRenderer({
    container,
    state: { roomName: room, groupId: room.startsWith('group_') ? '4' : null },
    myId: ME,
    lazy: createLazyMedia(container),
    hooks: { getTypingIndicatorEl: () => typing },
    cacheRecord: (r) => cached.push(r.message_id),
    isNearBottom: () => true,
  });
}

before(() => useLanguage('es'));

describe('grouping', () => {
  test('three messages 30 s apart run start, middle, end; one two minutes later starts again', () => {
    const r = setup();
    for (const s of [0, 30, 60, 180]) r.appendMessage(msg({ created_at: at(s) }), false);
    r.appendMessage(msg({ sender_id: 3, created_at: at(181) }), false);
    const classes = [...container.querySelectorAll('.message-bubble')].map((b) => ['single', 'start-group', 'middle-group', 'end-group'].find((c) => b.classList.contains(c)));
    assert.deepEqual(classes, ['start-group', 'middle-group', 'end-group', 'single', 'single']);
  });

  test('a system notice breaks a run and is drawn without author or time', () => {
    const r = setup();
    r.appendMessage(msg({ created_at: at(0) }), false);
    const notice = r.appendMessage(msg({ created_at: at(5), content: '👑 Ana es administradora' }), false);
    const after = r.appendMessage(msg({ created_at: at(10) }), false);
    assert.ok(notice.classList.contains('is-system-msg') && notice.classList.contains('single'));
    assert.equal(notice.querySelector('.msg-time'), null);
    assert.equal(notice.querySelector('.author-label'), null);
    assert.ok(notice.querySelector('.system-text.tone-crown'));
    assert.ok(after.classList.contains('single'));
  });
});

describe('kinds of content', () => {
  beforeEach(() => setup());
  const build = (fields) => createRenderer({ container, state: { roomName: '2-7' }, myId: ME, lazy: createLazyMedia(container), hooks: {} }).build(msg(fields), false, null);

  test('typed markup is shown as text', () => {
    const bubble = build({ content: '<b>hola</b><img src=x onerror=alert(1)>' });
    assert.equal(bubble.querySelector('.message-text').textContent, '<b>hola</b><img src=x onerror=alert(1)>');
    assert.equal(bubble.querySelector('b, .message-text img'), null);
  });

  test('one custom emoji is emoji-only, two are not', () => {
    assert.ok(build({ content: '[E:cat.webp]' }).classList.contains('is-emoji-only'));
    assert.ok(!build({ content: '[E:cat.webp][E:cat.webp]' }).classList.contains('is-emoji-only'));
  });

  test('a voice tag with only a size shows 0:00', () => {
    const bubble = build({ content: '[AUDIO_V1:audio-1_P_2048]' });
    assert.equal(bubble.querySelector('.voice-time').textContent, '0:00');
  });

  test('an album of six photos shows four cells and +2 on the fourth', () => {
    const items = Array.from({ length: 6 }, (_, i) => ({ id: `media-1-${i}`, type: 'IMAGE', preview: '', size: 1000 }));
    const bubble = build({ content: buildGridContent(items) });
    const cells = bubble.querySelectorAll('.media-cell');
    assert.equal(cells.length, 4);
    assert.equal(cells[3].querySelector('.media-more').textContent, '+2');
    assert.ok(bubble.classList.contains('is-media'));
    assert.equal(bubble.querySelector('.media-download .media-counter').textContent, '5.9 KB');
  });

  test("the sender's own album shows its local files at once, without a download overlay", () => {
    const items = [{ id: 'm1', type: 'IMAGE', preview: '', size: 1 }, { id: 'm2', type: 'VIDEO', preview: '', size: 1 }];
    const bubble = build({ sender_id: ME, content: buildGridContent(items), mediaItems: [{ mediaId: 'm1', localUrl: 'blob:x1' }, { mediaId: 'm2', localUrl: 'blob:x2' }] });
    assert.equal(bubble.querySelector('.media-download'), null);
    assert.equal(bubble.querySelector('img.media-content').getAttribute('src'), 'blob:x1');
    assert.equal(bubble.querySelector('video.media-content').getAttribute('src'), 'blob:x2');
    assert.equal(getRecord(bubble).mediaBlob, undefined);
  });

  test('one item is a 250×250 frame with a download ring while its file is missing', () => {
    const bubble = build({ content: '[MEDIA_IMAGE:media-5-1_P_data:image/jpeg;base64,AA_P_1536]' });
    const frame = bubble.querySelector('.media-single');
    assert.equal(frame.dataset.mediaId, 'media-5-1');
    assert.equal(frame.querySelector('.ring-bar').getAttribute('stroke-dashoffset'), '164');
    assert.equal(frame.querySelector('.media-counter').textContent, '1.5 KB');
  });

  test('stickers are lazy images or muted looping videos; bad links stay text', () => {
    const img = build({ content: '/uploads/stickers/p/cat.webp' });
    assert.ok(img.classList.contains('is-sticker'));
    assert.match(img.querySelector('img.sticker-media').getAttribute('src'), /\/app\/uploads\/stickers\/p\/cat\.webp$/);
    const video = build({ content: 'https://media.giphy.com/media/abc/giphy.mp4' }).querySelector('video.sticker-media');
    assert.ok(video.muted && video.loop);
    // Only this server's uploads and the GIF service: no message makes the page fetch another address.
    for (const content of ['javascript:alert(1)//uploads/stickers', 'https://cdn.example.com/dance.mp4',
      'https://tracker.example/uploads/stickers/a.png', 'https://giphy.com.evil.example/a.gif', 'https://u@giphy.com/a.gif']) {
      const bubble = build({ content });
      assert.equal(bubble.querySelector('.sticker-media'), null, content);
      assert.equal(bubble.querySelector('[src], [data-lazy-src]'), null, content);
    }
  });

  test('music cards show title, author and a 30-second preview', () => {
    const bubble = build({ content: '[MUSIC_V1]{"id":"1","title":"Río","author":"Ana","thumb":"https://x.example/t.jpg","preview_url":"https://x.example/p.mp3"}' });
    assert.ok(bubble.classList.contains('is-music'));
    assert.equal(bubble.querySelector('.music-title').textContent, 'Río');
    assert.equal(bubble.querySelector('.music-author').textContent, 'Ana');
    assert.deepEqual([...bubble.querySelectorAll('.music-time')].map((s) => s.textContent), ['0:00', '0:30']);
  });

  test('mini-app cards open their address with the bot id; other schemes stay text', () => {
    let opened = null;
    const r = createRenderer({ container, state: { roomName: '2-7' }, myId: ME, lazy: createLazyMedia(container), hooks: { openMiniApp: (url) => { opened = url; } } });
    const bubble = r.build(msg({ sender_id: 99, content: 'Ana ha iniciado una partida\n[WEBAPP:https://g.example/play?x=1|Ajedrez]' }), false, null);
    assert.ok(bubble.classList.contains('is-game-start'));
    assert.equal(bubble.querySelector('.webapp-tag').textContent, 'Mini-App Oficial');
    bubble.querySelector('.webapp-open').click();
    assert.equal(opened, 'https://g.example/play?x=1&botId=99');
    assert.equal(r.build(msg({ content: '[WEBAPP:javascript:alert(1)|X]' }), false, null).querySelector('.webapp-card'), null);
  });
});

describe('authors, quotes, themes and records', () => {
  test("others' group bubbles carry avatar and coloured name with role icon; own bubbles do not", () => {
    const r = setup();
    const other = r.appendMessage(msg({ author_color: '#ff0000', author_icon: '[E:crown.webp]', equipped_frame: '/uploads/frames/f.png' }), false);
    const own = r.appendMessage(msg({ sender_id: ME }), false);
    const label = other.querySelector('.author-label');
    assert.equal(label.querySelector('.author-name').textContent, 'Ana');
    assert.equal(label.style.color, 'rgb(255, 0, 0)');
    assert.equal(label.querySelector('.role-icon img').dataset.file, 'crown.webp');
    assert.ok(other.querySelector('.message-author-avatar .avatar-frame'));
    assert.equal(own.querySelector('.author-label, .message-author-avatar'), null);
    assert.ok(own.classList.contains('sent') && other.classList.contains('received'));
  });

  test('a direct conversation draws no author decorations', () => {
    const r = setup({ room: '2-7' });
    assert.equal(r.appendMessage(msg(), false).querySelector('.author-label'), null);
  });

  const quotes = [
    ['[AUDIO_V1:REPLY_P_0:37]', 'Mensaje de voz (0:37)'],
    ['[MUSIC_V1]{"title":"Río","thumb":""}', 'Música'],
    ['hola <i>', 'hola <i>'],
  ];
  for (const [parent, text] of quotes) {
    test(`the quote of ${parent}`, () => {
      const r = setup();
      const bubble = r.appendMessage(msg({ parent_message_id: 1, parent_username: 'Bea', parent_content: parent }), false);
      const quote = bubble.querySelector('.replied-snippet');
      assert.equal(quote.querySelector('.quote-author').textContent, 'Bea');
      assert.ok(quote.textContent.endsWith(text), quote.textContent);
    });
  }

  const themes = [
    ['own bubble takes sent_bg', ME, { sent_bg: '#123456', received_bg: '#654321', bg: '#000000' }, '#123456', '18px'],
    ["others' bubble takes received_bg", 2, { sent_bg: '#123456', received_bg: '#654321', radius: '4px' }, '#654321', '4px'],
    ['the container part, as JSON text', 2, JSON.stringify({ container: { bg: '#abcdef' } }), '#abcdef', '18px'],
    ['no colour falls back', 2, { radius: '9px' }, '#1a1a1a', '9px'],
    ['an unsafe colour falls back', 2, { bg: 'red;background:url(x)' }, '#1a1a1a', '18px'],
  ];
  for (const [name, sender, theme, bg, radius] of themes) {
    test(`bubble theme: ${name}`, () => {
      const r = setup({ room: '2-7' });
      const bubble = r.appendMessage(msg({ sender_id: sender, bubble_theme: theme }), false);
      assert.equal(bubble.style.getPropertyValue('--theme-bubble-bg'), bg);
      assert.equal(bubble.style.getPropertyValue('--theme-bubble-radius'), radius);
      assert.ok([...bubble.classList].some((c) => /^bubble-th/.test(c)));
    });
  }

  test('an unreadable theme or pack is dropped, the record stays readable', () => {
    const r = setup({ room: '2-7' });
    const bubble = r.appendMessage(msg({ bubble_theme: '{broken', emoji_pack: '{"name":"Gatos","emojis":["cat.webp"]}', sticker_pack: '{x' }), false);
    assert.equal(bubble.style.getPropertyValue('--theme-bubble-border'), 'none');
    const record = getRecord(bubble);
    assert.deepEqual(record.emoji_pack, { name: 'Gatos', emojis: ['cat.webp'] });
    assert.equal(record.sticker_pack, undefined);
    assert.equal(bubble.dataset.senderId, '2');
  });
});

describe('appending', () => {
  test('pending messages show a clock; a repeated id is ignored; only real ids are cached', () => {
    const r = setup();
    const pending = r.appendMessage(msg({ message_id: 'temp-1', sender_id: ME }), false);
    assert.ok(pending.classList.contains('pending'));
    assert.equal(pending.querySelector('.msg-time').textContent, '🕒');
    const real = msg({ message_id: 55 });
    r.appendMessage(real, false);
    assert.equal(r.appendMessage({ ...real, content: 'otra vez' }, false), null);
    assert.equal(container.querySelectorAll('#msg-55').length, 1);
    assert.deepEqual(cached, [55]);
  });

  test('new bubbles go before the typing indicator, with a date separator when the day changes', () => {
    const r = setup();
    r.appendMessage(msg({ created_at: '2025-06-03T10:00:00Z' }), false);
    typing = document.createElement('div');
    typing.className = 'typing-indicator';
    container.append(typing);
    r.appendMessage(msg({ created_at: '2025-06-04T10:00:00Z' }), false);
    r.appendMessage(msg({ created_at: '2025-06-04T10:00:10Z' }), false);
    const kinds = [...container.children].map((c) => c.className.split(' ')[0]);
    assert.deepEqual(kinds, ['date-separator', 'message-bubble', 'date-separator', 'message-bubble', 'message-bubble', 'typing-indicator']);
  });
});

describe('media viewer and emoji collections', () => {
  test('the viewer counts items, moves with the arrows, says when a file is missing, and closes', async () => {
    setup();
    const { openMediaLightbox } = await import('../../shared/js/modules/chat/lightbox.js');
    openMediaLightbox([{ id: 'https://cdn.example/a.jpg', type: 'IMAGE' }, { id: 'media-missing-1', type: 'VIDEO' }], 0);
    const counter = () => document.querySelector('.lb-counter').textContent;
    const settled = () => new Promise((r) => setTimeout(r, 0));
    await settled();
    assert.equal(counter(), '1 de 2');
    assert.equal(document.querySelector('.lb-media').getAttribute('src'), 'https://cdn.example/a.jpg');
    document.dispatchEvent(new window.KeyboardEvent('keydown', { key: 'ArrowRight' }));
    await settled();
    assert.equal(counter(), '2 de 2');
    assert.equal(document.querySelector('.lb-status').textContent, 'Archivo no disponible');
    document.querySelector('.lb-close').click();
    assert.equal(document.querySelector('.media-lightbox'), null);
  });

  test("emojis of another member's private collection say so; public ones open their collection", () => {
    const toasts = [];
    const opened = [];
    document.body.innerHTML = '<div id="messages"></div>';
    container = document.getElementById('messages');
    const r = createRenderer({ container, state: { roomName: '2-7' }, myId: ME, lazy: createLazyMedia(container), hooks: {}, showToast: (m) => toasts.push(m) });
    window.addEventListener('requestOpenEmojiPack', (e) => opened.push(e.detail), { once: true });
    r.appendMessage(msg({ message_id: 'p1', content: '[E:a.png]', emoji_pack: { name: 'Priv', emojis: ['a.png'], isPrivate: true } }), false);
    r.appendMessage(msg({ message_id: 'p2', content: '[E:b.png]', emoji_pack: { name: 'Pub', emojis: ['b.png'], isPrivate: false } }), false);
    container.querySelector('#msg-p1 .inline-emoji').click();
    container.querySelector('#msg-p2 .inline-emoji').click();
    assert.deepEqual(toasts, ['Esta colección es privada']);
    assert.deepEqual(opened.map((d) => [d.file, d.pack.name, d.isOwn]), [['b.png', 'Pub', false]]);
  });
});
