// Gestures on bubbles in a DOM: swipe thresholds and excluded starting points, long press and
// right click, the double tap with its pair window, rate limit and excluded messages, and the
// reply data each kind of message hands to the reply bar.
import { test, describe, before } from 'node:test';
import assert from 'node:assert/strict';
import { installDom } from './helpers/dom.mjs';
import { useLanguage } from './chat-support.mjs';

installDom({ url: 'http://zephyrnest.test/chat.html?groupId=4' });
const { createRenderer } = await import('../../shared/js/modules/chat/renderer.js');
const { createLazyMedia } = await import('../../shared/js/modules/chat/lazyMedia.js');
const { createInteractions } = await import('../../shared/js/modules/chat/gestures/interactions.js');
const { replyArgsFor } = await import('../../shared/js/modules/chat/gestures/replyData.js');
const { swipeStarts, swipeOffset, swipeCommits } = await import('../../shared/js/modules/chat/gestures/swipe.js');

const ME = 7;
let n = 0;
const msg = (fields = {}) => ({ message_id: ++n, sender_id: 2, username: 'Bea', content: 'hola', created_at: '2025-06-04T10:00:00Z', ...fields });

function setup() {
  document.body.innerHTML = '<div id="messages"></div>';
  const container = document.getElementById('messages');
  const calls = { menu: [], reply: [], react: [] };
  let clock = 10_000;
  const gestures = createInteractions({
    openContextMenu: (b) => calls.menu.push(b.id),
    enterReply: (b) => calls.reply.push(b.id),
    react: (id, emoji) => calls.react.push([id, emoji]),
    now: () => clock,
  });
  const renderer = createRenderer({
    container, state: { roomName: 'group_4', groupId: '4' }, myId: ME, lazy: createLazyMedia(container),
    hooks: { addInteractionHandlers: gestures.addInteractionHandlers }, isNearBottom: () => true,
  });
  return {
    calls, gestures,
    add: (fields) => { renderer.appendMessage(msg(fields), false); return container.querySelector('.message-bubble:last-of-type') || [...container.querySelectorAll('.message-bubble')].pop(); },
    tick: (ms) => { clock += ms; },
  };
}

function pointer(target, type, { x = 0, y = 0, kind = 'mouse', button = 0, buttons = 1 } = {}) {
  const event = new window.MouseEvent(type, { bubbles: true, cancelable: true, clientX: x, clientY: y, button, buttons });
  Object.defineProperty(event, 'pointerType', { value: kind });
  Object.defineProperty(event, 'pointerId', { value: 1 });
  target.dispatchEvent(event);
}

function drag(target, xs, opts) {
  pointer(target, 'pointerdown', { x: 0, ...opts });
  for (const x of xs) pointer(target, 'pointermove', { x, ...opts });
  pointer(target, 'pointerup', { x: xs[xs.length - 1], ...opts });
}

before(() => useLanguage('es'));

describe('swipe to reply', () => {
  test('thresholds', () => {
    const cases = [
      [8, 0, false], [9, 0, true], [20, 25, false], [-30, 0, false],
    ];
    for (const [dx, dy, starts] of cases) assert.equal(swipeStarts(dx, dy), starts, `start at ${dx},${dy}`);
    assert.deepEqual([-5, 0, 60, 120, 400].map(swipeOffset), [0, 0, 60, 120, 120]);
    assert.deepEqual([80, 81].map(swipeCommits), [false, true]);
  });

  test('a drag follows the pointer up to 120 px and answers only beyond 80 px', () => {
    const p = setup();
    const bubble = p.add({});
    const text = bubble.querySelector('.message-text');
    const seen = [];
    pointer(text, 'pointerdown', { x: 0 });
    for (const x of [5, 60, 300]) {
      pointer(text, 'pointermove', { x });
      seen.push(bubble.style.transform);
    }
    pointer(text, 'pointerup', { x: 300 });
    assert.deepEqual(seen, ['', 'translateX(60px)', 'translateX(120px)']);
    assert.equal(bubble.style.transform, '');
    assert.deepEqual(p.calls.reply, [bubble.id]);
    drag(text, [40, 80]);
    drag(text, [40, 80], { kind: 'touch' });
    assert.deepEqual(p.calls.reply, [bubble.id], 'exactly 80 px is not enough');
    drag(text, [40, 90], { kind: 'touch' });
    assert.equal(p.calls.reply.length, 2);
  });

  test('drags from stickers, emojis, media and controls, leftward drags and other buttons are no swipes', () => {
    const p = setup();
    const sticker = p.add({ content: '/uploads/stickers/cat.webp' });
    const emoji = p.add({ content: 'hola [E:cat.webp]' });
    const voice = p.add({ content: '[AUDIO_V1:a1_P_0:42_P_1000]' });
    drag(sticker.querySelector('.sticker-wrap'), [50, 100]);
    drag(emoji.querySelector('.inline-emoji'), [50, 100]);
    drag(voice.querySelector('.voice-card'), [50, 100]);
    const text = emoji.querySelector('.message-text');
    drag(text, [-50, -100]);
    drag(text, [50, 100], { button: 2, buttons: 2 });
    assert.deepEqual(p.calls.reply, []);
  });
});

describe('menu gestures', () => {
  test('a right click opens the menu; a swipe is not a click', () => {
    const p = setup();
    const bubble = p.add({});
    const event = new window.MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    bubble.querySelector('.message-text').dispatchEvent(event);
    assert.ok(event.defaultPrevented);
    assert.deepEqual(p.calls.menu, [bubble.id]);
  });
});

describe('double tap', () => {
  const click = (node) => node.dispatchEvent(new window.MouseEvent('click', { bubbles: true }));

  test('two clicks within 300 ms like the message with a heart, at most once every 500 ms', () => {
    const p = setup();
    const bubble = p.add({ message_id: 55 });
    const text = bubble.querySelector('.message-text');
    click(text); p.tick(300); click(text);
    assert.deepEqual(p.calls.react, [[55, '❤️']]);
    assert.ok(bubble.querySelector('.double-tap-heart'));
    p.tick(100); click(text); p.tick(100); click(text);
    assert.equal(p.calls.react.length, 1, 'a second pair within 500 ms is ignored');
    p.tick(400); click(text); p.tick(50); click(text);
    assert.equal(p.calls.react.length, 2);
    p.tick(1000); click(text); p.tick(301); click(text);
    assert.equal(p.calls.react.length, 2, 'clicks 301 ms apart are no pair');
  });

  test('pending messages and system notices do nothing', () => {
    const p = setup();
    for (const fields of [{ message_id: 'temp-123', sender_id: ME }, { content: '🚀 Ana ha creado el grupo' }]) {
      const bubble = p.add(fields);
      assert.equal(p.gestures.handleDoubleTap(bubble), false);
      click(bubble.firstElementChild); p.tick(10); click(bubble.firstElementChild);
      assert.equal(bubble.querySelector('.double-tap-heart'), null);
    }
    assert.deepEqual(p.calls.react, []);
  });
});

describe('reply data', () => {
  const MUSIC = '[MUSIC_V1]{"id":"9","title":"Luz de luna","author":"Ana","thumb":"https://img.test/c.jpg","preview_url":"x"}';
  const cases = [
    { name: 'own text', fields: { sender_id: ME, content: 'mío' }, want: ['Tú', 'mío', null, false, false] },
    { name: 'text of a member', fields: { content: 'hola' }, want: ['Bea', 'hola', null, false, false] },
    { name: 'voice: the shown duration', fields: { content: '[AUDIO_V1:a1_P_0:42_P_1000]' }, want: ['Bea', '0:42', null, false, true] },
    { name: 'music: title and cover', fields: { content: MUSIC }, want: ['Bea', 'Luz de luna', 'https://img.test/c.jpg', true, false] },
    { name: 'sticker: "Sticker" and its picture', fields: { content: '/uploads/stickers/cat.webp' }, want: ['Bea', 'Sticker', '/uploads/stickers/cat.webp', false, false] },
    { name: 'an author without a name', fields: { username: '' }, want: ['Usuario', 'hola', null, false, false] },
    { name: 'media: the content, for the thumbnail', fields: { content: '[MEDIA_IMAGE:m1_P_data:image/jpeg;base64,AA_P_10]' }, want: ['Bea', '[MEDIA_IMAGE:m1_P_data:image/jpeg;base64,AA_P_10]', null, false, false] },
  ];
  for (const c of cases) {
    test(c.name, () => {
      const bubble = setup().add({ message_id: 9, author_color: '#ff0000', author_icon: '[E:crown.png]', ...c.fields });
      const [id, ...rest] = replyArgsFor(bubble, ME);
      assert.equal(id, 9);
      assert.deepEqual(rest.slice(0, 5), c.want);
      assert.deepEqual(rest.slice(5), ['#ff0000', c.fields.sender_id ?? 2, '[E:crown.png]']);
    });
  }

  test('a bubble whose record cannot be read answers with its text or "Mensaje"', () => {
    const bubble = setup().add({ message_id: 9 });
    bubble.dataset.raw = '{broken';
    assert.deepEqual(replyArgsFor(bubble, ME).slice(0, 3), ['9', 'Usuario', 'hola']);
    bubble.querySelector('.message-text').remove();
    assert.equal(replyArgsFor(bubble, ME)[2], 'Mensaje');
  });
});
