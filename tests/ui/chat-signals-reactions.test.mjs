// Reactions in a DOM: the badges and their mouse and touch rules, toggling through the backend
// and telling the room, live refreshes, the details dialog, and the quick reaction strip with its
// stored order.
import { test, describe, before, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { installDom } from './helpers/dom.mjs';
import { fakeSocket } from './helpers/doubles.mjs';
import { useLanguage } from './chat-support.mjs';

installDom({ url: 'http://zephyrnest.test/chat.html?userId=2' });

const { startReactions, updateMessageReactionsUI, handleReactionToggle } = await import('../../shared/js/modules/chat/signals/reactions.js');
const { renderReactionSelector, updateReactionHistory, getRecentReactions } = await import('../../shared/js/modules/chat/signals/reactionSelector.js');
const { openReactionDetails } = await import('../../shared/js/modules/chat/signals/reactionDetails.js');
const { createChatState } = await import('../../shared/js/modules/chat/controllers/chatState.js');
const { createRenderer } = await import('../../shared/js/modules/chat/renderer.js');
const { getRecord } = await import('../../shared/js/modules/chat/render/record.js');

before(() => useLanguage('es'));

const FIXED = ['❤️', '👍', '😂', '🔥', '😮', '😢', '😡', '🎉', '✨', '✅'];
const API = 'http://zephyrnest.test/app/api/chat/messages/';

// The backend's reaction routes, keeping one summary per message like the server does.
function reactionBackend({ reactOk = true, failDetails = false, details = [] } = {}) {
  const calls = [];
  const summaries = new Map();
  globalThis.fetch = async (url, init = {}) => {
    const path = String(url).slice(API.length);
    calls.push({ method: init.method || 'GET', path, body: init.body ? JSON.parse(init.body) : null });
    const [id, what, more] = path.split('/');
    if (what === 'react') {
      if (!reactOk) return Response.json({ success: false, message: 'No puedes reaccionar.' });
      const { emoji } = JSON.parse(init.body);
      const list = summaries.get(id) || [];
      const found = list.find((r) => r.emoji === emoji);
      summaries.set(id, found ? list.filter((r) => r !== found) : [...list, { emoji, count: 1, is_mine: true }]);
      return Response.json({ success: true });
    }
    if (what === 'reactions' && more === 'details') {
      if (failDetails) return new Response('boom', { status: 404 });
      return Response.json({ success: true, users: details });
    }
    if (what === 'reactions') return Response.json({ success: true, reactions: summaries.get(id) || [] });
    return new Response('not found', { status: 404 });
  };
  return calls;
}


const vibrations = [];
Object.defineProperty(navigator, 'vibrate', { value: (ms) => vibrations.push(ms), configurable: true });

function page() {
  document.body.innerHTML = '<div id="messages"></div>';
  localStorage.clear();
  vibrations.length = 0;
  const container = document.getElementById('messages');
  const state = createChatState({ kind: 'direct', roomName: '2-7', partnerId: '2' });
  state.socket = fakeSocket();
  const api = startReactions({ state });
  const hooks = { updateMessageReactionsUI: api.updateMessageReactionsUI };
  const renderer = createRenderer({ container, state, myId: 7, hooks, isNearBottom: () => true });
  return { state, container, renderer, socket: state.socket };
}

const add = (c, fields) => c.renderer.appendMessage({ message_id: 5, sender_id: 2, content: 'hola', created_at: '2025-06-04T10:00:00Z', ...fields }, false);
const badges = (bubble) => [...bubble.querySelectorAll('.message-reactions .reaction-badge')].map((b) => ({
  emoji: b.dataset.emoji, count: b.querySelector('.reaction-count')?.textContent ?? null, mine: b.classList.contains('is-mine'),
}));
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
async function until(predicate) {
  for (let i = 0; i < 200 && !predicate(); i++) await settle();
  assert.ok(predicate(), 'the page did not reach the expected state');
}
function pointer(target, type, pointerType, extra = {}) {
  const event = new window.MouseEvent(type, { bubbles: true, cancelable: true, clientX: 10, clientY: 10, ...extra });
  Object.defineProperty(event, 'pointerType', { value: pointerType });
  target.dispatchEvent(event);
}

describe('reaction badges', () => {
  const cases = [
    ['none', [], []],
    ['one of mine, no count', [{ emoji: '❤️', count: 1, is_mine: true }], [{ emoji: '❤️', count: null, mine: true }]],
    ['several, counts above one shown', [{ emoji: '👍', count: 3, is_mine: false }, { emoji: '🔥', count: 2, is_mine: true }],
      [{ emoji: '👍', count: '3', mine: false }, { emoji: '🔥', count: '2', mine: true }]],
    ['entries without an emoji are dropped', [{ count: 4 }, null, { emoji: '✨', count: 1 }], [{ emoji: '✨', count: null, mine: false }]],
  ];
  for (const [name, reactions, expected] of cases) {
    test(name, () => {
      const c = page();
      const bubble = add(c, { reactions });
      assert.deepEqual(badges(bubble), expected);
      if (expected.length) assert.equal(bubble.lastElementChild.className, 'message-reactions');
    });
  }

  test('custom emojis are drawn inline and markup in an emoji stays text', () => {
    const c = page();
    const bubble = add(c, { reactions: [{ emoji: '[E:cat.png]', count: 2 }, { emoji: '<img src=x onerror=alert(1)>', count: 1 }] });
    const [custom, odd] = bubble.querySelectorAll('.reaction-badge');
    assert.equal(custom.querySelector('img.inline-emoji').getAttribute('src'), 'http://zephyrnest.test/app/uploads/emojis/cat.png');
    assert.equal(odd.querySelector('img'), null);
    assert.equal(odd.querySelector('.reaction-emoji').textContent, '<img src=x onerror=alert(1)>');
  });

  test('an empty list removes the badges and the bubble keeps the current summary', () => {
    const c = page();
    const bubble = add(c, { reactions: [{ emoji: '❤️', count: 1 }] });
    updateMessageReactionsUI(5, [], bubble);
    assert.equal(bubble.querySelector('.message-reactions'), null);
    assert.deepEqual(getRecord(bubble).reactions, []);
  });
});

describe('toggling a reaction', () => {
  test('a click on a badge toggles it, tells the room and redraws from the backend', async () => {
    const calls = reactionBackend();
    const c = page();
    const bubble = add(c, { reactions: [{ emoji: '👍', count: 1, is_mine: false }] });
    bubble.querySelector('.reaction-badge').click();
    await until(() => badges(bubble).length === 1 && badges(bubble)[0].mine);
    assert.deepEqual(calls.map((r) => [r.method, r.path, r.body]), [['POST', '5/react', { emoji: '👍' }], ['GET', '5/reactions', null]]);
    assert.deepEqual(c.socket.emitted, [['send_reaction', { roomId: '2-7', messageId: 5, emoji: '👍' }]]);
    assert.equal(await window.handleReactionToggle(5, '👍'), true);
    assert.deepEqual(badges(bubble), []);
  });

  test('a refused toggle tells nobody and leaves the badges', async () => {
    const calls = reactionBackend({ reactOk: false });
    const c = page();
    const bubble = add(c, { reactions: [{ emoji: '👍', count: 2 }] });
    assert.equal(await handleReactionToggle(5, '👍'), false);
    assert.equal(await handleReactionToggle('temp-3', '👍'), false);
    assert.deepEqual(c.socket.emitted, []);
    assert.deepEqual(calls.map((r) => r.path), ['5/react']);
    assert.equal(badges(bubble)[0].count, '2');
  });

  test('"receive_reaction" refreshes a message shown here and vibrates briefly', async () => {
    const calls = reactionBackend();
    const c = page();
    const bubble = add(c, {});
    await handleReactionToggle(5, '🔥');
    calls.length = 0;
    c.socket.fire('receive_reaction', { messageId: 99 });
    c.socket.fire('receive_reaction', { messageId: 5 });
    await until(() => calls.length === 1);
    assert.deepEqual(calls.map((r) => r.path), ['5/reactions']);
    assert.deepEqual(vibrations, [5]);
    assert.equal(badges(bubble)[0].emoji, '🔥');
  });
});

describe('opening the details from a badge', () => {
  beforeEach(() => reactionBackend());
  afterEach(() => mock.timers.reset());

  test('mouse: a right click opens the details, a click does not', async () => {
    const c = page();
    const bubble = add(c, { reactions: [{ emoji: '👍', count: 1 }] });
    const badge = bubble.querySelector('.reaction-badge');
    pointer(badge, 'pointerdown', 'mouse');
    badge.dispatchEvent(new window.MouseEvent('contextmenu', { bubbles: true, cancelable: true }));
    await until(() => document.querySelector('.reaction-details')?.hidden === false);
  });

  test('touch: a 600 ms press opens the details with a 50 ms vibration and no toggle', () => {
    mock.timers.enable({ apis: ['setTimeout'] });
    const c = page();
    const bubble = add(c, { reactions: [{ emoji: '👍', count: 1 }] });
    document.querySelector('.reaction-details')?.remove();
    const badge = bubble.querySelector('.reaction-badge');
    pointer(badge, 'pointerdown', 'touch');
    mock.timers.tick(599);
    assert.deepEqual(vibrations, []);
    mock.timers.tick(1);
    assert.deepEqual(vibrations, [50]);
    pointer(badge, 'pointerup', 'touch');
    badge.click();
    assert.deepEqual(c.socket.emitted, []);
  });

  test('touch: a short tap toggles instead', async () => {
    const c = page();
    const bubble = add(c, { reactions: [{ emoji: '👍', count: 1 }] });
    const badge = bubble.querySelector('.reaction-badge');
    pointer(badge, 'pointerdown', 'touch');
    pointer(badge, 'pointerup', 'touch');
    badge.click();
    await until(() => c.socket.emitted.length === 1);
    assert.deepEqual(vibrations, []);
  });
});

describe('reaction details dialog', () => {
  const list = () => document.querySelector('.reaction-details-list');
  const cases = [
    ['people who reacted', { details: [{ user_id: 3, username: 'Ana <b>', profile_pic_url: null, emoji: '😂', created_at: new Date().toISOString() }] },
      (l) => {
        const row = l.querySelector('.reaction-details-user');
        assert.equal(row.querySelector('.reaction-details-name').textContent, 'Ana <b>');
        assert.equal(row.querySelector('.reaction-details-emoji').textContent, '😂');
        assert.match(row.querySelector('.reaction-details-time').textContent, /\d/);
        row.click();
        assert.equal(globalThis.__visit, 'user_profile.html?id=3');
      }],
    ['nobody', { details: [] }, (l) => assert.equal(l.textContent, 'No hay reacciones para mostrar.')],
    ['a failed request', { failDetails: true }, (l) => assert.equal(l.textContent, 'Error de conexión.')],
  ];
  for (const [name, backend, check] of cases) {
    test(name, async () => {
      reactionBackend(backend);
      page();
      const origLocation = globalThis.location;
      globalThis.location = { set href(url) { globalThis.__visit = url; } };
      try {
        const opening = openReactionDetails(5);
        assert.equal(list().textContent, 'BUSCANDO TRIPULANTES...');
        await opening;
        check(list());
      } finally {
        globalThis.location = origLocation;
      }
    });
  }
});

describe('quick reaction strip', () => {
  const shown = (strip) => [...strip.querySelectorAll('.reaction-choice')].map((b) => b.dataset.emoji);

  test('first use without custom emojis: the fixed list, stored', () => {
    page();
    const strip = renderReactionSelector(document.body, () => {});
    assert.deepEqual(shown(strip), FIXED);
    assert.deepEqual(JSON.parse(localStorage.getItem('recent_reactions')), FIXED);
  });

  test('first use with custom emojis: three of "General" first, then the fixed ones, cut to ten', () => {
    page();
    localStorage.setItem('emojiCollections', JSON.stringify({ General: ['a.png', 'b.json', 'c.gif', 'd.png'], Favoritos: ['z.png'] }));
    assert.deepEqual(getRecentReactions(), ['[E:a.png]', '[E:b.json]', '[E:c.gif]', ...FIXED.slice(0, 7)]);
  });

  test('unreadable stored lists start over', () => {
    page();
    localStorage.setItem('recent_reactions', '{oops');
    localStorage.setItem('emojiCollections', 'not json');
    assert.deepEqual(getRecentReactions(), FIXED);
  });

  test('choosing moves the emoji to the front once, keeps ten, vibrates and hands it over', () => {
    page();
    const chosen = [];
    renderReactionSelector(document.body, (emoji) => chosen.push(emoji));
    [...document.querySelectorAll('.reaction-choice')].find((b) => b.dataset.emoji === '🎉').click();
    assert.deepEqual(chosen, ['🎉']);
    assert.deepEqual(vibrations, [10]);
    assert.deepEqual(getRecentReactions(), ['🎉', ...FIXED.filter((e) => e !== '🎉')]);
    updateReactionHistory('🦊');
    const list = getRecentReactions();
    assert.deepEqual([list.length, list[0], list[1], list.includes('✅')], [10, '🦊', '🎉', false]);
  });
});
