// The chat list keeps its relative times current: a minute later "Hace 30s" reads "Hace 1m" and
// a live "Ahora" reads "Hace 1m"; only the changed time texts are written; nothing runs while the
// page is hidden and the times are brought up to date the moment it is shown again.
import { test, describe, before, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { installDom } from './helpers/dom.mjs';
import { useListLanguage } from './chat-list-support.mjs';

installDom({ url: 'http://zephyrnest.test/chat_list.html' });
const { createListView } = await import('../../shared/js/modules/chatList/listView.js');
const { attachRealtime } = await import('../../shared/js/modules/chatList/realtime.js');
const { startLiveTimes, TIME_REFRESH_MS } = await import('../../shared/js/modules/chatList/liveTimes.js');

const START = Date.parse('2026-03-10T12:00:00Z');
const ME = 7;
const ago = (ms) => (ms === null ? null : new Date(START - ms).toISOString());
const entry = (id, agoMs) => ({
  user_id: id, username: `U${id}`, last_message_id: id, last_message_content: `m${id}`,
  last_message_sender_id: id, last_message_at: ago(agoMs), is_active: true,
});

let container;
let live;
const listeners = new Map();
const time = (id) => document.querySelector(`#convo-user-${id} [data-part="time"]`).textContent;
const times = () => [...container.children].map((r) => r.querySelector('[data-part="time"]').textContent);

function setHidden(hidden) {
  Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
  document.dispatchEvent(new window.Event('visibilitychange'));
}

before(() => useListLanguage('es'));
beforeEach(() => {
  mock.timers.enable({ apis: ['setInterval', 'Date'], now: START });
  document.body.innerHTML = '<nav id="list"></nav>';
  container = document.getElementById('list');
  const view = createListView(container, { myId: ME });
  view.replace([entry(1, 30_000), entry(2, 59 * 60_000 + 30_000), entry(3, 5 * 3600_000), entry(4, null)]);
  listeners.clear();
  attachRealtime({ on: (event, fn) => listeners.set(event, fn) }, { view, reload() {}, myId: ME });
  live = startLiveTimes(container);
});
afterEach(() => {
  live.stop();
  delete document.hidden;
  mock.timers.reset();
});

describe('live relative times', () => {
  test('each minute the times are recomputed with the shared formatter', () => {
    const steps = [
      [0, ['Hace 30s', 'Hace 59m', 'Hace 5h', '']],
      [1, ['Hace 1m', 'Hace 1h', 'Hace 5h', '']],
      [60, ['Hace 1h', 'Hace 2h', 'Hace 6h', '']],
    ];
    for (const [minutes, expected] of steps) {
      mock.timers.tick(minutes * TIME_REFRESH_MS);
      assert.deepEqual(times(), expected, `after ${minutes} more minutes`);
    }
  });

  test('a live "Ahora" ages like the others', () => {
    listeners.get('receive_message')({ sender_id: 3, receiver_id: ME, message_id: 900, content: 'hola' });
    assert.equal(time(3), 'Ahora');
    mock.timers.tick(TIME_REFRESH_MS);
    assert.equal(time(3), 'Hace 1m');
    assert.equal(container.firstElementChild.id, 'convo-user-3');
  });

  test('only the rows whose text changed are written; nothing else in the list moves', () => {
    const observer = new MutationObserver(() => {});
    observer.observe(container, { subtree: true, childList: true, attributes: true, characterData: true });
    mock.timers.tick(TIME_REFRESH_MS);
    const touched = new Set(observer.takeRecords().map((r) => (r.target.nodeType === 1 ? r.target : r.target.parentNode).closest('.chat-row').id));
    observer.disconnect();
    // Row 3 still reads "Hace 5h" and row 4 has no time: neither is touched.
    assert.deepEqual([...touched].sort(), ['convo-user-1', 'convo-user-2']);
  });

  test('hidden: no refresh; shown again: refreshed at once, then every minute', () => {
    setHidden(true);
    mock.timers.tick(10 * TIME_REFRESH_MS);
    assert.deepEqual(times(), ['Hace 30s', 'Hace 59m', 'Hace 5h', '']);
    setHidden(false);
    assert.deepEqual(times(), ['Hace 10m', 'Hace 1h', 'Hace 5h', '']);
    mock.timers.tick(50 * TIME_REFRESH_MS);
    assert.equal(time(1), 'Hace 1h');
  });

  test('stopped, the times stay as they are', () => {
    live.stop();
    mock.timers.tick(5 * TIME_REFRESH_MS);
    setHidden(false);
    assert.equal(time(1), 'Hace 30s');
  });
});
