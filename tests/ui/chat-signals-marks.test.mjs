// Read marks and typing in a DOM: which bubbles count as seen and are marked once, the read
// positions drawn under bubbles, the own typing signals over a burst of keystrokes, and the
// indicator of others typing.
import { test, describe, before, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { installDom } from './helpers/dom.mjs';
import { fakeSocket } from './helpers/doubles.mjs';
import { useLanguage } from './chat-support.mjs';

installDom({ url: 'http://zephyrnest.test/chat.html?groupId=9' });

// The list's visibility as the browser would report it: tests decide how much of a bubble shows.
class FakeIntersectionObserver {
  static last = null;
  constructor(callback, options) {
    this.callback = callback;
    this.options = options;
    this.targets = new Set();
    FakeIntersectionObserver.last = this;
  }
  observe(target) { this.targets.add(target); }
  unobserve(target) { this.targets.delete(target); }
  disconnect() { this.targets.clear(); }
  show(target, ratio, { rootHeight = 600, height = 100 } = {}) {
    if (!this.targets.has(target)) return;
    this.callback([{
      target,
      isIntersecting: ratio > 0,
      intersectionRatio: ratio,
      intersectionRect: { height: height * ratio },
      rootBounds: { height: rootHeight },
    }], this);
  }
}
globalThis.IntersectionObserver = FakeIntersectionObserver;

const { startReadReceipts, isSeen } = await import('../../shared/js/modules/chat/signals/readReceipts.js');
const { startTyping, TYPING_IDLE_MS } = await import('../../shared/js/modules/chat/signals/typing.js');
const { createChatState } = await import('../../shared/js/modules/chat/controllers/chatState.js');
const { createRenderer } = await import('../../shared/js/modules/chat/renderer.js');
const { createHeaderStatus } = await import('../../shared/js/modules/chat/headerStatus.js');

before(() => useLanguage('es'));

const MY_ID = 7;


function page({ kind = 'group' } = {}) {
  document.body.innerHTML = `
    <div id="messages"></div>
    <div id="header"><span id="status"></span><span id="dot"></span></div>`;
  const container = document.getElementById('messages');
  const state = kind === 'group'
    ? createChatState({ kind, roomName: 'group_9', groupId: '9' })
    : createChatState({ kind, roomName: '2-7', partnerId: '2' });
  state.socket = fakeSocket();
  const removedMentions = [];
  let unread = 3;
  const deps = {
    state,
    myId: MY_ID,
    container,
    hooks: {},
    mentions: { removeUnreadMention: (id) => removedMentions.push(String(id)) },
    scroll: { decrementUnread: () => { if (unread > 0) unread -= 1; }, setProgrammaticScroll: () => {} },
    headerStatus: createHeaderStatus({ statusText: document.getElementById('status'), statusDot: document.getElementById('dot') }),
  };
  deps.readReceipts = startReadReceipts(deps);
  deps.typing = startTyping(deps);
  deps.hooks.observeUnread = (b) => deps.readReceipts.observeUnread(b);
  deps.hooks.getTypingIndicatorEl = () => deps.typing.getTypingIndicatorEl();
  deps.renderer = createRenderer({ container, state, myId: MY_ID, hooks: deps.hooks, isNearBottom: () => true });
  return { ...deps, socket: state.socket, removedMentions, unread: () => unread };
}

const add = (c, fields) => c.renderer.appendMessage({
  message_id: 1, sender_id: 3, group_id: 9, content: 'hola', created_at: '2025-06-04T10:00:00Z', ...fields,
}, false);
const emitted = (c, name) => c.socket.emitted.filter(([event]) => event === name).map(([, payload]) => payload);

describe('marking received messages read', () => {
  test('80 % of a bubble in view is not enough; 85 % marks it once, with the message id as a number', () => {
    const c = page();
    const bubble = add(c, { message_id: 42 });
    const io = FakeIntersectionObserver.last;
    assert.ok(io.options.threshold.includes(0.85) && io.options.root === c.container);
    io.show(bubble, 0.8);
    assert.deepEqual(emitted(c, 'mark_message_read'), []);
    io.show(bubble, 0.85);
    io.show(bubble, 1);
    assert.deepEqual(emitted(c, 'mark_message_read'), [{ messageId: 42, roomName: 'group_9', readerId: MY_ID, group_id: 9 }]);
    assert.deepEqual(c.removedMentions, ['42']);
    assert.equal(c.unread(), 2);
    assert.equal(io.targets.has(bubble), false);
  });

  test('direct conversations send a null group; own and pending bubbles are never watched', () => {
    const c = page({ kind: 'direct' });
    const io = FakeIntersectionObserver.last;
    const theirs = add(c, { message_id: 5, sender_id: 2, group_id: null });
    add(c, { message_id: 6, sender_id: MY_ID, group_id: null });
    c.readReceipts.observeUnread(add(c, { message_id: 'temp-1', sender_id: 2, group_id: null }));
    assert.deepEqual([...io.targets], [theirs]);
    io.show(theirs, 0.9);
    assert.deepEqual(emitted(c, 'mark_message_read'), [{ messageId: 5, roomName: '2-7', readerId: MY_ID, group_id: null }]);
  });

  test("the interface's own scrolling does not mark; a bubble still in view is marked once it ends", async () => {
    mock.timers.enable({ apis: ['setTimeout'] });
    try {
      const c = page();
      const bubble = add(c, { message_id: 50 });
      c.state.isProgrammaticScroll = true;
      FakeIntersectionObserver.last.show(bubble, 1);
      mock.timers.tick(1000);
      assert.deepEqual(emitted(c, 'mark_message_read'), []);
      c.state.isProgrammaticScroll = false;
      mock.timers.tick(1000);
      assert.deepEqual(emitted(c, 'mark_message_read').map((p) => p.messageId), [50]);
    } finally {
      mock.timers.reset();
    }
  });

  test('a guest of the group marks nothing', () => {
    const c = page();
    c.state.isGuest = true;
    const bubble = add(c, { message_id: 60 });
    FakeIntersectionObserver.last.show(bubble, 1);
    assert.deepEqual(emitted(c, 'mark_message_read'), []);
  });

  const seenCases = [
    ['80 % of a short bubble', 0.8, { rootHeight: 600, height: 100 }, false],
    ['85 % of a short bubble', 0.85, { rootHeight: 600, height: 100 }, true],
    ['a bubble taller than the list filling 90 % of it', 0.5, { rootHeight: 600, height: 1080 }, true],
    ['a bubble taller than the list filling half of it', 0.25, { rootHeight: 600, height: 1200 }, false],
    ['nothing in view', 0, { rootHeight: 600, height: 100 }, false],
  ];
  for (const [name, ratio, { rootHeight, height }, expected] of seenCases) {
    test(`seen: ${name}`, () => {
      const entry = { isIntersecting: ratio > 0, intersectionRatio: ratio, intersectionRect: { height: height * ratio }, rootBounds: { height: rootHeight } };
      assert.equal(isSeen(entry), expected);
    });
  }
});

describe('read positions under bubbles', () => {
  const reader = (id, lastReadId, avatar = null) => ({ readerId: id, readerAvatar: avatar, lastReadId });

  test('six readers of message 42: four avatars and "+2"; one\'s own position is not drawn', () => {
    const c = page();
    add(c, { message_id: 41 });
    add(c, { message_id: 42 });
    c.readReceipts.updateGroupReadReceipts([
      reader(11, 42, '/uploads/a.png'), reader(12, 42), reader(13, 42), reader(14, 42), reader(15, 42), reader(16, 42),
      reader(MY_ID, 41), reader(17, 41),
    ]);
    const stack42 = document.querySelector('#msg-42 .read-receipts');
    assert.equal(stack42.querySelectorAll('.stack-avatar').length, 4);
    assert.equal(stack42.querySelector('.stack-more').textContent, '+2');
    assert.equal(stack42.querySelector('.stack-avatar').getAttribute('src'), 'http://zephyrnest.test/app/uploads/a.png');
    const silhouette = stack42.querySelectorAll('.stack-avatar')[1];
    assert.ok(silhouette.classList.contains('is-default') && silhouette.style.padding === '4px');
    const stack41 = document.querySelector('#msg-41 .read-receipts');
    assert.deepEqual([...stack41.querySelectorAll('.stack-avatar-wrap')].map((a) => a.dataset.userId), ['17']);
    assert.equal(stack41.querySelector('.stack-more'), null);
  });

  test('a live update replaces every stack: readers move on', () => {
    const c = page();
    add(c, { message_id: 41 });
    add(c, { message_id: 42 });
    c.readReceipts.updateGroupReadReceipts([reader(11, 41), reader(12, 41)]);
    c.socket.fire('group_read_update', { group_id: 8, reads: [reader(11, 42)] });
    assert.equal(document.querySelectorAll('#msg-41 .stack-avatar').length, 2);
    c.socket.fire('group_read_update', { group_id: 9, reads: [reader(11, 42), reader(12, 41)] });
    assert.equal(document.querySelectorAll('.read-receipts').length, 2);
    assert.equal(document.querySelectorAll('#msg-41 .stack-avatar').length, 1);
    assert.equal(document.querySelectorAll('#msg-42 .stack-avatar').length, 1);
  });

  test('direct: the newest own message marked read carries the partner, who then reads further', () => {
    const c = page({ kind: 'direct' });
    add(c, { message_id: 1, sender_id: MY_ID, group_id: null, is_read: true });
    add(c, { message_id: 2, sender_id: MY_ID, group_id: null, is_read: true });
    add(c, { message_id: 3, sender_id: MY_ID, group_id: null, is_read: false });
    c.readReceipts.showDirectReadPosition(c.container, { profile_pic_url: '/uploads/p.png' });
    assert.deepEqual([...document.querySelectorAll('.read-receipts')].map((s) => s.closest('.message-bubble').id), ['msg-2']);
    c.socket.fire('messages_read_update', { readerId: MY_ID, readerAvatar: null, lastReadId: 3 });
    c.socket.fire('messages_read_update', { readerId: 4, readerAvatar: null, lastReadId: 3 });
    assert.ok(document.querySelector('#msg-2 .read-receipts'));
    c.socket.fire('messages_read_update', { readerId: 2, readerAvatar: '/uploads/p.png', lastReadId: 3 });
    assert.deepEqual([...document.querySelectorAll('.read-receipts')].map((s) => s.closest('.message-bubble').id), ['msg-3']);
  });
});

describe('own typing status', () => {
  beforeEach(() => mock.timers.enable({ apis: ['setTimeout'] }));
  afterEach(() => mock.timers.reset());

  test('ten seconds of typing send one start, and one stop three seconds after the last key', () => {
    const c = page();
    for (let ms = 0; ms < 10_000; ms += 200) {
      c.typing.onInput();
      mock.timers.tick(200);
    }
    assert.deepEqual(emitted(c, 'typing_status').map((p) => p.isTyping), [true]);
    mock.timers.tick(TYPING_IDLE_MS - 201);
    assert.equal(emitted(c, 'typing_status').length, 1);
    mock.timers.tick(1);
    assert.deepEqual(emitted(c, 'typing_status'), [
      { roomName: 'group_9', userId: MY_ID, receiverId: null, group_id: 9, isTyping: true },
      { roomName: 'group_9', userId: MY_ID, receiverId: null, group_id: 9, isTyping: false },
    ]);
    assert.equal(c.typing.isCurrentlyTyping(), false);
  });

  test('sending stops at once with the short form; the idle timer then sends nothing more', () => {
    const c = page({ kind: 'direct' });
    c.typing.onInput();
    c.typing.forceStopTyping();
    mock.timers.tick(10_000);
    assert.deepEqual(emitted(c, 'typing_status'), [
      { roomName: '2-7', userId: MY_ID, receiverId: '2', group_id: null, isTyping: true },
      { roomName: '2-7', userId: MY_ID, isTyping: false },
    ]);
    c.typing.onInput();
    assert.equal(emitted(c, 'typing_status').at(-1).isTyping, true);
  });
});

describe('others typing', () => {
  const typingUpdate = (userId, isTyping, extra = {}) => ({ userId, group_id: 9, isTyping, profile_pic_url: null, ...extra });

  test('members of this group: avatars and dots at the end of the list, new messages inserted before it', () => {
    const c = page();
    add(c, { message_id: 1 });
    for (const id of [11, 12, 13, 14, 15]) c.socket.fire('user_typing_update', typingUpdate(id, true));
    c.socket.fire('user_typing_update', typingUpdate(MY_ID, true));
    c.socket.fire('user_typing_update', typingUpdate(16, true, { group_id: 8 }));
    const indicator = c.container.lastElementChild;
    assert.ok(indicator.classList.contains('typing-indicator'));
    assert.equal(indicator.querySelectorAll('.stack-avatar').length, 4);
    assert.equal(indicator.querySelector('.stack-more').textContent, '+1');
    assert.equal(indicator.querySelectorAll('.typing-dot').length, 3);
    add(c, { message_id: 2, sender_id: 11 });
    assert.equal(c.container.lastElementChild, indicator);
    for (const id of [11, 12, 13, 14, 15]) c.socket.fire('user_typing_update', typingUpdate(id, false));
    assert.equal(c.container.querySelector('.typing-indicator'), null);
    assert.equal(c.typing.getTypingIndicatorEl(), null);
  });

  test('direct: the partner typing switches the header to "Escribiendo..." and back', () => {
    const c = page({ kind: 'direct' });
    c.headerStatus.updateHeaderStatus({ is_online: true });
    const status = document.getElementById('status');
    const online = status.textContent;
    c.socket.fire('user_typing_update', { userId: 3, group_id: null, isTyping: true });
    c.socket.fire('user_typing_update', { userId: 2, group_id: 9, isTyping: true });
    assert.equal(c.container.querySelector('.typing-indicator'), null);
    c.socket.fire('user_typing_update', { userId: 2, group_id: null, isTyping: true, profile_pic_url: null });
    assert.equal(status.textContent, 'Escribiendo...');
    assert.ok(c.container.querySelector('.typing-indicator'));
    // A message from the partner ends their typing (the controller drops them from the map).
    c.state.typingUsers.delete('2');
    c.typing.updateTypingDisplay();
    assert.equal(status.textContent, online);
    assert.equal(c.container.querySelector('.typing-indicator'), null);
  });

  test('a removed member sees nobody typing', () => {
    const c = page();
    c.state.isKicked = true;
    c.socket.fire('user_typing_update', typingUpdate(11, true));
    assert.equal(c.state.typingUsers.size, 0);
    assert.equal(c.container.querySelector('.typing-indicator'), null);
  });
});
