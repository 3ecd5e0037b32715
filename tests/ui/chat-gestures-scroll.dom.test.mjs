// Teleporting to messages that are not loaded, with every text the reader sees, and the scroll
// manager's counter, sticky date and teleport hand-over.
import { test, describe, before, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { installDom } from './helpers/dom.mjs';
import { useLanguage } from './chat-support.mjs';

installDom({ url: 'http://zephyrnest.test/chat.html?userId=2' });
const { createTeleport, teleportLimit } = await import('../../shared/js/modules/chat/gestures/teleport.js');
const { createScrollManager, stickyDateLabel, badgeText } = await import('../../shared/js/modules/chat/controllers/scrollManager.js');

before(() => useLanguage('es'));

const realFetch = globalThis.fetch;
let requests;
let answers;
beforeEach(() => {
  requests = [];
  answers = {};
  globalThis.fetch = async (url) => {
    const path = new URL(String(url)).pathname + new URL(String(url)).search;
    requests.push(path);
    const key = Object.keys(answers).find((k) => path.startsWith(k));
    const answer = key ? answers[key] : { status: 404, body: {} };
    if (answer === 'offline') throw new TypeError('Failed to fetch');
    return new Response(JSON.stringify(answer.body ?? answer), { status: answer.status ?? 200 });
  };
});
afterEach(() => { globalThis.fetch = realFetch; });

function conversation() {
  document.body.innerHTML = '<div id="messages"></div>';
  const container = document.getElementById('messages');
  const log = { toasts: [], brought: [], lazy: [], drawn: null, signals: 0, jump: 0, typingCleared: 0 };
  const state = { kind: 'direct', partnerId: '2', currentOffset: 100, hasMoreMessages: true, typingUsers: new Map([['2', null]]) };
  const deps = {
    state,
    hooks: { clearTypingIndicator: () => { log.typingCleared += 1; } },
    showToast: (text, type) => log.toasts.push([text, type]),
    lazy: { pause: () => log.lazy.push('pause'), resume: () => log.lazy.push('resume') },
    history: {
      historyPath: (offset, limit) => `/api/chat/history/2?limit=${limit}&offset=${offset}`,
      renderMessagesList: (messages) => {
        log.drawn = messages.map((m) => m.message_id);
        container.replaceChildren(...messages.map((m) => Object.assign(document.createElement('div'), { id: `msg-${m.message_id}`, className: 'message-bubble' })));
      },
    },
    scroll: {
      bringIntoView: (id, highlight) => { log.brought.push([id, highlight]); return Boolean(document.getElementById(id)); },
      showJumpButton: () => { log.jump += 1; },
      signalScroll: () => { log.signals += 1; },
    },
  };
  const waits = [];
  const teleport = createTeleport(deps, { wait: async (ms) => { waits.push(ms); } });
  return { deps, log, waits, teleport, state };
}

const page = (count, first = 1) => Array.from({ length: count }, (_, i) => ({ message_id: first + i }));

describe('teleport', () => {
  const cases = [
    { name: '300 messages back: announced with 315 and given 500 ms', offsetNeeded: 300, limit: 315, toasts: ['⏳ Descargando historial...', 'Sincronizando 315 mensajes...'], wait: 500 },
    { name: '190 back: 205 is still announced', offsetNeeded: 190, limit: 205, toasts: ['⏳ Descargando historial...', 'Sincronizando 205 mensajes...'], wait: 500 },
    { name: '185 back: 200 is not announced', offsetNeeded: 185, limit: 200, toasts: ['⏳ Descargando historial...'], wait: 500 },
    { name: '50 back: a short wait', offsetNeeded: 50, limit: 65, toasts: ['⏳ Descargando historial...'], wait: 250 },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const t = conversation();
      answers['/app/api/chat/messages/42/context'] = { success: true, offsetNeeded: c.offsetNeeded };
      answers['/app/api/chat/history/2'] = { success: true, messages: page(c.limit, 30), hasMore: true };
      assert.equal(await t.teleport('msg-42'), true);
      assert.deepEqual(t.log.toasts.map((x) => x[0]), c.toasts);
      assert.deepEqual(requests, ['/app/api/chat/messages/42/context', `/app/api/chat/history/2?limit=${c.limit}&offset=0`]);
      assert.equal(t.log.drawn.length, c.limit);
      assert.equal(t.state.currentOffset, c.limit);
      assert.equal(t.state.hasMoreMessages, true);
      assert.deepEqual(t.waits, [c.wait]);
      assert.deepEqual(t.log.brought, [['msg-42', true]]);
      assert.equal(t.log.jump, 1);
      assert.deepEqual(t.log.lazy, ['pause', 'resume']);
      assert.equal(t.log.signals, 1);
      assert.equal(t.state.typingUsers.size, 0, 'the new history starts with nobody typing');
      assert.equal(t.log.typingCleared, 1);
    });
  }

  test('a deleted message, a message still missing, and failures', async () => {
    let t = conversation();
    answers['/app/api/chat/messages/42/context'] = { success: false, message: 'x' };
    assert.equal(await t.teleport('msg-42'), false);
    assert.deepEqual(t.log.toasts.map((x) => x[0]), ['⏳ Descargando historial...', 'El mensaje original fue eliminado.']);
    assert.equal(t.log.drawn, null, 'the list stays');

    t = conversation();
    answers['/app/api/chat/messages/42/context'] = { success: true, offsetNeeded: 3 };
    answers['/app/api/chat/history/2'] = { success: true, messages: page(18, 100), hasMore: false };
    assert.equal(await t.teleport('42', false), false);
    assert.deepEqual(t.log.toasts.at(-1), ['No se pudo localizar el mensaje exacto.', 'error']);
    assert.equal(t.state.hasMoreMessages, false);
    assert.deepEqual(t.log.brought, [['msg-42', false]]);

    for (const failing of [{ status: 400, body: { message: 'no' } }, 'offline']) {
      t = conversation();
      answers['/app/api/chat/messages/42/context'] = { success: true, offsetNeeded: 3 };
      answers['/app/api/chat/history/2'] = failing;
      assert.equal(await t.teleport('msg-42'), false);
      assert.deepEqual(t.log.toasts.at(-1), ['Error de conexión al cargar historial', 'error']);
      assert.deepEqual(t.log.lazy, ['pause', 'resume'], 'media observation resumes after a failure');
    }
  });

  test('the limit', () => {
    assert.deepEqual([0, 1, 300, -4, undefined].map(teleportLimit), [15, 16, 315, 15, 15]);
  });
});

// A list 2000 px high seen through a 500 px view: its bottom is at scrollTop 1500.
function fixedGeometry(container) {
  let top = 0;
  Object.defineProperty(container, 'scrollHeight', { configurable: true, get: () => 2000 });
  Object.defineProperty(container, 'clientHeight', { configurable: true, get: () => 500 });
  Object.defineProperty(container, 'scrollTop', { configurable: true, get: () => top, set: (v) => { top = Math.min(v, 1500); } });
  container.scrollTo = ({ top: to }) => { container.scrollTop = to; };
}

describe('scroll manager', () => {
  function manager() {
    document.body.innerHTML = `<main><div id="messages"></div></main><button id="jump" hidden></button><span id="badge" hidden></span>`;
    const container = document.getElementById('messages');
    const state = { unreadScrollCount: 0, hasMoreMessages: true, isLoadingMore: false };
    const teleported = [];
    const scroll = createScrollManager(
      { container, jumpButton: document.getElementById('jump'), jumpBadge: document.getElementById('badge') },
      { state, onTeleport: (id, h) => teleported.push([id, h]) },
    );
    return { container, state, scroll, teleported, badge: document.getElementById('badge'), button: document.getElementById('jump') };
  }

  test('the counter badge shows "99+" above 99, pulses on change and bounces the button on arrivals', () => {
    const m = manager();
    assert.deepEqual([0, 1, 99, 100, 250].map(badgeText), ['0', '1', '99', '99+', '99+']);
    m.scroll.incrementUnread();
    assert.equal(m.badge.textContent, '1');
    assert.ok(!m.badge.hidden);
    assert.ok(m.badge.classList.contains('pulse'));
    assert.ok(m.button.classList.contains('bounce'));
    m.scroll.setUnreadCount(120);
    assert.equal(m.badge.textContent, '99+');
    m.scroll.decrementUnread();
    assert.equal(m.state.unreadScrollCount, 119);
    m.scroll.setUnreadCount(0);
    assert.ok(m.badge.hidden);
  });

  test('a message not on the page is handed to the teleport, one that is is centred', () => {
    const m = manager();
    m.container.innerHTML = '<div class="message-bubble" id="msg-5"></div>';
    assert.equal(m.scroll.scrollToMessage('msg-5'), true);
    assert.ok(document.getElementById('msg-5').classList.contains('highlight-flash'));
    assert.equal(m.scroll.scrollToMessage(9, false), false);
    assert.deepEqual(m.teleported, [['msg-9', false]]);
  });

  test('sticky date: the last separator within 50 px of the top', () => {
    const m = manager();
    m.container.innerHTML = ['Lunes', 'Ayer', 'Hoy'].map((d) => `<div class="date-separator">${d}</div>`).join('');
    const tops = { Lunes: -300, Ayer: 40, Hoy: 51 };
    m.container.getBoundingClientRect = () => ({ top: 0 });
    for (const s of m.container.querySelectorAll('.date-separator')) s.getBoundingClientRect = () => ({ top: tops[s.textContent] });
    assert.equal(stickyDateLabel(m.container), 'Ayer');
    tops.Ayer = 60;
    assert.equal(stickyDateLabel(m.container), 'Lunes');
    m.container.dispatchEvent(new window.Event('scroll'));
    const header = document.querySelector('main .sticky-date-header');
    assert.equal(header.textContent, 'Lunes');
    assert.ok(header.classList.contains('is-visible'));
  });

  test('anchoring when the list changes size: the divider, or the bottom, never against the user', () => {
    const m = manager();
    fixedGeometry(m.container);
    m.container.innerHTML = '<div class="unread-divider"></div><img>';
    const divider = m.container.querySelector('.unread-divider');
    const centred = [];
    divider.scrollIntoView = (o) => centred.push(o.block);
    const grow = () => m.container.querySelector('img').dispatchEvent(new window.Event('load'));
    const settle = () => { m.state.isProgrammaticScroll = false; };

    m.scroll.centre(divider, false);
    settle();
    grow();
    assert.deepEqual(centred, ['center', 'center'], 'the divider stays centred');

    m.scroll.scrollToBottom();
    settle();
    m.container.scrollTop = 1000;
    grow();
    assert.equal(m.container.scrollTop, 1500, 'a list at the bottom stays there');

    for (const [name, set, unset] of [
      ['manual scrolling', () => { m.state.isManualScrolling = true; }, () => { m.state.isManualScrolling = false; }],
      ['the interface scrolling', () => { m.state.isProgrammaticScroll = true; }, settle],
      ['a menu open', () => m.scroll.suspendAnchoring(), () => m.scroll.resumeAnchoring()],
      ['an older page loading', () => { m.state.isLoadingMore = true; }, () => { m.state.isLoadingMore = false; }],
    ]) {
      m.container.scrollTop = 1000;
      set();
      grow();
      assert.equal(m.container.scrollTop, 1000, `no anchoring during ${name}`);
      unset();
    }
    grow();
    assert.equal(m.container.scrollTop, 1500);
  });

  test('content added inside the list (badges under the last bubble) keeps a list at the bottom, also after the interface scrolled', async () => {
    const m = manager();
    fixedGeometry(m.container);
    m.container.innerHTML = '<div class="message-bubble"></div>';
    await Promise.resolve();
    m.scroll.scrollToBottom();
    m.state.isProgrammaticScroll = false;
    const addBadges = async () => {
      m.container.scrollTop = 1450;
      m.container.querySelector('.message-bubble').append(document.createElement('div'));
      await Promise.resolve();
    };
    await addBadges();
    assert.equal(m.container.scrollTop, 1500, 'back at the bottom');
    m.scroll.setProgrammaticScroll(true);
    await addBadges();
    assert.equal(m.container.scrollTop, 1450, 'not during the interface\'s own scrolling...');
    m.scroll.setProgrammaticScroll(false);
    assert.equal(m.container.scrollTop, 1500, '...but as soon as it is over');
    m.state.isProgrammaticScroll = false;
    m.state.isManualScrolling = true;
    await addBadges();
    assert.equal(m.container.scrollTop, 1450, 'not while the user scrolls');
    m.state.isManualScrolling = false;
    m.container.scrollTop = 1000;
    m.container.querySelector('.message-bubble').append(document.createElement('div'));
    await Promise.resolve();
    assert.equal(m.container.scrollTop, 1000, 'a view far from the bottom was moved by the reader and stays');
  });
});
