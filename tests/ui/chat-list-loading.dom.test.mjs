// Loading the chat list: pages of 20 by cursor, one request at a time, reloads asked for while a
// request runs, paging near the end of the scroll, search (results, nothing found, clearing,
// stale answers, paging stopped), failures that keep the rows, and the frame messages.
import { test, describe, before, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { installDom } from './helpers/dom.mjs';
import { useListLanguage } from './chat-list-support.mjs';

installDom({ url: 'http://zephyrnest.test/chat_list.html?embed=1' });
const { createListView } = await import('../../shared/js/modules/chatList/listView.js');
const { createListLoader, watchScrollEnd, debounce } = await import('../../shared/js/modules/chatList/listLoader.js');
const { postOpen, listenForReload } = await import('../../shared/js/modules/chatList/frameBridge.js');

const entry = (id) => ({ user_id: id, username: `U${id}`, last_message_id: id, last_message_content: `m${id}`, last_message_sender_id: id, is_active: true });
const range = (from, n) => Array.from({ length: n }, (_, i) => entry(from + i));

// A backend stand-in: each request waits until the test answers it.
function backend() {
  const pending = [];
  const fetchJson = (path) => new Promise((resolve, reject) => pending.push({ path, resolve, reject }));
  return {
    fetchJson,
    pending,
    paths: () => pending.map((p) => p.path),
    async answer(body, index = 0) {
      const [call] = pending.splice(index, 1);
      call.resolve(body);
      await new Promise((r) => setTimeout(r, 0));
    },
    async fail(index = 0) {
      const [call] = pending.splice(index, 1);
      call.reject(new Error('caída'));
      await new Promise((r) => setTimeout(r, 0));
    },
  };
}

let view;
let api;
let loader;
let states;
const ids = () => [...document.getElementById('list').children].map((r) => r.dataset.id);

before(() => useListLanguage('es'));
beforeEach(() => {
  document.body.innerHTML = '<div id="scroll"><nav id="list"></nav></div>';
  view = createListView(document.getElementById('list'), { myId: 99 });
  api = backend();
  states = [];
  loader = createListLoader(view, { fetchJson: api.fetchJson, onState: (s) => states.push(s) });
});

describe('pages', () => {
  test('first page of 20, then the next by cursor; a short page ends the paging', async () => {
    loader.loadFirstPage();
    assert.deepEqual(api.paths(), ['/api/chat/conversations?limit=20']);
    await api.answer({ success: true, conversations: range(1, 20), next_cursor: 'c/1+2' });
    assert.equal(ids().length, 20);
    loader.loadNextPage();
    assert.deepEqual(api.paths(), ['/api/chat/conversations?limit=20&cursor=c%2F1%2B2']);
    await api.answer({ success: true, conversations: range(21, 5), next_cursor: null });
    assert.equal(ids().length, 25);
    loader.loadNextPage();
    assert.equal(api.pending.length, 0, 'no more pages after a short one');
    assert.deepEqual(states, ['loading', 'ready']);
  });

  test('one request at a time; a reload asked for meanwhile runs right after', async () => {
    loader.loadFirstPage();
    await api.answer({ success: true, conversations: range(1, 20), next_cursor: 'c1' });
    loader.loadNextPage();
    loader.loadNextPage();
    loader.loadFirstPage();
    loader.loadFirstPage();
    assert.equal(api.pending.length, 1);
    await api.answer({ success: true, conversations: range(21, 20), next_cursor: 'c2' });
    assert.deepEqual(api.paths(), ['/api/chat/conversations?limit=20'], 'the queued reload, once');
    await api.answer({ success: true, conversations: [entry(7), entry(3)], next_cursor: null });
    assert.deepEqual(ids(), ['7', '3']);
  });

  test('a failure keeps the rows; an empty first answer says so', async () => {
    loader.loadFirstPage();
    await api.answer({ success: true, conversations: range(1, 3), next_cursor: null });
    loader.loadFirstPage();
    await api.fail();
    assert.deepEqual(ids(), ['1', '2', '3']);
    loader.loadFirstPage();
    await api.answer({ success: false, message: 'no' });
    assert.deepEqual(ids(), ['1', '2', '3']);
    loader.loadFirstPage();
    await api.answer({ success: true, conversations: [], next_cursor: null });
    assert.equal(states.at(-1), 'empty');
  });

  test('a first page shorter than its box asks for the next one at once, until the box is full', async () => {
    const scroller = document.getElementById('scroll');
    let height = 300;
    Object.defineProperties(scroller, { scrollHeight: { get: () => height, configurable: true }, clientHeight: { value: 900, configurable: true } });
    const check = watchScrollEnd(scroller, () => loader.loadNextPage());
    loader = createListLoader(view, { fetchJson: api.fetchJson, onIdle: check });
    loader.loadFirstPage();
    await api.answer({ success: true, conversations: range(1, 20), next_cursor: 'c1' });
    assert.deepEqual(api.paths(), ['/api/chat/conversations?limit=20&cursor=c1']);
    height = 2000;
    await api.answer({ success: true, conversations: range(21, 20), next_cursor: 'c2' });
    assert.equal(api.pending.length, 0, 'a full box waits for scrolling');
  });

  test('scrolling to within 100 pixels of the end asks for more', () => {
    const scroller = document.getElementById('scroll');
    let asked = 0;
    Object.defineProperties(scroller, { scrollHeight: { value: 1000, configurable: true }, clientHeight: { value: 400, configurable: true } });
    watchScrollEnd(scroller, () => { asked += 1; });
    for (const [top, total] of [[450, 0], [499, 0], [500, 1], [600, 2]]) {
      scroller.scrollTop = top;
      scroller.dispatchEvent(new window.Event('scroll'));
      assert.equal(asked, total, `at ${top}`);
    }
  });
});

describe('search', () => {
  test('results replace the list, nothing found says so, clearing restores the first page; paging stops meanwhile', async () => {
    loader.loadFirstPage();
    await api.answer({ success: true, conversations: range(1, 20), next_cursor: 'c1' });
    loader.search('  a b&c ');
    assert.deepEqual(api.paths(), ['/api/chat/search?q=a%20b%26c']);
    await api.answer({ success: true, conversations: [entry(4)] });
    assert.deepEqual(ids(), ['4']);
    loader.loadNextPage();
    assert.equal(api.pending.length, 0, 'no paging while searching');
    loader.search('zz');
    await api.answer({ success: true, conversations: [] });
    assert.deepEqual(ids(), []);
    assert.equal(states.at(-1), 'no-results');
    loader.search('');
    assert.deepEqual(api.paths(), ['/api/chat/conversations?limit=20']);
    await api.answer({ success: true, conversations: range(1, 20), next_cursor: 'c1' });
    assert.equal(ids().length, 20);
    assert.equal(states.at(-1), 'ready');
  });

  test('an older search answer arriving after a newer one, or after clearing, is ignored', async () => {
    loader.search('uno');
    loader.search('dos');
    await api.answer({ success: true, conversations: [entry(2)] }, 1);
    await api.answer({ success: true, conversations: [entry(1)] }, 0);
    assert.deepEqual(ids(), ['2']);
    loader.search('tres');
    loader.search('');
    await api.answer({ success: true, conversations: [entry(3)] }, 0);
    await api.answer({ success: true, conversations: [entry(8)], next_cursor: null }, 0);
    assert.deepEqual(ids(), ['8']);
  });

  test('a first page answered after a search started does not replace the results', async () => {
    loader.loadFirstPage();
    loader.search('x');
    await api.answer({ success: true, conversations: [entry(5)] }, 1);
    await api.answer({ success: true, conversations: range(1, 20), next_cursor: 'c' }, 0);
    assert.deepEqual(ids(), ['5']);
  });

  test('debounce runs once with the last text after the quiet time', async () => {
    const seen = [];
    const run = debounce((text) => seen.push(text), 5);
    run('h');
    run('ho');
    run('hol');
    await new Promise((r) => setTimeout(r, 30));
    assert.deepEqual(seen, ['hol']);
  });
});

describe('inside the chat master page', () => {
  test('opening posts "chat:open" to the parent with the page origin as target', () => {
    const posted = [];
    const win = { parent: { postMessage: (data, origin) => posted.push({ data, origin }) }, location: { origin: 'http://zephyrnest.test' } };
    postOpen(win, { id: 5, type: 'user', scrollTo: 42 });
    postOpen(win, { id: 9, type: 'group', scrollTo: 0 });
    assert.deepEqual(posted, [
      { data: { type: 'chat:open', payload: { id: '5', type: 'user', scrollTo: 42 } }, origin: 'http://zephyrnest.test' },
      { data: { type: 'chat:open', payload: { id: '9', type: 'group', scrollTo: 0 } }, origin: 'http://zephyrnest.test' },
    ]);
  });

  test('"list:reload" is heard only from the parent on the same origin', () => {
    const parent = {};
    const listeners = [];
    const win = { parent, location: { origin: 'http://zephyrnest.test' }, addEventListener: (_t, fn) => listeners.push(fn) };
    let reloads = 0;
    listenForReload(win, () => { reloads += 1; });
    const cases = [
      [{ origin: 'http://zephyrnest.test', source: parent, data: { type: 'list:reload' } }, 1],
      [{ origin: 'http://evil.test', source: parent, data: { type: 'list:reload' } }, 0],
      [{ origin: 'http://zephyrnest.test', source: {}, data: { type: 'list:reload' } }, 0],
      [{ origin: 'http://zephyrnest.test', source: parent, data: { type: 'chat:open' } }, 0],
      [{ origin: 'http://zephyrnest.test', source: parent, data: null }, 0],
    ];
    for (const [event, want] of cases) {
      reloads = 0;
      listeners[0](event);
      assert.equal(reloads, want, JSON.stringify({ origin: event.origin, data: event.data }));
    }
  });
});
