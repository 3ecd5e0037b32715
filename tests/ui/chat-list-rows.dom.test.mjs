// Rows of the chat list in a DOM: what a row shows for an entry (ids, classes, data, prefix,
// status icons, read marks, archived state, link), and a refresh that reuses rows, keeps the
// scroll position and touches only what changed.
import { test, describe, before, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { installDom } from './helpers/dom.mjs';
import { useListLanguage } from './chat-list-support.mjs';

installDom({ url: 'http://zephyrnest.test/chat_list.html' });
const { createListView } = await import('../../shared/js/modules/chatList/listView.js');

const ME = 7;
const recent = new Date(Date.now() - 5 * 60_000).toISOString();
const direct = (id, fields = {}) => ({
  user_id: id, username: `U${id}`, profile_pic_url: '/uploads/avatars/default-avatar.png', equipped_frame: null,
  last_message_id: 100 + id, last_message_content: `hola ${id}`, last_message_at: recent, last_message_sender_id: id,
  last_message_read: false, unread_count: 0, has_mention: false, is_muted: false, is_active: true, ...fields,
});
const group = (id, fields = {}) => ({
  group_id: id, group_name: `G${id}`, group_photo: '/uploads/groups/default-group.png', last_message_id: 500 + id,
  last_message_content: 'buenas', last_message_at: recent, last_message_sender_id: 3, last_msg_username: 'Cai',
  unread_count: 0, has_mention: false, is_muted: false, is_active: true, group_readers: [], my_role_ids: [], ...fields,
});

let view;
let container;
function setup() {
  document.body.innerHTML = '<div id="scroll" style="height:100px;overflow:auto"><nav id="list"></nav></div>';
  container = document.getElementById('list');
  view = createListView(container, { myId: ME, scroller: document.getElementById('scroll') });
  return view;
}
const row = (id) => document.getElementById(id);
const shown = (r, part) => {
  const node = r.querySelector(`[data-part="${part}"]`);
  return node.hidden ? null : node.textContent;
};

before(() => useListLanguage('es'));
beforeEach(setup);

describe('what a row shows', () => {
  test('a direct row: id, data, link, avatar silhouette, time and preview', () => {
    view.replace([direct(5, { equipped_frame: '/frames/gold.png' })]);
    const r = row('convo-user-5');
    assert.equal(r.tagName, 'A');
    assert.deepEqual({ ...r.dataset }, { type: 'user', id: '5', active: 'true', lastSender: '5', lastMessageId: '105', unread: '0' });
    assert.equal(r.getAttribute('href'), 'chat.html?userId=5&scrollTo=105');
    assert.ok(row('status-icons-user-5'), 'status icons area by id');
    const img = r.querySelector('img.chat-list-avatar');
    assert.match(img.src, /^data:image\/svg\+xml/, 'a default picture draws the silhouette');
    assert.equal(img.getAttribute('data-frame-url'), '/frames/gold.png');
    assert.equal(r.querySelector('.chat-row-name').textContent, 'U5');
    assert.equal(shown(r, 'time'), 'Hace 5m');
    assert.equal(shown(r, 'prefix'), null);
    assert.equal(r.querySelector('[data-part="snippet"]').textContent, 'hola 5');
    assert.equal(r.querySelector('.group-badge'), null);
  });

  test('a group row: "GRP" badge, group link, author prefix; no name gives "Sin nombre"', () => {
    view.replace([group(4, { group_name: null })]);
    const r = row('convo-group-4');
    assert.equal(r.querySelector('.group-badge').textContent, 'GRP');
    assert.equal(r.getAttribute('href'), 'chat.html?groupId=4&scrollTo=504');
    assert.equal(r.querySelector('.chat-row-name').textContent, 'Sin nombre');
    assert.equal(shown(r, 'prefix'), 'Cai: ');
    assert.equal(r.querySelector('img.chat-list-avatar').style.borderRadius, '12px');
  });

  const prefixes = [
    ['own message', direct(5, { last_message_sender_id: ME }), 'Tú: '],
    ['own message in a group', group(4, { last_message_sender_id: ME }), 'Tú: '],
    ['group notice "¡Grupo creado!"', group(4, { last_message_content: '¡Grupo creado! 🎉' }), null],
    ['group notice with 👑', group(4, { last_message_content: '👑 Cai es admin' }), null],
    ['reaction preview', group(4, { last_message_content: '[REACTION_V1]{"text":"x","emoji":"❤️","reactor":"Cai"}' }), null],
    ['partner message in a direct conversation', direct(5), null],
    ['conversation without messages', group(4, { last_message_id: null, last_message_content: null, last_message_sender_id: null }), null],
  ];
  for (const [name, entry, want] of prefixes) {
    test(`prefix: ${name}`, () => {
      view.replace([entry]);
      assert.equal(shown(container.firstElementChild, 'prefix'), want);
    });
  }

  test('status icons in order: "@" badge, unread counter, read marks; class "unread"', () => {
    view.replace([direct(5, { has_mention: true, unread_count: 3 }), direct(6, { unread_count: 250 })]);
    const r = row('convo-user-5');
    assert.deepEqual([...row('status-icons-user-5').children].filter((c) => !c.hidden).map((c) => c.className), ['mention-badge', 'unread-count']);
    assert.equal(shown(r, 'unread'), '3');
    assert.ok(r.classList.contains('unread'));
    assert.equal(shown(row('convo-user-6'), 'unread'), '99+');
  });

  test('read marks: the partner avatar for an own read message ("is-seen"), none when unread or not own', () => {
    view.replace([
      direct(5, { last_message_sender_id: ME, last_message_read: 1 }),
      direct(6, { last_message_sender_id: ME, last_message_read: false }),
      direct(8, { last_message_read: true }),
    ]);
    assert.ok(row('convo-user-5').classList.contains('is-seen'));
    assert.equal(row('convo-user-5').querySelectorAll('.read-marks img.read-avatar').length, 1);
    for (const id of ['convo-user-6', 'convo-user-8']) {
      assert.equal(row(id).classList.contains('is-seen'), false);
      assert.equal(row(id).querySelector('.read-marks').hidden, true);
    }
  });

  test('group read marks: at most four avatars after a "+" disc when there are more', () => {
    const readers = (n) => Array.from({ length: n }, (_, i) => ({ id: 20 + i, avatar: '' }));
    view.replace([group(1, { group_readers: readers(3) }), group(2, { group_readers: readers(6) })]);
    const marks = (id) => [...row(id).querySelector('.read-marks').children].map((c) => c.classList[0]);
    assert.deepEqual(marks('convo-group-1'), ['read-avatar', 'read-avatar', 'read-avatar']);
    assert.deepEqual(marks('convo-group-2'), ['read-more', 'read-avatar', 'read-avatar', 'read-avatar', 'read-avatar']);
  });

  test('muted and archived rows', () => {
    view.replace([direct(5, { is_muted: true }), group(4, { is_active: false }), group(9, { is_active: 0 })]);
    assert.equal(row('convo-user-5').querySelector('[data-part="muted"]').hidden, false);
    for (const id of ['convo-group-4', 'convo-group-9']) {
      assert.ok(row(id).classList.contains('is-archived'));
      assert.equal(row(id).dataset.active, 'false');
    }
    assert.equal(row('convo-user-5').classList.contains('is-archived'), false);
  });

  test('names and previews with markup stay text', () => {
    view.replace([direct(5, { username: '<img src=x onerror=alert(1)>', last_message_content: '<b>hey</b>' })]);
    const r = row('convo-user-5');
    assert.equal(r.querySelector('.chat-row-name').textContent, '<img src=x onerror=alert(1)>');
    assert.equal(r.querySelectorAll('img:not(.chat-list-avatar), b').length, 0);
  });
});

describe('refreshing the list', () => {
  test('rows are reused in the new order, missing ones dropped, new ones created', () => {
    view.replace([direct(1), direct(2), group(3)]);
    const [one, two, three] = ['convo-user-1', 'convo-user-2', 'convo-group-3'].map(row);
    view.replace([group(3), direct(1), direct(4)]);
    assert.deepEqual([...container.children].map((c) => c.id), ['convo-group-3', 'convo-user-1', 'convo-user-4']);
    assert.equal(row('convo-group-3'), three);
    assert.equal(row('convo-user-1'), one);
    assert.equal(two.isConnected, false);
  });

  test('only the changed parts of a reused row are written', async () => {
    view.replace([direct(1), direct(2)]);
    const changes = [];
    const observer = new MutationObserver((records) => {
      for (const r of records) changes.push(r.target.nodeType === 3 ? r.target.parentElement.dataset.part : (r.target.dataset?.part || r.target.className));
    });
    observer.observe(container, { subtree: true, childList: true, characterData: true, attributes: true });
    view.replace([direct(1), direct(2, { unread_count: 2 })]);
    await Promise.resolve();
    observer.disconnect();
    assert.ok(changes.length > 0);
    assert.ok(changes.every((c) => ['unread', 'chat-row unread'].includes(c) || c === undefined), `unexpected changes: ${changes}`);
    assert.equal(shown(row('convo-user-1'), 'unread'), null);
    assert.equal(shown(row('convo-user-2'), 'unread'), '2');
  });

  test('a refresh with the same answer changes nothing', async () => {
    const page = [direct(1, { has_mention: true, unread_count: 1 }), group(2, { group_readers: [{ id: 9, avatar: '' }] })];
    view.replace(page);
    let mutations = 0;
    const observer = new MutationObserver((records) => { mutations += records.length; });
    observer.observe(container, { subtree: true, childList: true, characterData: true, attributes: true });
    view.replace(page);
    await Promise.resolve();
    observer.disconnect();
    assert.equal(mutations, 0);
  });

  test('the scroll position is kept', () => {
    const many = Array.from({ length: 30 }, (_, i) => direct(i + 1));
    view.replace(many);
    const scroller = document.getElementById('scroll');
    scroller.scrollTop = 40;
    view.replace([direct(99), ...many]);
    assert.equal(scroller.scrollTop, 40);
  });

  test('a further page appends its rows and updates a row it repeats', () => {
    view.replace([direct(1), direct(2)]);
    view.append([direct(2, { unread_count: 4 }), direct(3)]);
    assert.deepEqual([...container.children].map((c) => c.id), ['convo-user-1', 'convo-user-2', 'convo-user-3']);
    assert.equal(shown(row('convo-user-2'), 'unread'), '4');
  });
});
